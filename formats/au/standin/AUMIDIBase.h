#pragma once

// Stand-in for the Audio Unit MIDI base: this unit takes no MIDI, so it only records the unit it
// belongs to. Written for this project; not the vendor's code.

class AUBase;

/** The MIDI side of a unit. */
class AUMIDIBase
{
public:
    explicit AUMIDIBase (AUBase* audioUnit) noexcept : owner (audioUnit) {}
    virtual ~AUMIDIBase() = default;

    /** The unit. */
    AUBase* GetAudioUnit() const noexcept { return owner; }

private:
    AUBase* owner;
};

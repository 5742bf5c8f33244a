#pragma once

#include "SharedSettingsSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Indices of the 13 parameters, shared by the processor, the editor, the state and the hosts. */
namespace ParameterIndex
{
enum : int
{
    mix = 0,
    hpf,
    limit,
    compress,
    meter,
    gain,
    ratio,
    threshold,
    compRecovery,
    limitLevel,
    limitRecovery,
    bypass,
    extSidechain,
    count
};
}

/**
    The part every parameter of the channel shares: it holds no value of its own but reads and
    writes one field of the settings slot it is bound to (slot A or B of the processor). The
    binding is atomic, so an A/B switch on the message thread can rebind the parameters while a
    host thread sets them.

    Values from hosts are clamped to 0 ... 1 before they reach a field, and a value that is not a
    number changes nothing: a host must not be able to push the circuit outside its design range
    (an HPF value of 10 would ask for a filter far above the Nyquist rate). Texts clamp the same
    way, so no table is ever read outside its entries.
*/
class SlotParameter : public juce::AudioProcessorParameter
{
public:
    /** A parameter bound to a slot. */
    explicit SlotParameter (SharedSettingsSlot& slot) noexcept : settings (&slot) {}

    /** Binds the parameter to another slot. */
    void bindTo (SharedSettingsSlot& slot) noexcept { settings.store (&slot); }

    /** The slot the parameter reads and writes. */
    SharedSettingsSlot& slot() const noexcept { return *settings.load(); }

    /** The field of the slot as a value from 0 to 1. */
    float getValue() const override = 0;

    /** Writes the field of the bound slot from a value (clamped to 0 ... 1; NaN is ignored). */
    void setValue (float newValue) final;

    /** Units are part of the value texts. */
    juce::String getLabel() const override { return {}; }

    /** A host value in the parameter's range: NaN reads as 0, the rest is clamped to 0 ... 1. */
    static float clampValue (float value) noexcept;

    /** Index into a table of count entries for a host value times scale, rounded as the
        parameters round (truncation after adding 0.5), clamped to the table. */
    static int choiceIndex (float value, float scale, int count) noexcept;

protected:
    /** Writes the parameter's field from a value already clamped to 0 ... 1. */
    virtual void writeField (SharedSettingsSlot& target, float value) noexcept = 0;

private:
    std::atomic<SharedSettingsSlot*> settings;
};

/** Parameters 0 and 1: continuous for hosts, except under a host format that wants a step count
    (AAX), which gets 1001 steps. */
class ContinuousParameter : public SlotParameter
{
public:
    int getNumSteps() const override; ///< 1001 or continuous
    bool isDiscrete() const override { return discreteForHost; } ///< only under AAX

protected:
    /** discreteForHost: the host format wants a step count (AAX). */
    ContinuousParameter (SharedSettingsSlot& slot, bool discreteForHost) noexcept;

private:
    const bool discreteForHost;
};

/** Parameter 0, "Mix": the share of the processed signal. */
class MixParameter final : public ContinuousParameter
{
public:
    /** discreteForHost: the host format wants a step count (AAX). */
    MixParameter (SharedSettingsSlot& slot, bool discreteForHost) noexcept : ContinuousParameter (slot, discreteForHost) {}
    float getValue() const override; ///< mixAmount
    float getDefaultValue() const override { return 1.0f; } ///< fully processed
    juce::String getName (int) const override { return "Mix"; } ///< "Mix"
    juce::String getText (float value, int) const override; ///< "66%"
    float getValueForText (const juce::String& text) const override; ///< "66%" gives 0.66

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 1, "HPF": side-chain high-pass from 20 Hz to 400 Hz on a logarithmic scale. */
class HPFParameter final : public ContinuousParameter
{
public:
    /** discreteForHost: the host format wants a step count (AAX). */
    HPFParameter (SharedSettingsSlot& slot, bool discreteForHost) noexcept : ContinuousParameter (slot, discreteForHost) {}
    float getValue() const override; ///< log position of hpfFrequency
    float getDefaultValue() const override { return 0.0f; } ///< 20 Hz
    juce::String getName (int) const override { return "HPF"; } ///< "HPF"
    juce::String getText (float value, int) const override; ///< "89Hz"
    float getValueForText (const juce::String& text) const override; ///< "100Hz" gives 0.5372

    /** log10 (20): the high-pass spans 20 Hz to 400 Hz. */
    static constexpr double decadeSpan = 1.3010299957;

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameters 2 to 4: the limit, compress and meter modes, three choices each. */
class ModeParameter : public SlotParameter
{
public:
    float getValue() const override; ///< mode x 0.5
    int getNumSteps() const override { return 3; } ///< three modes
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< the mode's word
    float getValueForText (const juce::String& text) const override; ///< by the first letter of the first two words, else the third

protected:
    /** A mode parameter writing the field given by member. */
    ModeParameter (SharedSettingsSlot& slot, std::atomic<std::int32_t> SharedSettingsSlot::*member, const juce::StringArray& words) noexcept;

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
    std::atomic<std::int32_t> SharedSettingsSlot::*const field;
    const juce::StringArray& words;
};

/** Parameter 2, "Limit": Off, Slow, Fast. */
class LimitParameter final : public ModeParameter
{
public:
    /** A parameter bound to a slot. */
    explicit LimitParameter (SharedSettingsSlot& slot) noexcept;
    float getDefaultValue() const override { return 0.0f; } ///< Off
    juce::String getName (int) const override { return "Limit"; } ///< "Limit"
};

/** Parameter 3, "Compress": Off, Slow, Fast. */
class CompressParameter final : public ModeParameter
{
public:
    /** A parameter bound to a slot. */
    explicit CompressParameter (SharedSettingsSlot& slot) noexcept;
    float getDefaultValue() const override { return 1.0f; } ///< Fast
    juce::String getName (int) const override { return "Compress"; } ///< "Compress"
};

/** Parameter 4, "Meter": In, Control (gain reduction), Out. */
class MeterParameter final : public ModeParameter
{
public:
    /** A parameter bound to a slot. */
    explicit MeterParameter (SharedSettingsSlot& slot) noexcept;
    float getDefaultValue() const override { return 0.5f; } ///< Control
    juce::String getName (int) const override { return "Meter"; } ///< "Meter"
};

/** Parameter 5, "Gain": make-up gain from 0 to 20 dB, continuous in the slot, 11 steps for hosts. */
class GainParameter final : public SlotParameter
{
public:
    /** A parameter bound to a slot. */
    explicit GainParameter (SharedSettingsSlot& slot) noexcept : SlotParameter (slot) {}
    float getValue() const override; ///< gainDb / 20
    float getDefaultValue() const override { return 0.1f; } ///< 2 dB
    juce::String getName (int) const override { return "Gain"; } ///< "Gain"
    int getNumSteps() const override { return 11; } ///< 2 dB steps
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "2dB"
    float getValueForText (const juce::String& text) const override; ///< whole decibels

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 6, "Ratio": 1.5:1, 2:1, 3:1, 4:1, 6:1. */
class RatioParameter final : public SlotParameter
{
public:
    /** A parameter bound to a slot. */
    explicit RatioParameter (SharedSettingsSlot& slot) noexcept : SlotParameter (slot) {}
    float getValue() const override; ///< ratioIndex x 0.25
    float getDefaultValue() const override { return 0.5f; } ///< 3:1
    juce::String getName (int) const override { return "Ratio"; } ///< "Ratio"
    int getNumSteps() const override { return 5; } ///< five ratios
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "3:1"
    float getValueForText (const juce::String& text) const override; ///< by first character

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 7, "Threshold": -20 to +10 dBu in steps of 2. */
class ThresholdParameter final : public SlotParameter
{
public:
    /** A parameter bound to a slot. */
    explicit ThresholdParameter (SharedSettingsSlot& slot) noexcept : SlotParameter (slot) {}
    float getValue() const override; ///< (thresholdDb + 20) / 30
    float getDefaultValue() const override { return 8.0f / 15.0f; } ///< -4 dBu
    juce::String getName (int) const override { return "Threshold"; } ///< "Threshold"
    int getNumSteps() const override { return 16; } ///< 2 dB steps
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "-4dBu"
    float getValueForText (const juce::String& text) const override; ///< nearest even dBu

    /** The threshold in dBu for a value: the nearest even number, ties upward. */
    static double thresholdForValue (float value) noexcept;

    /** The threshold nearest a level in dBu: the nearest even number, ties upward. */
    static double nearestThreshold (double dbu) noexcept;

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 8, "Compress Recovery": 100 ms, 400 ms, 800 ms, 1.5 s, Auto. */
class CompRecoveryParameter final : public SlotParameter
{
public:
    /** A parameter bound to a slot. */
    explicit CompRecoveryParameter (SharedSettingsSlot& slot) noexcept : SlotParameter (slot) {}
    float getValue() const override; ///< index x 0.25
    float getDefaultValue() const override { return 1.0f; } ///< Auto
    juce::String getName (int) const override { return "Compress Recovery"; } ///< "Compress Recovery"
    int getNumSteps() const override { return 5; } ///< five times
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "Auto"
    float getValueForText (const juce::String& text) const override; ///< by prefix

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 9, "Limit Level": +4 to +12 dBu in steps of 0.5. */
class LimitLevelParameter final : public SlotParameter
{
public:
    /** A parameter bound to a slot. */
    explicit LimitLevelParameter (SharedSettingsSlot& slot) noexcept : SlotParameter (slot) {}
    float getValue() const override; ///< (limitLevelDb - 4) / 8
    float getDefaultValue() const override { return 0.5f; } ///< +8 dBu
    juce::String getName (int) const override { return "Limit Level"; } ///< "Limit Level"
    int getNumSteps() const override { return 17; } ///< half-dB steps
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "8.0dBu"
    float getValueForText (const juce::String& text) const override; ///< nearest half dBu

    /** The limit level in dBu for a value: the nearest half decibel, ties upward. */
    static double limitLevelForValue (float value) noexcept;

    /** The limit level nearest a level in dBu: the nearest half decibel, ties upward. */
    static double nearestLimitLevel (double dbu) noexcept;

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 10, "Limit Recovery": 100 ms, 200 ms, 800 ms, Auto. */
class LimitRecoveryParameter final : public SlotParameter
{
public:
    /** A parameter bound to a slot. */
    explicit LimitRecoveryParameter (SharedSettingsSlot& slot) noexcept : SlotParameter (slot) {}
    float getValue() const override; ///< index / 3
    float getDefaultValue() const override { return 1.0f; } ///< Auto
    juce::String getName (int) const override { return "Limit Recovery"; } ///< "Limit Recovery"
    int getNumSteps() const override { return 4; } ///< four times
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "Auto"
    float getValueForText (const juce::String& text) const override; ///< by first character

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 11, "Bypass": the plug-in's own bypass, a crossfade over a tenth of a second. */
class BypassParameter final : public SlotParameter
{
public:
    /** A parameter bound to a slot. */
    explicit BypassParameter (SharedSettingsSlot& slot) noexcept : SlotParameter (slot) {}
    float getValue() const override; ///< the crossfade's target
    float getDefaultValue() const override { return 0.0f; } ///< in circuit
    juce::String getName (int) const override { return "Bypass"; } ///< "Bypass"
    int getNumSteps() const override { return 2; } ///< in or bypassed
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "Byp" or "In"
    float getValueForText (const juce::String& text) const override; ///< "B..." gives 1

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
};

/** Parameter 12, "Ext SideChain": the external side chain keys the detectors when connected. */
class ExtSidechainParameter final : public SlotParameter
{
public:
    /** defaultOn: the default is on (off under VST 2, where the side-chain pins always count as
        connected). */
    ExtSidechainParameter (SharedSettingsSlot& slot, bool defaultOn) noexcept
        : SlotParameter (slot), defaultOn (defaultOn) {}
    float getValue() const override; ///< 1 when on
    float getDefaultValue() const override { return defaultOn ? 1.0f : 0.0f; } ///< by host format
    juce::String getName (int) const override { return "Ext SideChain"; } ///< "Ext SideChain"
    int getNumSteps() const override { return 2; } ///< on or off
    bool isDiscrete() const override { return true; } ///< stepped
    juce::String getText (float value, int) const override; ///< "On" or "Off"
    float getValueForText (const juce::String& text) const override; ///< "on" in any case gives 1

private:
    void writeField (SharedSettingsSlot&, float) noexcept override;
    const bool defaultOn;
};

#pragma once

// Stand-in: an effect's GUI object. Not the vendor's SDK.

/** The GUI object the host creates per instance. */
class AAX_IEffectGUI
{
public:
    virtual ~AAX_IEffectGUI() = default;

    /** Whether the GUI has a view of its own to show. */
    virtual bool HasView() const = 0;
};

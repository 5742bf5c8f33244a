#pragma once

#include <cstdint>

/**
    A linear value ramp: the bypass crossfade of a settings record and the compressor model's
    drive and mix gains all move on one of these.

    It is a plain aggregate without a constructor: its owner sets `length`, `remaining`,
    `current` and `target`. `step` is only written when a ramp starts and only read while
    `remaining` is above 0.
*/
struct LinearRamp
{
    /** Longest ramp the 16-bit count can hold. Rates whose tenth of a second is longer are
        clamped to this many samples by snap(). */
    static constexpr std::uint16_t maxLength = 65535;

    std::uint16_t length;    ///< length of a ramp in samples, never 0 once set by its owner or snap()
    std::uint16_t remaining; ///< samples left in the running ramp; 0 when it stands still
    double current;          ///< value the ramp has reached
    double target;           ///< value the ramp runs toward
    double step;             ///< increment per sample of the running ramp

    /** Set rule: a target within 1e-6 of the current value stops the ramp there; a new target
        starts a full-length ramp from the current value; the same target again changes nothing. */
    void setTarget (double newTarget) noexcept;

    /** Snap rule: length = a tenth of a second at sampleRate (clamped to 1 ... maxLength), the
        ramp stops at its target. */
    void snap (double sampleRate) noexcept;

    /** Run rule: fills row[0 ... numSamples - 1] with the ramp's per-sample values and advances
        it. The first sample of a ramp already carries one step; when the ramp ends inside the
        block, the rest of the row holds the accumulated value. */
    void run (float* row, int numSamples) noexcept;

    /** The length snap() gives for a sample rate. */
    static std::uint16_t lengthForRate (double sampleRate) noexcept;
};

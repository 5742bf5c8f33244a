#pragma once

#include "Effect.h"

namespace TQR
{
/** Filter designs by number. The numbers are what callers pass: 0 ... 8 are biquad and
    first-order stages (IIRFilter), 9 ... 16 state-variable stages (SVFilter). */
enum FilterTypeValues : int
{
    HighPass2 = 0, ///< second-order high-pass
    LowPass2 = 1, ///< second-order low-pass
    PeakEQ = 2, ///< peaking equaliser
    AllPass = 3, ///< second-order all-pass
    BandPass = 4, ///< band-pass, 0 dB at the centre
    LowShelf = 5, ///< low shelf; q is the shelf slope
    HighShelf = 6, ///< high shelf; q is the shelf slope
    HighPass1 = 7, ///< first-order high-pass
    LowPass1 = 8, ///< first-order low-pass
    SVLowPass = 9, ///< state-variable low-pass
    SVBandPass = 10, ///< state-variable band-pass
    SVHighPass = 11, ///< state-variable high-pass
    SVPeak = 12, ///< state-variable peak (high-pass minus low-pass)
    SVNone = 13, ///< no design: the stage outputs silence
    SVBell = 14, ///< state-variable bell
    SVLowShelf = 15, ///< state-variable low shelf
    SVHighShelf = 16 ///< state-variable high shelf
};

/** The design of one filter stage: what FilterCascade::addStage() takes. */
struct FilterStageDesign
{
    FilterTypeValues type; ///< design number
    double frequency; ///< in Hz
    double q; ///< quality factor; for the biquad shelves the shelf slope
    double gain; ///< linear gain of the bell's centre, the peak or the shelf plateau
};

/**
    Base of the filter stages a FilterCascade is built from: an Effect with a fixed design
    (type, frequency, q and linear gain) chosen when the stage is created.
*/
class Filter : public Effect
{
public:
    /** Design of the stage. */
    const FilterTypeValues type;

    /** Design frequency in Hz. */
    const double frequency;

    /** Quality factor; for the biquad shelves the shelf slope. */
    const double q;

    /** Linear gain of the bell's centre, the peak or the shelf plateau. */
    const double gain;

protected:
    Filter (FilterTypeValues designType, double designFrequency, double designQ, double designGain) noexcept
        : type (designType), frequency (designFrequency), q (designQ), gain (designGain)
    {
    }
};
} // namespace TQR

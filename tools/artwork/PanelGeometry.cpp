/*
 * Supplies the panel's layout numbers: radii per knob size, each knob's centre and scale-mark
 * angles, the fixed list of knobs, and the meter row for a level. radiiFor gives the component
 * size that centre uses, and markAngle spreads a knob's marks evenly over its sweep.
 */
#include "PanelGeometry.h"

namespace PanelGeometry
{
    KnobRadii radiiFor (KnobSize size)
    {
        switch (size)
        {
            // Values follow KnobRadii's field order: component size, cap, skirt, tick inner, major
            // outer, minor outer, label distance, legend font, label font.
            case KnobSize::small: return { SmallKnob::size, 15.5f, 18.5f, 20.5f, 25.0f, 23.0f, 27.5f, 8.0f, 6.5f };
            case KnobSize::mid:   return { MidKnob::size, 21.0f, 24.5f, 27.0f, 32.5f, 30.0f, 35.0f, 8.5f, 7.5f };
            case KnobSize::big:   return { BigKnob::size, 35.0f, 39.5f, 43.0f, 50.0f, 47.0f, 53.5f, 9.0f, 8.0f };
        }

        // Reached only for a value outside the enum; it falls back to the small radii.
        return radiiFor (KnobSize::small);
    }

    juce::Point<float> Knob::centre() const
    {
        // The component is square, so the centre sits half its side right of and below the
        // top-left corner.
        const auto half = 0.5f * (float) radiiFor (size).componentSize;
        return { (float) x + half, (float) y + half };
    }

    float Knob::markAngle (int mark) const
    {
        // With one mark or none the proportion is 0, avoiding a division by zero. For MIX (11
        // marks over -150..150), mark 5 gives 0.5 and so 0 degrees.
        const auto proportion = numMarks > 1 ? (float) mark / (float) (numMarks - 1) : 0.0f;
        return juce::degreesToRadians (startDegrees + (endDegrees - startDegrees) * proportion);
    }

    const std::vector<Knob>& knobs()
    {
        // Built once, on the first call, and shared by reference after that.
        static const std::vector<Knob> all {
            { "MIX", KnobSize::small, 205, 58, -150.0f, 150.0f, 11, { 0, 5, 10 }, { { 0, "DRY" }, { 10, "WET" } }, 127.0f },
            { "SC HPF", KnobSize::small, 281, 58, -150.0f, 150.0f, 11, { 0, 10 }, { { 0, "OFF" } }, 127.0f },
            { "LIMIT", KnobSize::small, 206, 148, -30.0f, 30.0f, 3, { 0, 1, 2 }, { { 0, "OFF" }, { 1, "S" }, { 2, "F" } }, 215.0f },
            { "COMPRESS", KnobSize::small, 280, 148, -30.0f, 30.0f, 3, { 0, 1, 2 }, { { 0, "OFF" }, { 1, "S" }, { 2, "F" } }, 215.0f },
            { "METER", KnobSize::small, 97, 253, -60.0f, 60.0f, 3, { 0, 1, 2 }, { { 0, "IN" }, { 1, "CONTROL" }, { 2, "OUT" } }, 318.0f },
            { "GAIN", KnobSize::mid, 234, 244, -150.0f, 150.0f, 11, { 0, 5, 10 }, { { 0, "0" }, { 5, "10" }, { 10, "20" } }, 328.0f },
            { "RATIO", KnobSize::big, 390, 88, -60.0f, 60.0f, 5, { 0, 1, 2, 3, 4 },
              { { 0, "1.5:1" }, { 1, "2:1" }, { 2, "3:1" }, { 3, "4:1" }, { 4, "6:1" } }, 220.0f },
            { "THRESHOLD", KnobSize::mid, 414, 244, -120.0f, 105.0f, 16, { 0, 5, 10, 15 },
              { { 0, "-20" }, { 5, "-10" }, { 10, "0" }, { 15, "10" } }, 328.0f },
            { "LIMIT LEVEL", KnobSize::big, 29, 358, -120.0f, 120.0f, 17, { 0, 4, 8, 12, 16 },
              { { 0, "+4" }, { 4, "+6" }, { 8, "+8" }, { 12, "+10" }, { 16, "+12" } }, 486.0f },
            { "LIMIT RECOVERY", KnobSize::big, 210, 358, -45.0f, 45.0f, 4, { 0, 1, 2, 3 },
              { { 0, "100\nmS" }, { 1, "200\nmS" }, { 2, "800\nmS" }, { 3, "AUTO" } }, 486.0f },
            { "COMP RECOVERY", KnobSize::big, 390, 358, -60.0f, 60.0f, 5, { 0, 1, 2, 3, 4 },
              { { 0, "100\nmS" }, { 1, "400\nmS" }, { 2, "800\nmS" }, { 3, "1.5\ns" }, { 4, "AUTO" } }, 486.0f },
        };

        return all;
    }

    float meterRowForDb (float decibels)
    {
        // Maps -15 dB to 0 and +15 dB to 1, so 0 dB gives 0.5; levels outside that range are not
        // clamped here.
        const auto position = (decibels - meterLowestDb) / (meterHighestDb - meterLowestDb);
        // The middle of the row above the meter's lower indicator line.
        return VertMeter::indicatorY (position, (float) meter.getHeight()) - 0.5f;
    }
}

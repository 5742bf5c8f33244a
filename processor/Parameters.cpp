/*
 * Implements the host-facing side of each of the 13 parameters. getValue maps a field of the bound
 * slot to 0 ... 1, getText and getValueForText convert such a value to and from display text, and
 * writeField stores an already clamped value back into the field. SlotParameter::setValue is the
 * one entry for host writes: it drops NaN, clamps, writes through the subclass, then calls
 * changed() on the same slot. Stepped parameters round through choiceIndex or a nearest-step
 * helper, so text, stored field and host value land on the same step.
 */
#include "Parameters.h"

#include <cmath>

namespace
{
// Each field is loaded and stored on its own with relaxed ordering; setValue calls changed() on
// the slot after every store.
constexpr auto relaxed = std::memory_order_relaxed;

// Function-local statics are built on first call, so a ModeParameter can keep a reference to a
// table from its constructor onward.
const juce::StringArray& detectorModeWords()
{
    static const juce::StringArray words { "Off", "Slow", "Fast" };
    return words;
}

const juce::StringArray& meterWords()
{
    static const juce::StringArray words { "In", "Control", "Out" };
    return words;
}

// Entry order matches ratioIndex 0 to 4, the host value times 4.
const juce::StringArray& ratioWords()
{
    static const juce::StringArray words { "1.5:1", "2:1", "3:1", "4:1", "6:1" };
    return words;
}

const juce::StringArray& compRecoveryWords()
{
    static const juce::StringArray words { "100mS", "400mS", "800mS", "1.5S", "Auto" };
    return words;
}

const juce::StringArray& limitRecoveryWords()
{
    static const juce::StringArray words { "100mS", "200mS", "800mS", "Auto" };
    return words;
}

/** The leading number of a text after every character of unit has been deleted from it. */
float numberWithout (const juce::String& text, const char* unit)
{
    // removeCharacters deletes each listed character wherever it appears, and getDoubleValue reads
    // the leading number, 0 if there is none: "-4dBu" gives -4.
    return (float) text.removeCharacters (unit).getDoubleValue();
}

/** The framework's step count of a continuous parameter. */
int continuousSteps()
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}
} // namespace

//==============================================================================
float SlotParameter::clampValue (float value) noexcept
{
    // NaN reads as 0, so text and index lookups never see it.
    if (std::isnan (value))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, value);
}

int SlotParameter::choiceIndex (float value, float scale, int count) noexcept
{
    // (v + v) and (v x 4) in single precision, then rounded by adding 0.5 in double.
    const auto scaled = clampValue (value) * scale;
    // Adding 0.5 before truncating rounds ties upward: Ratio at 0.6 gives 2.4 + 0.5, index 2,
    // "3:1"; at 0.625 it gives 3.0, index 3, "4:1". The clamp keeps the index inside the table
    // even for a scaled value of 4 in a table of 4.
    return juce::jlimit (0, count - 1, (int) ((double) scaled + 0.5));
}

void SlotParameter::setValue (float newValue)
{
    // Unlike clampValue, a NaN from the host leaves the field and the version untouched.
    if (std::isnan (newValue))
        return;

    // The binding is read once, so the write and changed() reach the same slot even if bindTo
    // rebinds in between.
    auto& target = slot();
    writeField (target, juce::jlimit (0.0f, 1.0f, newValue));
    target.changed();
}

//==============================================================================
ContinuousParameter::ContinuousParameter (SharedSettingsSlot& s, bool discrete) noexcept
    : SlotParameter (s), discreteForHost (discrete)
{
}

int ContinuousParameter::getNumSteps() const
{
    return discreteForHost ? 1001 : continuousSteps();
}

//==============================================================================

float MixParameter::getValue() const
{
    return (float) slot().mixAmount.load (relaxed);
}

juce::String MixParameter::getText (float value, int) const
{
    // 0.66 gives 66.5, truncated to "66%".
    return juce::String ((int) (clampValue (value) * 100.0f + 0.5f)) + "%";
}

float MixParameter::getValueForText (const juce::String& text) const
{
    // Not clamped here: "150%" gives 1.5, which setValue clamps to 1.
    return numberWithout (text, "%") / 100.0f;
}

void MixParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.mixAmount.store ((double) value, relaxed);
}

//==============================================================================

float HPFParameter::getValue() const
{
    // The field holds Hertz: log10 (f / 20) / log10 (20) puts 20 Hz at 0 and 400 Hz at 1, and 100
    // Hz at 0.699 / 1.301 = 0.5372.
    return (float) (std::log10 (slot().hpfFrequency.load (relaxed) / 20.0) / decadeSpan);
}

juce::String HPFParameter::getText (float value, int) const
{
    // 0.5 gives 20 x 10^0.6505 = 89.4 Hz, shown as "89Hz".
    const auto frequency = 20.0 * std::pow (10.0, (double) clampValue (value) * decadeSpan);
    return juce::String ((int) (frequency + 0.5)) + "Hz";
}

float HPFParameter::getValueForText (const juce::String& text) const
{
    const auto frequency = numberWithout (text, "Hz");
    return (float) (std::log10 ((double) frequency / 20.0) / decadeSpan);
}

void HPFParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.hpfFrequency.store (20.0 * std::pow (10.0, (double) value * decadeSpan), relaxed);
}

//==============================================================================
ModeParameter::ModeParameter (SharedSettingsSlot& s,
                              std::atomic<std::int32_t> SharedSettingsSlot::*member,
                              const juce::StringArray& modeWords) noexcept
    : SlotParameter (s), field (member), words (modeWords)
{
}

float ModeParameter::getValue() const
{
    // The field holds 0, 1 or 2, so the host sees 0, 0.5 or 1.
    return (float) (slot().*field).load (relaxed) * 0.5f;
}

juce::String ModeParameter::getText (float value, int) const
{
    return words[choiceIndex (value, 2.0f, words.size())];
}

float ModeParameter::getValueForText (const juce::String& text) const
{
    // By the first letter of the first two words; anything else is the third.
    if (text.startsWith (words[0].substring (0, 1)))
        return 0.0f;
    if (text.startsWith (words[1].substring (0, 1)))
        return 0.5f;
    return 1.0f;
}

void ModeParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    (target.*field).store (choiceIndex (value, 2.0f, 3), relaxed);
}

LimitParameter::LimitParameter (SharedSettingsSlot& s) noexcept
    : ModeParameter (s, &SharedSettingsSlot::limitMode, detectorModeWords())
{
}

CompressParameter::CompressParameter (SharedSettingsSlot& s) noexcept
    : ModeParameter (s, &SharedSettingsSlot::compressMode, detectorModeWords())
{
}

MeterParameter::MeterParameter (SharedSettingsSlot& s) noexcept
    : ModeParameter (s, &SharedSettingsSlot::meterMode, meterWords())
{
}

//==============================================================================
float GainParameter::getValue() const
{
    return (float) (slot().gainDb.load (relaxed) / 20.0);
}

juce::String GainParameter::getText (float value, int) const
{
    return juce::String ((int) ((double) clampValue (value) * 20.0 + 0.5)) + "dB";
}

float GainParameter::getValueForText (const juce::String& text) const
{
    const auto decibels = numberWithout (text, "dB");
    // Rounds to whole decibels: "2.4dB" gives 2, so 0.1.
    return std::floor (decibels + 0.5f) / 20.0f;
}

void GainParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    // The field keeps the continuous decibel value; only the text and the host's 11 steps are
    // stepped.
    target.gainDb.store ((double) value * 20.0, relaxed);
}

//==============================================================================
float RatioParameter::getValue() const
{
    return (float) slot().ratioIndex.load (relaxed) * 0.25f;
}

juce::String RatioParameter::getText (float value, int) const
{
    return ratioWords()[choiceIndex (value, 4.0f, 5)];
}

float RatioParameter::getValueForText (const juce::String& text) const
{
    // Only the first character counts, so "1.5:1" gives 0 and "6:1" or any unmatched text gives 1.
    if (text.startsWith ("1"))
        return 0.0f;
    if (text.startsWith ("2"))
        return 0.25f;
    if (text.startsWith ("3"))
        return 0.5f;
    if (text.startsWith ("4"))
        return 0.75f;
    return 1.0f;
}

void RatioParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.ratioIndex.store (choiceIndex (value, 4.0f, 5), relaxed);
}

//==============================================================================
double ThresholdParameter::nearestThreshold (double dbu) noexcept
{
    // Halving, adding 0.5 and flooring rounds to an even number, ties upward: -3 gives -1, so -2;
    // -5 gives -2, so -4.
    return 2.0 * std::floor (dbu * 0.5 + 0.5);
}

double ThresholdParameter::thresholdForValue (float value) noexcept
{
    // A value of 8/15 gives 16 - 20 = -4 dBu; the range is -20 to +10.
    return nearestThreshold ((double) (clampValue (value) * 30.0f - 20.0f));
}

float ThresholdParameter::getValue() const
{
    return (float) (slot().thresholdDb.load (relaxed) + 20.0) / 30.0f;
}

juce::String ThresholdParameter::getText (float value, int) const
{
    return juce::String ((int) thresholdForValue (value)) + "dBu";
}

float ThresholdParameter::getValueForText (const juce::String& text) const
{
    const auto threshold = nearestThreshold ((double) numberWithout (text, "dBu"));
    // Not clamped here: "20dBu" gives 40/30, which setValue clamps to 1.
    return (float) (threshold + 20.0) / 30.0f;
}

void ThresholdParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.thresholdDb.store (thresholdForValue (value), relaxed);
}

//==============================================================================
float CompRecoveryParameter::getValue() const
{
    return (float) slot().compRecoveryIndex.load (relaxed) * 0.25f;
}

juce::String CompRecoveryParameter::getText (float value, int) const
{
    return compRecoveryWords()[choiceIndex (value, 4.0f, 5)];
}

float CompRecoveryParameter::getValueForText (const juce::String& text) const
{
    // "10" is tested before "1." so that "100mS" gives 0 while "1.5S" gives 0.75.
    if (text.startsWith ("10"))
        return 0.0f;
    if (text.startsWith ("4"))
        return 0.25f;
    if (text.startsWith ("8"))
        return 0.5f;
    if (text.startsWith ("1."))
        return 0.75f;
    return 1.0f;
}

void CompRecoveryParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.compRecoveryIndex.store (choiceIndex (value, 4.0f, 5), relaxed);
}

//==============================================================================
double LimitLevelParameter::nearestLimitLevel (double dbu) noexcept
{
    // Doubling, rounding and halving gives the nearest half decibel: 8.3 gives 17.1, floored to
    // 17, so 8.5; 8.25 also gives 8.5.
    return std::floor (2.0 * dbu + 0.5) * 0.5;
}

double LimitLevelParameter::limitLevelForValue (float value) noexcept
{
    return nearestLimitLevel ((double) (clampValue (value) * 8.0f + 4.0f));
}

float LimitLevelParameter::getValue() const
{
    return (float) (slot().limitLevelDb.load (relaxed) - 4.0) * 0.125f;
}

juce::String LimitLevelParameter::getText (float value, int) const
{
    // One decimal, so steps show as "8.0dBu" and "8.5dBu".
    return juce::String (limitLevelForValue (value), 1) + "dBu";
}

float LimitLevelParameter::getValueForText (const juce::String& text) const
{
    const auto level = nearestLimitLevel ((double) numberWithout (text, "dBu"));
    return (float) (level - 4.0) * 0.125f;
}

void LimitLevelParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.limitLevelDb.store (limitLevelForValue (value), relaxed);
}

//==============================================================================
float LimitRecoveryParameter::getValue() const
{
    // Four entries, so each index is a third of the range.
    return (float) slot().limitRecoveryIndex.load (relaxed) / 3.0f;
}

juce::String LimitRecoveryParameter::getText (float value, int) const
{
    return limitRecoveryWords()[choiceIndex (value, 3.0f, 4)];
}

float LimitRecoveryParameter::getValueForText (const juce::String& text) const
{
    // "100mS" gives 0, "200mS" a third, "800mS" two thirds, anything else Auto.
    if (text.startsWith ("1"))
        return 0.0f;
    if (text.startsWith ("2"))
        return 1.0f / 3.0f;
    if (text.startsWith ("8"))
        return 2.0f / 3.0f;
    return 1.0f;
}

void LimitRecoveryParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.limitRecoveryIndex.store (choiceIndex (value, 3.0f, 4), relaxed);
}

//==============================================================================
float BypassParameter::getValue() const
{
    // The stored crossfade target is a double; anything from 0.5 up counts as bypassed.
    return slot().bypassTarget.load (relaxed) >= 0.5 ? 1.0f : 0.0f;
}

juce::String BypassParameter::getText (float value, int) const
{
    // A NaN fails the comparison and shows "In".
    return value >= 0.5f ? "Byp" : "In";
}

float BypassParameter::getValueForText (const juce::String& text) const
{
    return text.startsWith ("B") ? 1.0f : 0.0f;
}

void BypassParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.bypassTarget.store (value >= 0.5f ? 1.0 : 0.0, relaxed);
}

//==============================================================================
float ExtSidechainParameter::getValue() const
{
    return slot().extSidechain.load (relaxed) ? 1.0f : 0.0f;
}

juce::String ExtSidechainParameter::getText (float value, int) const
{
    return value >= 0.5f ? "On" : "Off";
}

float ExtSidechainParameter::getValueForText (const juce::String& text) const
{
    // Any case: "on" and "ON" give 1, "Off" gives 0.
    return text.startsWithIgnoreCase ("On") ? 1.0f : 0.0f;
}

void ExtSidechainParameter::writeField (SharedSettingsSlot& target, float value) noexcept
{
    target.extSidechain.store (value >= 0.5f, relaxed);
}

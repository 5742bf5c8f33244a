// The meter's target and ballistics, on exact times of an injected clock.

#include "PanelTestSupport.h"

using namespace PanelTestSupport;

namespace
{
// Mode numbers as meterTarget takes them; the processor's default meter mode is expected to equal
// controlMode in the panel test at the end of this file.
constexpr int inMode = 0, controlMode = 1, outMode = 2;
}

// For In and Out, unity gain sits mid-scale at 0.5, +15 dB reaches 1 and -15 dB reaches 0, with a
// float tolerance at the ends.
TEST (PanelMeterTarget, InAndOutSpanFifteenDecibelsEitherSideOfTheMiddle)
{
    for (const auto mode : { inMode, outMode })
    {
        EXPECT_FLOAT_EQ (PXDK77RUI::meterTarget (mode, 1.0f), 0.5f);
        EXPECT_NEAR (PXDK77RUI::meterTarget (mode, juce::Decibels::decibelsToGain (15.0f)), 1.0f, 1.0e-6f);
        EXPECT_NEAR (PXDK77RUI::meterTarget (mode, juce::Decibels::decibelsToGain (-15.0f)), 0.0f, 1.0e-6f);

        // Silence, negative levels and levels of -100 dB or less all read -88 dB, below the scale.
        const auto floorTarget = (float) (0.8 * (double) (-88.0f / 24.0f) + 0.1);
        // 1.0e-5 is exactly -100 dB, so the floor includes -100 dB itself; zero and negative
        // levels take the same floor instead of failing in a logarithm.
        for (const auto level : { 0.0f, -0.5f, 1.0e-5f, 1.0e-6f })
            EXPECT_FLOAT_EQ (PXDK77RUI::meterTarget (mode, level), floorTarget) << level;

        // A level just above -100 dB leaves the floor, so the cutoff is inclusive at 1.0e-5 and
        // not below it.
        EXPECT_GT (PXDK77RUI::meterTarget (mode, 1.1e-5f), floorTarget);
    }
}

// Control mode inverts the scale: unity gain reads -0.049, just under the bottom; half gain reads
// 0.536; no gain reads 0.95. Near 0.146 the reading has already reached 0.95, and the zero
// crossing lies between gains 0.95 and 0.96.
TEST (PanelMeterTarget, ControlRisesAsTheGainFalls)
{
    EXPECT_NEAR (PXDK77RUI::meterTarget (controlMode, 1.0f), -0.049f, 1.0e-6f);
    EXPECT_NEAR (PXDK77RUI::meterTarget (controlMode, 0.5f), 0.536f, 1.0e-6f);
    EXPECT_FLOAT_EQ (PXDK77RUI::meterTarget (controlMode, 0.0f), 0.95f);
    EXPECT_NEAR (PXDK77RUI::meterTarget (controlMode, 0.146f), 0.95f, 0.001f);
    EXPECT_LT (PXDK77RUI::meterTarget (controlMode, 0.96f), 0.0f);
    EXPECT_GT (PXDK77RUI::meterTarget (controlMode, 0.95f), 0.0f);
}

// A new meter rests at 0.5, so with target 0.9 a 60% step gives 0.5 + 0.6 × 0.4 = 0.74. Below 10
// ms the share scales with the time: 5 ms gives 0.3 and 0.62. At 10 ms or more it stays at 0.6.
// Each call also stores the time it was given.
TEST (PanelMeterBallistics, FirstStepFromRestCoversSixtyPercentOnceTenMillisecondsHavePassed)
{
    struct Case
    {
        juce::uint32 elapsedMs;
        float share;
    };

    for (const auto c : { Case { 10, 0.6f }, Case { 50, 0.6f }, Case { 400, 0.6f }, Case { 5, 0.3f } })
    {
        VertMeter meter;
        meter.lastUpdateMs = 1000;
        EXPECT_TRUE (PXDK77RUI::moveIndicator (meter, 0.9f, 1000 + c.elapsedMs));
        EXPECT_NEAR (meter.indicatorPosition, 0.5f + c.share * 0.4f, 1.0e-6f) << c.elapsedMs;
        EXPECT_EQ (meter.lastUpdateMs, 1000 + c.elapsedMs);
    }
}

// The loop runs 200 steps of 50 ms, 10 s in all, so any target settles. Targets outside 0..1 end
// at the nearer end of the travel.
TEST (PanelMeterBallistics, SettlesOnTheTargetAndRestsAtTheEndsOfItsTravel)
{
    struct Case
    {
        float target, settled;
    };

    for (const auto c : { Case { 0.5f, 0.5f }, Case { -0.049f, 0.0f }, Case { 1.3f, 1.0f } })
    {
        VertMeter meter;
        meter.indicatorPosition = 0.8f;
        meter.lastUpdateMs = 0;

        for (juce::uint32 t = 50; t <= 10000; t += 50)
            PXDK77RUI::moveIndicator (meter, c.target, t);

        EXPECT_NEAR (meter.indicatorPosition, c.settled, 1.0e-4f) << c.target;

        // At an end of its travel and pushed beyond it, the indicator stays put and reports no move.
        if (c.settled != c.target)
        {
            EXPECT_FALSE (PXDK77RUI::moveIndicator (meter, c.target, 10050));
        }
    }
}

// Elapsed time is an unsigned difference: 0x10 - 0xffffffe0 wraps to 48, the same as 1048 - 1000.
// Both meters start from the same default state, so the results must be bit-identical.
TEST (PanelMeterBallistics, WrapOfTheMillisecondCounterIsAnOrdinaryStep)
{
    VertMeter wrapped, plain;
    wrapped.lastUpdateMs = 0xffffffe0u; // 32 ms before the wrap
    plain.lastUpdateMs = 1000;

    PXDK77RUI::moveIndicator (wrapped, 0.0f, 0x10u); // 48 ms after
    PXDK77RUI::moveIndicator (plain, 0.0f, 1048);
    EXPECT_EQ (wrapped.indicatorPosition, plain.indicatorPosition);
    EXPECT_EQ (wrapped.indicatorVelocity, plain.indicatorVelocity);
}

// One silent block at 48 kHz gives the processor a meter level to publish. The clock starts 16 ms
// before the 32-bit counter wraps, so the first update already crosses the wrap.
TEST (PanelMeter, FollowsThePublishedControlValueOnThePanelsClock)
{
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, false)));
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    processor->processBlock (silence, midi);

    ManualClock clock;
    clock.now = 0xfffffff0u; // the counter wraps during the test
    PXDK77RUI panel (processor.get(), quietServices (clock));
    ASSERT_EQ (processor->getActiveSettings().meterMode, controlMode);
    ASSERT_NEAR (processor->getMeterLevel(), 1.0, 0.01); // no gain reduction

    // 50 ms after construction the first update must move the indicator 60% of the way from rest
    // at 0.5 towards the target, as a first step of at least 10 ms does.
    clock.now += 50;
    panel.updateMeter();
    const auto target = PXDK77RUI::meterTarget (controlMode, (float) processor->getMeterLevel());
    EXPECT_NEAR (target, -0.049f, 0.02f);
    EXPECT_NEAR (panel.meter->indicatorPosition, 0.5f + 0.6f * (target - 0.5f), 1.0e-6f);

    // Forty more 50 ms updates, 2 s in all, let the meter settle. The target is below 0, so the
    // indicator rests exactly at the bottom end.
    for (int i = 0; i < 40; ++i)
    {
        clock.now += 50;
        panel.updateMeter();
    }

    EXPECT_EQ (panel.meter->indicatorPosition, 0.0f);
    processor->releaseResources();
}

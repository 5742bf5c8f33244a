#include "ProcessorTestSupport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace ProcessorTestSupport;

namespace
{
/** Runs a body repeatedly on its own thread until told to stop. */
class Hammer
{
public:
    template <typename Body>
    Hammer (std::atomic<bool>& stop, Body body)
        : thread ([&stop, body]() mutable
                  {
                          std::mt19937 random (std::hash<std::thread::id>() (std::this_thread::get_id()));

                          while (! stop.load())
                              body (random); })
    {
    }

    ~Hammer() { thread.join(); }

private:
    std::thread thread;
};

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

/** Every setting of a record that a slot gives a block, factors included, as numbers. */
std::array<double, 17> settingsOf (const OrvaneK77RData& s)
{
    return { s.mixAmount,
             s.hpfFrequency,
             (double) s.limitMode,
             (double) s.compressMode,
             (double) s.meterMode,
             s.gainDb,
             s.gainLinear,
             (double) s.ratioIndex,
             s.thresholdDb,
             s.thresholdLinear,
             (double) s.compRecoveryIndex,
             s.limitLevelDb,
             s.limitLevelLinear,
             (double) s.limitRecoveryIndex,
             s.bypassRamp.target,
             s.extSidechain ? 1.0 : 0.0,
             s.calibrationGain };
}
} // namespace

TEST (Threading, WritersHammerSettingsWhileBlocksRun)
{
    auto processor = makePrepared (vst3, 2, true, 48000.0, 256);

    processor->setOversamplingFactor (2);
    const auto stateAtFactorTwo = savedState (*processor);
    processor->setOversamplingFactor (1);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> audioWasFinite { true };

    {
        // The audio thread.
        Hammer audio (stop, [&] (std::mt19937& random)
                      {
            auto buffer = sineBlock (4, 32 + (int) (random() % 225), 330.0, 48000.0, 0.7f, blocks.load() * 256);
            juce::MidiBuffer midi;

            if (random() % 8 == 0)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);

            if (! allFinite (buffer))
                audioWasFinite.store (false);

            ++blocks; });

        // Host automation through the parameter objects, and the processor's own entry.
        Hammer automation (stop, [&] (std::mt19937& random)
                           {
            const auto index = (int) (random() % 13);
            const auto value = (float) (random() % 1001) / 1000.0f;

            if (random() % 2 == 0)
                processor->getParameters()[index]->setValueNotifyingHost (value);
            else
                processor->setParameter (index, value); });

        // Programs and state save/restore, including changes of oversampling factor.
        Hammer host (stop, [&] (std::mt19937& random)
                     {
            switch (random() % 3)
            {
                case 0: processor->setCurrentProgram ((int) (random() % 13)); break;
                case 1: restore (*processor, stateAtFactorTwo); break;
                default: restore (*processor, savedState (*processor)); break;
            } });

        // The editor: A/B, copies, calibration, oversampling, meter and settings reads.
        Hammer editor (stop, [&] (std::mt19937& random)
                       {
            switch (random() % 6)
            {
                case 0: processor->selectSlot ((int) (random() % 2)); break;
                case 1: processor->copyActiveSlotToOther(); break;
                case 2: processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (16 + (int) (random() % 9))); break;
                case 3: processor->setOversamplingFactor (1 << (random() % 5)); break;
                case 4: (void) processor->getMeterLevel(); break;
                default:
                {
                    const auto settings = processor->getActiveSettings();
                    EXPECT_TRUE (settings.calibrationGain > 0.0);
                    (void) processor->getParameters()[(int) (random() % 13)]->getCurrentValueAsText();
                    break;
                }
            } });

        std::this_thread::sleep_for (std::chrono::seconds (2));
        stop.store (true);
    }

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (audioWasFinite.load());

    const auto factor = processor->getOversamplingFactor();
    EXPECT_TRUE (factor == 1 || factor == 2 || factor == 4 || factor == 8 || factor == 16);
    EXPECT_EQ (processor->getLatencySamples(), factor == 1 ? 0 : 52);
}

TEST (Threading, SlotSwitchIsTakenUpWholeAtTheNextBlock)
{
    auto processor = makePrepared (vst3, 2, false, 48000.0, 256);

    // Slot A at the bottom of every setting's range, slot B at the top: a block whose settings
    // mixed the two slots would run with a record equal to neither.
    const auto setEverySetting = [&] (int slot, float value, double calibrationDbu)
    {
        processor->selectSlot (slot);

        for (int i = 0; i < ParameterIndex::count; ++i)
            processor->setParameter (i, value);

        processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (calibrationDbu));
    };

    setEverySetting (1, 1.0f, SettingRanges::highestCalibrationDbu);
    setEverySetting (0, 0.0f, SettingRanges::lowestCalibrationDbu);

    const auto slotA = settingsOf (processor->getSlotSettings (0));
    const auto slotB = settingsOf (processor->getSlotSettings (1));

    for (size_t i = 0; i < slotA.size(); ++i)
        ASSERT_NE (slotA[i], slotB[i]) << "setting " << i << " must tell the slots apart";

    std::atomic<bool> stop { false };
    int blocksOfA = 0, blocksOfB = 0, switches = 0, mixedBlocks = 0;

    {
        Hammer switcher (stop, [&] (std::mt19937& random)
                         { processor->selectSlot ((int) (random() % 2)); });

        int previous = -1;

        for (int i = 0; i < 20000; ++i)
        {
            process (*processor, sineBlock (2, 64, 440.0, 48000.0, 0.5f, i * 64));

            // The record the block ran with, read on the thread that ran it.
            const auto taken = settingsOf (processor->getBlockSettings());
            const auto slot = taken == slotA ? 0 : (taken == slotB ? 1 : -1);

            if (slot < 0)
                ++mixedBlocks;
            else
                ++(slot == 0 ? blocksOfA : blocksOfB);

            if (slot >= 0 && previous >= 0 && slot != previous)
                ++switches;

            previous = slot;
        }

        stop.store (true);
    }

    EXPECT_EQ (mixedBlocks, 0) << "blocks ran with settings from both slots";
    EXPECT_GT (blocksOfA, 0);
    EXPECT_GT (blocksOfB, 0);
    EXPECT_GT (switches, 0) << "the switches must land between blocks for the check to mean anything";

    // Without a race: the next block after a switch takes up the whole slot, and its meter goes
    // into that slot only.
    processor->selectSlot (0);
    const auto meterOfB = processor->getSlotSettings (1).meterLevel;
    process (*processor, sineBlock (2, 64, 440.0, 48000.0, 0.5f));
    EXPECT_EQ (settingsOf (processor->getBlockSettings()), slotA);
    EXPECT_GT (processor->getMeterLevel(), 0.0) << "slot A's In meter publishes into slot A";
    EXPECT_EQ (processor->getSlotSettings (1).meterLevel, meterOfB) << "slot B's meter stays";

    processor->selectSlot (1);
    process (*processor, sineBlock (2, 64, 440.0, 48000.0, 0.5f));
    EXPECT_EQ (settingsOf (processor->getBlockSettings()), slotB);
}

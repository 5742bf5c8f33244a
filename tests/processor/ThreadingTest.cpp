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

/** Stores a record's settings and calibration gain into a slot's fields without announcing the
    change (no version bump), as a writer has done halfway through its change. The bypass target
    and the meter value stay: the audio thread reads those on purpose. */
void storeUnannounced (SharedSettingsSlot& slot, const OrvaneK77RData& s)
{
    slot.mixAmount.store (s.mixAmount);
    slot.hpfFrequency.store (s.hpfFrequency);
    slot.limitMode.store (s.limitMode);
    slot.compressMode.store (s.compressMode);
    slot.meterMode.store (s.meterMode);
    slot.gainDb.store (s.gainDb);
    slot.ratioIndex.store (s.ratioIndex);
    slot.thresholdDb.store (s.thresholdDb);
    slot.compRecoveryIndex.store (s.compRecoveryIndex);
    slot.limitLevelDb.store (s.limitLevelDb);
    slot.limitRecoveryIndex.store (s.limitRecoveryIndex);
    slot.extSidechain.store (s.extSidechain);
    slot.calibrationGain.store (s.calibrationGain);
}

/** A processor whose two slots hold settings that give audibly different output (neither
    bypassed), slot A active. */
std::unique_ptr<OrvaneK77RAudioProcessor> makeWithTwoDifferentSlots()
{
    auto processor = makePrepared (vst3, 2, false, 48000.0, 64);

    const auto set = [&] (int slot, float value, double calibrationDbu)
    {
        processor->selectSlot (slot);

        for (int i = 0; i < ParameterIndex::count; ++i)
            processor->setParameter (i, value);

        processor->setParameter (ParameterIndex::bypass, 0.0f);
        processor->setParameter (ParameterIndex::extSidechain, 0.0f);
        processor->setActiveCalibrationGain (OrvaneK77RData::calibrationGainForDbu (calibrationDbu));
    };

    set (1, 0.8f, SettingRanges::highestCalibrationDbu);
    set (0, 0.3f, SettingRanges::lowestCalibrationDbu);
    return processor;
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

TEST (Threading, SlotSwitchBlocksUseOnlyTheSettingsTakenUpAtTheirStart)
{
    // The same switches and blocks through two processors. In the one under test, a writer is
    // halfway through changing both slots (every field stored, the change not yet announced)
    // while each block between switches runs: the block must go on with the settings it took
    // up, so its audio and its settings record equal the reference's bit for bit. A setting
    // read from a slot anywhere in the block, rather than from the block's own copy, gives
    // other audio or another record.
    auto processor = makeWithTwoDifferentSlots();
    auto reference = makeWithTwoDifferentSlots();

    const std::array<OrvaneK77RData, 2> slots { processor->getSlotSettings (0), processor->getSlotSettings (1) };
    auto& slotA = processor->getSlotParameter (0)->slot();
    processor->selectSlot (1);
    auto& slotB = processor->getSlotParameter (0)->slot();
    ASSERT_NE (&slotA, &slotB);

    // The slots' settings tell the blocks apart: announced, the same writes change the audio.
    {
        auto probe = makeWithTwoDifferentSlots();
        auto probeReference = makeWithTwoDifferentSlots();
        auto& live = probe->getSlotParameter (0)->slot();
        storeUnannounced (live, slots[1]);
        live.changed();
        ASSERT_FALSE (identical (process (*probe, sineBlock (2, 64, 440.0, 48000.0, 0.5f)),
                                 process (*probeReference, sineBlock (2, 64, 440.0, 48000.0, 0.5f))));
    }

    int active = -1, checkedBlocks = 0; // the first block takes up slot A

    for (int i = 0; i < 96; ++i)
    {
        const auto block = sineBlock (2, 64, 440.0, 48000.0, 0.5f, i * 64);
        const auto intended = (i / 4) % 2; // a switch every fourth block

        if (intended != active)
        {
            // The block after a switch takes up the whole slot.
            processor->selectSlot (intended);
            reference->selectSlot (intended);
            active = intended;
            ASSERT_TRUE (identical (process (*processor, block), process (*reference, block))) << "block " << i;
            ASSERT_EQ (settingsOf (processor->getBlockSettings()), settingsOf (reference->getBlockSettings())) << "block " << i;
            continue;
        }

        storeUnannounced (slotA, slots[1]);
        storeUnannounced (slotB, slots[0]);
        const auto output = process (*processor, block);
        const auto taken = settingsOf (processor->getBlockSettings());
        storeUnannounced (slotA, slots[0]);
        storeUnannounced (slotB, slots[1]);

        ASSERT_TRUE (identical (output, process (*reference, block)))
            << "block " << i << " in slot " << active << " read a setting that was written after it started";
        ASSERT_EQ (taken, settingsOf (reference->getBlockSettings()))
            << "block " << i << " in slot " << active << " reports a setting that was written after it started";
        ++checkedBlocks;
    }

    EXPECT_GT (checkedBlocks, 48);
}

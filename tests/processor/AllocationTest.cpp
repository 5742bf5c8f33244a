// Counts heap allocations made on the test thread while it processes blocks (ThreadAllocationCounter:
// every allocation of our code and of the framework's is seen).

#include "ProcessorTestSupport.h"
#include "ThreadAllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

using AllocationCounter = ThreadAllocationCounter;

using namespace ProcessorTestSupport;

TEST (Allocation, CountingSeesAllocations)
{
    AllocationCounter counter;
    auto* p = new juce::String ("not empty");
    delete p;
    EXPECT_GT (counter.count(), 0) << "the counting hook itself works";
}

TEST (Allocation, PreparationReservesTheHostBlockTimesTheFactor)
{
    // The compressor, the transformer and the up-sampled rows are prepared for the host's block
    // times the oversampling factor: the very first blocks, up to the announced size, allocate
    // nothing at any factor, with and without the side chain.
    for (const auto factor : { 1, 2, 16 })
    {
        for (const auto sideChain : { false, true })
        {
            auto processor = OrvaneK77RAudioProcessor::create (vst3);
            ASSERT_TRUE (processor->setBusesLayout (OrvaneK77RAudioProcessor::layoutFor (2, sideChain)));
            processor->setOversamplingFactor (factor);
            processor->prepareToPlay (48000.0, 480);

            juce::MidiBuffer midi;

            for (const auto size : { 480, 17, 480 })
            {
                auto buffer = sineBlock (sideChain ? 4 : 2, size, 440.0, 48000.0, 0.6f);
                AllocationCounter counter;
                processor->processBlock (buffer, midi);
                EXPECT_EQ (counter.count(), 0) << "factor " << factor << (sideChain ? ", side chain" : "") << ", block of " << size;
            }
        }
    }
}

TEST (Allocation, SteadyStateBlocksAllocateNothing)
{
    // Prepared for 512 samples; the host then sends one longer block, which may grow the work
    // space once. From there on nothing allocates, whatever the settings do between blocks.
    constexpr int longBlock = 2048;

    for (const auto factor : { 1, 4, 16 })
    {
        auto processor = makePrepared (vst3, 2, true, 48000.0, 512);
        processor->setOversamplingFactor (factor);

        std::vector<juce::AudioBuffer<float>> inputs;

        for (int i = 0; i < 16; ++i)
            inputs.push_back (sineBlock (4, i % 4 == 2 ? longBlock : 1 + 97 * i, 440.0, 48000.0, 0.6f, i * longBlock));

        juce::MidiBuffer midi;

        // Warm-up: takes up the new factor's models and grows the work space for the long block.
        auto warm = sineBlock (4, longBlock, 440.0, 48000.0, 0.6f);
        processor->processBlock (warm, midi);
        processor->processBlock (warm, midi);

        for (int i = 0; i < 16; ++i)
        {
            // Settings change between blocks, as automation and the editor do: every one of them
            // reaches the compressor's update at the start of the next block.
            processor->setParameter (ParameterIndex::meter, (float) (i % 3) * 0.5f);
            processor->setParameter (ParameterIndex::bypass, i % 5 == 0 ? 1.0f : 0.0f);
            processor->setParameter (ParameterIndex::mix, 0.5f + 0.03f * (float) i);
            processor->setParameter (ParameterIndex::hpf, (float) (i % 4) * 0.3f);
            processor->setParameter (ParameterIndex::ratio, (float) (i % 5) * 0.25f);
            processor->setParameter (ParameterIndex::threshold, (float) (i % 7) / 7.0f);
            processor->setParameter (ParameterIndex::gain, (float) (i % 6) * 0.2f);
            processor->setParameter (ParameterIndex::compress, (float) (i % 3) * 0.5f);
            processor->setParameter (ParameterIndex::limit, (float) ((i + 1) % 3) * 0.5f);
            processor->setParameter (ParameterIndex::compRecovery, (float) (i % 5) * 0.25f);
            processor->setParameter (ParameterIndex::limitRecovery, (float) (i % 4) / 3.0f);
            processor->setParameter (ParameterIndex::extSidechain, i % 2 == 0 ? 1.0f : 0.0f);

            if (i == 7)
                processor->setCurrentProgram (3);

            if (i == 9)
                processor->selectSlot (1);

            auto buffer = inputs[(size_t) i];
            AllocationCounter counter;

            if (i % 4 == 3)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);

            EXPECT_EQ (counter.count(), 0) << "factor " << factor << ", block " << i << " of " << buffer.getNumSamples() << " samples";
        }
    }
}

TEST (Allocation, ChangeOfOversamplingFactorIsTakenUpWithoutAllocating)
{
    auto processor = makePrepared (vst3, 2, true, 48000.0, 512);
    juce::MidiBuffer midi;

    // A block longer than the host announced: the models prepared for later factors reserve for
    // it too, so neither the hand-over nor the next long block allocates.
    auto longBefore = sineBlock (4, 1500, 440.0, 48000.0, 0.6f);
    processor->processBlock (longBefore, midi);

    for (const auto factor : { 2, 16, 1, 8, 4 })
    {
        auto before = sineBlock (4, 512, 440.0, 48000.0, 0.6f);
        processor->processBlock (before, midi);

        processor->setOversamplingFactor (factor);

        // The host's bypass takes the new factor's latency up first: its dry line starts afresh.
        {
            auto buffer = sineBlock (4, 512, 440.0, 48000.0, 0.6f);
            AllocationCounter counter;
            processor->processBlockBypassed (buffer, midi);
            EXPECT_EQ (counter.count(), 0) << "the host's bypass taking up factor " << factor;
        }

        for (const auto size : { 512, 1500 })
        {
            auto buffer = sineBlock (4, size, 440.0, 48000.0, 0.6f);
            AllocationCounter counter;
            processor->processBlock (buffer, midi);
            EXPECT_EQ (counter.count(), 0) << "taking up factor " << factor << ", block of " << size;
        }
    }
}

TEST (Allocation, PreparedFactorChangeEqualsReprepareInsideTheBlock)
{
    // The same host session on two processors: one takes up models prepared off the audio thread,
    // the other re-prepares its models in place inside the block. With the compressor keyed hard
    // (program "Drums Crush", a loud low tone, the side chain switched in and out), drive and mix
    // ramps under way at the changes, and the Control meter carried across, both must give the
    // same audio and the same meter bit for bit.
    auto prepared = makePrepared (vst3, 2, true, 48000.0, 512);
    auto inPlace = makePrepared (vst3, 2, true, 48000.0, 512);
    inPlace->setReprepareInsideBlock (true);

    for (auto* processor : { prepared.get(), inPlace.get() })
        processor->setCurrentProgram (3);

    struct Step
    {
        int factor;
        float gain, mix, extSidechain;
    };
    const Step steps[] = { { 1, 0.3f, 1.0f, 0.0f }, { 4, 0.8f, 0.6f, 0.0f }, { 4, 0.8f, 0.6f, 1.0f }, { 2, 0.1f, 1.0f, 1.0f }, { 16, 0.5f, 0.3f, 0.0f }, { 1, 0.0f, 1.0f, 0.0f }, { 8, 1.0f, 0.9f, 1.0f } };

    juce::int64 position = 0;
    double smallestControl = 1.0;

    for (const auto& step : steps)
    {
        for (auto* processor : { prepared.get(), inPlace.get() })
        {
            // The ramps start toward the new drive and mix in the block before the change.
            processor->setParameter (ParameterIndex::gain, step.gain);
            processor->setParameter (ParameterIndex::mix, step.mix);
            processor->setParameter (ParameterIndex::extSidechain, step.extSidechain);
        }

        const auto ramping = sineBlock (4, 256, 150.0, 48000.0, 0.9f, position);
        ASSERT_TRUE (identical (process (*prepared, ramping), process (*inPlace, ramping))) << "before factor " << step.factor;
        position += 256;

        prepared->setOversamplingFactor (step.factor);
        inPlace->setOversamplingFactor (step.factor);

        for (int b = 0; b < 6; ++b, position += 512)
        {
            auto input = sineBlock (4, 512, 150.0, 48000.0, 0.9f, position);

            // A side chain louder than the main input, so that switching it changes the gain.
            for (int c = 2; c < 4; ++c)
                input.applyGain (c, 0, 512, 1.5f);

            ASSERT_TRUE (identical (process (*prepared, input), process (*inPlace, input)))
                << "factor " << step.factor << ", block " << b;
            ASSERT_EQ (prepared->getMeterLevel(), inPlace->getMeterLevel()) << "factor " << step.factor << ", block " << b;
            smallestControl = std::min (smallestControl, prepared->getMeterLevel());
        }
    }

    EXPECT_LT (smallestControl, 0.5) << "the compressor must be working hard for the comparison to mean anything";
}

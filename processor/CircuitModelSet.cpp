#include "CircuitModelSet.h"

#include <algorithm>

namespace
{
ChannelGainMeter& meterAt (TQRK77RCompressor& compressor, int index) noexcept
{
    return compressor.channelMeters[(size_t) index];
}

const ChannelGainMeter& meterAt (const TQRK77RCompressor& compressor, int index) noexcept
{
    return compressor.channelMeters[(size_t) index];
}

int numMeters (const TQRK77RCompressor& compressor) noexcept
{
    return (int) compressor.channelMeters.size();
}

// The clip of the circuit's output to -clipLevel ... +clipLevel, in place. A sample that is not
// a number becomes silence. (The framework's vector clip turns it into the clip level in its
// vector lanes but passes it on in the scalar ones at the end of a block, so that the host
// would get a full-scale tone or NaN depending on the block size.) Finite samples come out as
// the framework's clip gives them.
void clipOutput (float* row, int numSamples) noexcept
{
    constexpr auto level = CircuitModelSet::clipLevel;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = row[i];
        const auto clipped = x < -level ? -level : (x > level ? level : x);
        row[i] = x == x ? clipped : 0.0f;
    }
}
} // namespace

//==============================================================================
void CircuitModelSet::prepare (double rate, int main, int totalInputs, int newFactor, int maxBlock, const OrvaneK77RData& active)
{
    hostRate = rate;
    mainChannels = main;
    totalInputChannels = totalInputs;
    factor = newFactor;

    blockCapacity = std::max (maxBlock, 1);
    prepareModels (active);

    // After preparation the model starts at the active setting's drive and mix without a ramp.
    compressor.driveRamp.snap (compressor.sampleRate);
    compressor.mixRamp.snap (compressor.sampleRate);

    prepared = true;
}

void CircuitModelSet::reprepareForFactor (int newFactor, const OrvaneK77RData& active)
{
    factor = newFactor;
    prepareModels (active);
}

void CircuitModelSet::prepareModels (const OrvaneK77RData& active)
{
    overSampler.prepare (totalInputChannels, factor);
    compressor.prepareToPlay (factor * hostRate, mainChannels, blockCapacity * factor);
    transformer.prepareToPlay (factor * hostRate, mainChannels, blockCapacity * factor);
    compressor.update (active);
    sizeRows (std::max (blockCapacity, 1));
}

CircuitModelSet::CarriedState CircuitModelSet::carriedState() const noexcept
{
    CarriedState carried;
    carried.numMeters = std::min (numMeters (compressor), maxMainChannels);

    for (int i = 0; i < carried.numMeters; ++i)
        carried.meterValues[(size_t) i] = meterAt (compressor, i).value;

    carried.driveTarget = compressor.driveRamp.target;
    carried.mixTarget = compressor.mixRamp.target;
    return carried;
}

void CircuitModelSet::takeOver (const CarriedState& carried, const OrvaneK77RData& active) noexcept
{
    // As a preparation in place would leave it: the meters keep their values when the channel
    // count is unchanged, the ramps stand at the targets of the last update.
    if (carried.numMeters == numMeters (compressor))
        for (int i = 0; i < carried.numMeters; ++i)
            meterAt (compressor, i).value = carried.meterValues[(size_t) i];

    compressor.driveRamp.target = carried.driveTarget;
    compressor.mixRamp.target = carried.mixTarget;
    compressor.driveRamp.snap (compressor.sampleRate);
    compressor.mixRamp.snap (compressor.sampleRate);
    compressor.update (active);
}

void CircuitModelSet::ensureBlockCapacity (int numSamples)
{
    if (numSamples > blockCapacity)
        sizeRows (numSamples);
}

void CircuitModelSet::sizeRows (int numSamples)
{
    blockCapacity = numSamples;

    if (factor >= 2)
        oversampledBuffer.setSize (std::max (totalInputChannels, 1), numSamples * factor, false, false, true);
    else
        oversampledBuffer.setSize (0, 0);
}

double CircuitModelSet::controlMeterValue() const noexcept
{
    const auto channels = compressor.numChannels;

    if (channels <= 0)
        return 0.0;

    double sum = 0.0;

    for (int i = 0; i < std::min (channels, numMeters (compressor)); ++i)
        sum += meterAt (compressor, i).value;

    return (sum / channels) / compressor.restGain;
}

void CircuitModelSet::processHostRate (float* const* channels, int main, int numSamples, int sideChainChannels) noexcept
{
    compressor.processSamples (const_cast<float**> (channels), numSamples, sideChainChannels);

    for (int i = 0; i < main; ++i)
    {
        transformer.processSamples (channels[i], numSamples, i);
        clipOutput (channels[i], numSamples);
    }
}

void CircuitModelSet::processOversampled (float* const* channels, int main, int activeInputs, int numSamples, int sideChainChannels) noexcept
{
    const auto upSamples = numSamples * factor;
    auto* const* rows = oversampledBuffer.getArrayOfWritePointers();

    for (int i = 0; i < activeInputs; ++i)
        overSampler.getChannel (i).interpolate (channels[i], rows[i], numSamples);

    compressor.processSamples (const_cast<float**> (rows), upSamples, sideChainChannels);

    for (int i = 0; i < main; ++i)
    {
        transformer.processSamples (rows[i], upSamples, i);
        clipOutput (rows[i], upSamples);
    }

    for (int i = 0; i < main; ++i)
        overSampler.getChannel (i).decimate (rows[i], channels[i], numSamples);
}

void CircuitModelSet::processBypassed (int numSamples) noexcept
{
    // The detectors run at the model rate: a host block lasts numSamples x factor of their
    // samples, so that they recover in real time at every oversampling factor.
    compressor.processSamplesBypassed (nullptr, numSamples * factor);
}

void CircuitModelSet::releaseLimiterSideChainEQ() noexcept
{
    compressor.limiterSideChainEQ.release();
}

//==============================================================================
CircuitModelExchange::CircuitModelExchange()
{
    sets[0] = std::make_unique<CircuitModelSet>();
}

CircuitModelSet& CircuitModelExchange::back()
{
    auto& set = sets[(size_t) backIndex];

    if (set == nullptr)
        set = std::make_unique<CircuitModelSet>();

    return *set;
}

void CircuitModelExchange::publish() noexcept
{
    const auto previous = middle.exchange (backIndex | freshFlag, std::memory_order_acq_rel);
    backIndex = previous & ~freshFlag;
}

void CircuitModelExchange::withdraw() noexcept
{
    middle.store (middle.load() & ~freshFlag);
}

bool CircuitModelExchange::takeUpPublished() noexcept
{
    if ((middle.load (std::memory_order_acquire) & freshFlag) == 0)
        return false;

    const auto published = middle.exchange (frontIndex, std::memory_order_acq_rel);
    frontIndex = published & ~freshFlag;
    return true;
}

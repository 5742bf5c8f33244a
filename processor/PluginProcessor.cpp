#include "PluginProcessor.h"

#include "OrvaneK77RIdentity.h"
#include "SavedState.h"

#include <utility>

#if JUCE_INTEL
#include <xmmintrin.h>
#endif

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

bool isMonoOrStereoOrOff (const juce::AudioChannelSet& set)
{
    return set.isDisabled() || set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

//==============================================================================
std::unique_ptr<OrvaneK77RAudioProcessor> OrvaneK77RAudioProcessor::create (WrapperType wrapper)
{
    setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<OrvaneK77RAudioProcessor>();
    setTypeOfNextNewPlugin (wrapperType_Undefined);
    return processor;
}

OrvaneK77RAudioProcessor::BusesProperties OrvaneK77RAudioProcessor::makeBuses()
{
    // The side chain starts disabled: a host that never routes one must not key the compressor
    // from silence.
    return BusesProperties()
        .withInput ("Audio Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Side Chain Input", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Audio Output", juce::AudioChannelSet::stereo(), true);
}

OrvaneK77RAudioProcessor::OrvaneK77RAudioProcessor()
    : BusLayoutAudioProcessor (makeBuses())
{
#if JUCE_INTEL
    // Flush-to-zero on the constructing thread, as the channel has always done.
    if (juce::SystemStats::hasSSE2())
        _mm_setcsr (_mm_getcsr() | 0x8000);
#endif

    // The user's defaults: calibration into slot A only, and the oversampling factor.
    const auto calibration = userSettings.readCalibration();
    settingsSlots[0].calibrationGain.store (OrvaneK77RData::calibrationGainForDbu (calibration));

    const auto factor = userSettings.readOversampling();
    oversamplingFactor.store (factor);
    setLatencySamples (latencyForFactor (factor));

    factoryPrograms = FactoryPrograms::make();
    currentProgram.store (0);

    // Under VST 2 the side-chain pins always count as connected: the switch starts off there.
    const auto sideChainOn = wrapperType != wrapperType_VST;

    for (auto& program : factoryPrograms)
        program.data.extSidechain = sideChainOn;

    for (auto& slot : settingsSlots)
    {
        slot.extSidechain.store (sideChainOn);
        slot.changed();
    }

    const auto discreteForHost = wrapperType == wrapperType_AAX;
    auto& slotA = settingsSlots[0];

    parameterObjects = { new MixParameter (slotA, discreteForHost),
                         new HPFParameter (slotA, discreteForHost),
                         new LimitParameter (slotA),
                         new CompressParameter (slotA),
                         new MeterParameter (slotA),
                         new GainParameter (slotA),
                         new RatioParameter (slotA),
                         new ThresholdParameter (slotA),
                         new CompRecoveryParameter (slotA),
                         new LimitLevelParameter (slotA),
                         new LimitRecoveryParameter (slotA),
                         new BypassParameter (slotA),
                         new ExtSidechainParameter (slotA, sideChainOn) };

    for (auto* parameter : parameterObjects)
        addParameter (parameter);

    // The audio thread's own copies start from slot A.
    settingsSlots[0].copySettingsInto (liveSettings);

    for (auto& ramp : bypassRamps)
        ramp = LinearRamp { 100, 0, 0.0, 0.0, 0.0 };

    if (wrapperType == wrapperType_VST)
        enableAllBuses();

    syncBusLayout (0.0, 0);
}

OrvaneK77RAudioProcessor::~OrvaneK77RAudioProcessor() = default;

const juce::String OrvaneK77RAudioProcessor::getName() const
{
    return OrvaneK77RIdentity::pluginName;
}

//==============================================================================
void OrvaneK77RAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const std::lock_guard<std::mutex> lock (preparationMutex);

    // A host that reports no usable rate gets the models' own default instead of a division by 0.
    const auto rate = (sampleRate > 0.0 && std::isfinite (sampleRate)) ? sampleRate : 44100.0;
    const auto maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);

    syncBusLayout (sampleRate, maximumExpectedSamplesPerBlock);
    models.withdraw();

    // Every slot's crossfade jumps to its end at the new ramp length.
    for (size_t i = 0; i < bypassRamps.size(); ++i)
    {
        appliedBypassTargets[i] = settingsSlots[i].bypassTarget.load();
        bypassRamps[i].target = appliedBypassTargets[i];
        bypassRamps[i].snap (rate);
    }

    liveSlot = activeSlot.load();
    liveVersion = settingsSlots[(size_t) liveSlot].getVersion();
    settingsSlots[(size_t) liveSlot].copySettingsInto (liveSettings);

    const auto main = juce::jlimit (0, maxMainChannels, getBusInputChannels (0));
    const auto totalInputs = juce::jlimit (main, 2 * maxMainChannels, getTotalInputChannels());

    models.front().prepare (rate, main, totalInputs, oversamplingFactor.load(), maxBlock, liveSettings);

    for (auto* meters : { &inputLevelDetectors, &outputLevelDetectors })
    {
        meters->count = main;

        for (int i = 0; i < main; ++i)
            meters->detectors[(size_t) i].setUp (rate);
    }

    meterDecayPerSample = std::exp (-1.0 / (1.2 * rate));

    dryDelay.prepare (main, oversamplingLatency);
    dryDelayFactor = oversamplingFactor.load();
    dryDelay.restart (latencyForFactor (dryDelayFactor));

    bypassMixBuffer.setSize (maxMainChannels + 2, maxBlock, false, false, true);
    sideChainScratch.setSize (2 * maxMainChannels, maxBlock, false, false, true);

    preparedRate = rate;
    preparedMaxBlock = maxBlock;
    longestBlock.store (maxBlock);
    preparedLayoutMain = main;
    preparedLayoutTotal = totalInputs;
    preparedMainChannels = main;
    modelsReady = true;
}

void OrvaneK77RAudioProcessor::releaseResources()
{
    // Under VST 3 the host deactivates and reactivates freely; the equaliser stays prepared.
    if (wrapperType == wrapperType_VST3)
        return;

    const std::lock_guard<std::mutex> lock (preparationMutex);
    models.front().releaseLimiterSideChainEQ();
    modelsReady = false;
}

bool OrvaneK77RAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    // Every bus mono or stereo; while a host activates buses one at a time any bus may still be
    // off.
    if (! isMonoOrStereoOrOff (mainIn) || ! isMonoOrStereoOrOff (mainOut))
        return false;

    for (int bus = 1; bus < layouts.inputBuses.size(); ++bus)
        if (! isMonoOrStereoOrOff (layouts.getChannelSet (true, bus)))
            return false;

    // A VST 3 host may combine any of these: the side chain is read for at most the main input's
    // width (syncBusLayout), and outputs beyond the main input are cleared.
    if (wrapperType == wrapperType_VST3)
        return true;

    // Elsewhere mono to mono or stereo to stereo, with a side chain as wide as the main input.
    if (! mainIn.isDisabled() && ! mainOut.isDisabled() && mainIn != mainOut)
        return false;

    for (int bus = 1; bus < layouts.inputBuses.size(); ++bus)
    {
        const auto sideChain = layouts.getChannelSet (true, bus);

        if (! sideChain.isDisabled() && ! mainIn.isDisabled() && sideChain.size() != mainIn.size())
            return false;
    }

    return true;
}

juce::AudioProcessor::BusesLayout OrvaneK77RAudioProcessor::withSideChainFollowingMainInput (const BusesLayout& layouts) const
{
    auto adjusted = layouts;
    const auto mainIn = layouts.getMainInputChannelSet();

    if (wrapperType == wrapperType_VST && ! mainIn.isDisabled())
        for (int bus = 1; bus < adjusted.inputBuses.size(); ++bus)
            if (! adjusted.getChannelSet (true, bus).isDisabled())
                adjusted.getChannelSet (true, bus) = mainIn;

    return adjusted;
}

juce::AudioProcessor::BusesLayout OrvaneK77RAudioProcessor::layoutFor (int channels, bool sideChain)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    BusesLayout layout;
    layout.inputBuses.add (set);
    layout.inputBuses.add (sideChain ? set : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (set);
    return layout;
}

bool OrvaneK77RAudioProcessor::canApplyBusesLayout (const BusesLayout& layouts) const
{
    return isBusesLayoutSupported (withSideChainFollowingMainInput (layouts));
}

bool OrvaneK77RAudioProcessor::applyBusLayouts (const BusesLayout& layouts)
{
    return juce::AudioProcessor::applyBusLayouts (withSideChainFollowingMainInput (layouts));
}

//==============================================================================
bool OrvaneK77RAudioProcessor::isReadyFor (int layoutMainChannels) const noexcept
{
    const auto main = preparedMainChannels;
    return modelsReady && main > 0 && juce::jmin (layoutMainChannels, (int) maxMainChannels) == main;
}

void OrvaneK77RAudioProcessor::followFactorWithDryDelay (int factor) noexcept
{
    // A new factor brings a new latency and processed audio that starts afresh: the dry line
    // starts afresh too, empty, at the new length.
    if (factor == dryDelayFactor)
        return;

    dryDelayFactor = factor;
    dryDelay.restart (latencyForFactor (factor));
}

void OrvaneK77RAudioProcessor::takeUpSettings() noexcept
{
    const auto slot = activeSlot.load (std::memory_order_acquire);

    for (size_t i = 0; i < bypassRamps.size(); ++i)
    {
        const auto target = settingsSlots[i].bypassTarget.load (relaxed);

        if (target != appliedBypassTargets[i])
        {
            appliedBypassTargets[i] = target;
            bypassRamps[i].setTarget (target);
        }
    }

    const auto& shared = settingsSlots[(size_t) slot];
    const auto version = shared.getVersion();

    if (slot == liveSlot && version == liveVersion)
        return;

    shared.copySettingsInto (liveSettings);

    // A writer that was busy while the fields were read has bumped the version again: the next
    // block reads them once more.
    liveSlot = slot;
    liveVersion = version;

    models.front().compressor.update (liveSettings);
}

void OrvaneK77RAudioProcessor::takeUpModels()
{
    auto& current = models.front();

    if (reprepareInsideBlock.load (relaxed))
    {
        const auto factor = oversamplingFactor.load();

        if (current.isPrepared() && current.getFactor() != factor)
            current.reprepareForFactor (factor, liveSettings);

        return;
    }

    if (models.hasPublished())
    {
        const auto carried = current.carriedState();

        if (models.takeUpPublished())
            models.front().takeOver (carried, liveSettings);
    }
}

void OrvaneK77RAudioProcessor::ensureWorkCapacity (int mainChannels, int numSamples)
{
    // Models prepared later for another oversampling factor reserve this length too, so that a
    // host sending blocks longer than it announced costs one growth per preparation, not one per
    // factor change.
    if (numSamples > longestBlock.load (relaxed))
        longestBlock.store (numSamples, relaxed);

    // Only a block longer than any prepared for grows the buffers, once.
    if (numSamples > bypassMixBuffer.getNumSamples() || mainChannels + 2 > bypassMixBuffer.getNumChannels())
        bypassMixBuffer.setSize (juce::jmax (mainChannels + 2, bypassMixBuffer.getNumChannels()),
                                 juce::jmax (numSamples, bypassMixBuffer.getNumSamples()),
                                 false,
                                 false,
                                 true);

    if (numSamples > sideChainScratch.getNumSamples())
        sideChainScratch.setSize (2 * maxMainChannels, numSamples, false, false, true);

    models.front().ensureBlockCapacity (numSamples);
}

void OrvaneK77RAudioProcessor::publishMeter (double value) noexcept
{
    settingsSlots[(size_t) liveSlot].meterLevel.store (value, relaxed);
}

double OrvaneK77RAudioProcessor::decayOver (double hold, double decayPerSample, int numSamples) noexcept
{
    return hold * (double) std::pow ((float) decayPerSample, (float) numSamples);
}

void OrvaneK77RAudioProcessor::runMeter (MeterDetectors& meters, double& hold, const float* const* channels, int mainChannels, int numSamples) noexcept
{
    const auto count = juce::jmin (mainChannels, meters.count);

    if (count > 0)
    {
        auto& detectors = meters.detectors;
        const auto weight = 1.0 / count;
        const auto decay = meterDecayPerSample;
        auto level = hold;

        // Per sample: every channel's detector, their mean, and a hold that rises at once to a
        // larger mean and else decays.
        for (int i = 0; i < numSamples; ++i)
        {
            double mean = 0.0;

            for (int c = 0; c < count; ++c)
            {
                detectors[(size_t) c].update (channels[c][i]);
                mean += detectors[(size_t) c].value * weight;
            }

            const auto decayed = level * decay;
            level = mean > decayed ? mean : decayed;
        }

        hold = level;
    }

    publishMeter (hold * cMeterCoef);
}

void OrvaneK77RAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    takeUpSettings();
    takeUpModels();

    const auto numSamples = buffer.getNumSamples();
    const auto bufferChannels = buffer.getNumChannels();
    auto& chain = models.front();

    // The models carry state for the main channels of the last preparation and read exactly that
    // many channels. A block for another layout (the host changed it without preparing again), a
    // block after releaseResources() and a block before any preparation pass untouched, so that a
    // block can never make the models read past the channels it carries.
    const auto layoutMain = juce::jlimit (0, bufferChannels, getBusInputChannels (0));
    const auto main = preparedMainChannels;
    const auto ready = isReadyFor (layoutMain);
    const auto activeInputs = juce::jlimit (main, juce::jmax (main, juce::jmin (bufferChannels, chain.getTotalInputChannels())), getActiveInputChannels());
    const auto mainOutputs = juce::jmin (getBusOutputChannels (0), bufferChannels);
    auto* const* channels = buffer.getArrayOfWritePointers();

    buffer.setNotClear();

    // Output channels beyond the main input carry no signal of ours.
    const auto clearSurplusOutputs = [&]
    {
        for (int c = ready ? main : layoutMain; c < mainOutputs; ++c)
            juce::FloatVectorOperations::clear (channels[c], numSamples);
    };

    if (! ready)
    {
        clearSurplusOutputs();
        return;
    }

    ensureWorkCapacity (main, numSamples);
    followFactorWithDryDelay (chain.getFactor());

    auto& ramp = bypassRamps[(size_t) liveSlot];
    const auto meterMode = liveSettings.meterMode;

    // Fully bypassed: the audio passes as late as the processed audio would, the detectors
    // recover and the meters follow.
    if (ramp.remaining == 0 && ramp.target >= 0.5)
    {
        for (int c = 0; c < main; ++c)
            dryDelay.processInPlace (c, channels[c], numSamples);

        recoverBypassed (numSamples, cMeterCoef);
        clearSurplusOutputs();
        return;
    }

    // Crossfade rows from the raw input: row 0 the ramp, row 1 its complement, then each main
    // channel, delayed as the processed audio will be, times row 0. The dry line takes in every
    // block, so that a crossfade or bypass that starts later finds it holding the right audio.
    const auto crossfading = ramp.remaining > 0;

    if (crossfading)
    {
        auto* rampRow = bypassMixBuffer.getWritePointer (0);
        auto* complementRow = bypassMixBuffer.getWritePointer (1);
        ramp.run (rampRow, numSamples);

        for (int i = 0; i < numSamples; ++i)
            complementRow[i] = 1.0f - rampRow[i];

        for (int c = 0; c < main; ++c)
        {
            auto* dryRow = bypassMixBuffer.getWritePointer (2 + c);
            dryDelay.process (c, channels[c], dryRow, numSamples);
            juce::FloatVectorOperations::multiply (dryRow, rampRow, numSamples);
        }
    }
    else
    {
        for (int c = 0; c < main; ++c)
            dryDelay.push (c, channels[c], numSamples);
    }

    // Calibration and the noise floor, channel by channel; then samples the model could not
    // recover from are replaced (see SampleGuard).
    const auto calibration = (float) liveSettings.calibrationGain;

    for (int c = 0; c < main; ++c)
    {
        juce::FloatVectorOperations::multiply (channels[c], calibration, numSamples);
        noise.addNoise (channels[c], numSamples);

        if (! SampleGuard::isSafe (channels[c], numSamples))
            SampleGuard::makeSafe (channels[c], numSamples);
    }

    if (meterMode == 0)
        runMeter (inputLevelDetectors, inputMeterHold, channels, main, numSamples);
    else
        inputMeterHold = 0.0;

    // The channels the models read: the main channels in place, then the side chain's. Those are
    // the host's input, never written: a side-chain channel that needs the guard is copied first.
    std::array<float*, 2 * maxMainChannels> modelChannels {};

    for (int c = 0; c < activeInputs; ++c)
    {
        modelChannels[(size_t) c] = channels[c];

        if (c >= main && ! SampleGuard::isSafe (channels[c], numSamples))
        {
            auto* copy = sideChainScratch.getWritePointer (c - main);
            juce::FloatVectorOperations::copy (copy, channels[c], numSamples);
            SampleGuard::makeSafe (copy, numSamples);
            modelChannels[(size_t) c] = copy;
        }
    }

    const auto sideChainChannels = liveSettings.extSidechain ? activeInputs - main : 0;

    if (numSamples > 0)
    {
        if (chain.getFactor() < 2)
            chain.processHostRate (modelChannels.data(), main, numSamples, sideChainChannels);
        else
            chain.processOversampled (modelChannels.data(), main, activeInputs, numSamples, sideChainChannels);
    }

    const auto control = chain.controlMeterValue();
    gainReductionRatio.store (control, relaxed);

    if (meterMode == 2)
        runMeter (outputLevelDetectors, outputMeterHold, channels, main, numSamples);
    else if (meterMode == 1)
        publishMeter (control);

    if (meterMode != 2)
        outputMeterHold = 0.0;

    const auto inverseCalibration = 1.0f / calibration;

    for (int c = 0; c < main; ++c)
        juce::FloatVectorOperations::multiply (channels[c], inverseCalibration, numSamples);

    if (crossfading)
    {
        const auto* complementRow = bypassMixBuffer.getReadPointer (1);

        for (int c = 0; c < main; ++c)
        {
            juce::FloatVectorOperations::multiply (channels[c], complementRow, numSamples);
            juce::FloatVectorOperations::add (channels[c], bypassMixBuffer.getReadPointer (2 + c), numSamples);
        }
    }

    clearSurplusOutputs();
}

void OrvaneK77RAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    takeUpSettings();

    const auto numSamples = buffer.getNumSamples();

    // The host delays the other tracks by the latency it was last told, which follows the chosen
    // factor at once, while the models take a new factor up only in the next processBlock. A
    // block the models were not prepared for passes untouched, as in processBlock.
    if (isReadyFor (juce::jlimit (0, buffer.getNumChannels(), getBusInputChannels (0))))
    {
        followFactorWithDryDelay (oversamplingFactor.load (relaxed));
        auto* const* channels = buffer.getArrayOfWritePointers();

        for (int c = 0; c < preparedMainChannels; ++c)
            dryDelay.processInPlace (c, channels[c], numSamples);
    }

    // The host's bypass publishes the In and Out levels unscaled.
    recoverBypassed (numSamples, 1.0);
}

void OrvaneK77RAudioProcessor::recoverBypassed (int numSamples, double levelScale) noexcept
{
    const auto meterMode = liveSettings.meterMode;

    if (meterMode == 0)
    {
        inputMeterHold = decayOver (inputMeterHold, meterDecayPerSample, numSamples);
        publishMeter (inputMeterHold * levelScale);
    }

    auto& chain = models.front();

    if (modelsReady)
        chain.processBypassed (numSamples);

    const auto control = chain.controlMeterValue();
    gainReductionRatio.store (control, relaxed);

    if (meterMode == 2)
    {
        outputMeterHold = decayOver (outputMeterHold, meterDecayPerSample, numSamples);
        publishMeter (outputMeterHold * levelScale);
    }
    else if (meterMode == 1)
    {
        publishMeter (control);
    }
}

//==============================================================================
juce::String OrvaneK77RAudioProcessor::getInputChannelName (int channelIndex, int) const
{
    return juce::String (channelIndex + 1);
}

juce::String OrvaneK77RAudioProcessor::getOutputChannelName (int channelIndex, int) const
{
    return juce::String (channelIndex + 1);
}

bool OrvaneK77RAudioProcessor::isInputChannelStereoPair (int, int) const
{
    return true;
}

bool OrvaneK77RAudioProcessor::isOutputChannelStereoPair (int, int) const
{
    return true;
}

//==============================================================================
SlotParameter* OrvaneK77RAudioProcessor::getSlotParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, ParameterIndex::count) ? parameterObjects[(size_t) index] : nullptr;
}

void OrvaneK77RAudioProcessor::setParameter (int index, float value)
{
    if (auto* parameter = getSlotParameter (index))
        parameter->setValue (value);
    else
        activeSlotRecord().changed();
}

void OrvaneK77RAudioProcessor::updateParamsData()
{
    auto& slot = activeSlotRecord();

    for (auto* parameter : parameterObjects)
        parameter->bindTo (slot);
}

juce::String OrvaneK77RAudioProcessor::getParameterShortName (int index) const
{
    return SavedState::parameterKey (index);
}

std::array<float, ParameterIndex::count> OrvaneK77RAudioProcessor::currentParameterValues() const
{
    std::array<float, ParameterIndex::count> values {};

    for (int i = 0; i < ParameterIndex::count; ++i)
        values[(size_t) i] = parameterObjects[(size_t) i]->getValue();

    return values;
}

//==============================================================================
void OrvaneK77RAudioProcessor::setCurrentProgram (int index)
{
    const auto program = juce::jlimit (0, FactoryPrograms::count - 1, index);
    currentProgram.store (program);

    // Hosts commonly select a program right after restoring a state: that must not overwrite it.
    if (stateWasRestored.load())
    {
        const auto now = millisecondClock.load()();

        if (now - lastStateRestoreMs.load() < programWindowAfterRestoreMs)
            return;
    }

    activeSlotRecord().loadSettings (factoryPrograms[(size_t) program].data);

    // The host's view of the parameters (a VST 3 host's automation lanes, its generic editor)
    // follows only the values it is sent, and a host that later sends its stale values back
    // would undo the program: send each one.
    sendEveryParameterValue();
}

void OrvaneK77RAudioProcessor::sendEveryParameterValue()
{
    for (auto* parameter : parameterObjects)
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

const juce::String OrvaneK77RAudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, FactoryPrograms::count))
        return {};

    return factoryPrograms[(size_t) index].name;
}

void OrvaneK77RAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData = SavedState::write (OrvaneK77RIdentity::versionText, currentParameterValues(), activeSlotRecord().calibrationGain.load(), oversamplingFactor.load());
}

void OrvaneK77RAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    std::array<float, ParameterIndex::count> defaults {};

    for (int i = 0; i < ParameterIndex::count; ++i)
        defaults[(size_t) i] = parameterObjects[(size_t) i]->getDefaultValue();

    if (const auto values = SavedState::read (data, sizeInBytes, defaults))
    {
        for (int i = 0; i < ParameterIndex::count; ++i)
            setParameter (i, values->parameters[(size_t) i]);

        auto& slot = activeSlotRecord();
        slot.calibrationGain.store (OrvaneK77RData::calibrationGainForDbu (values->calibrationDbu));
        slot.changed();

        setOversamplingFactor (values->oversampling);
    }

    lastStateRestoreMs.store (millisecondClock.load()());
    stateWasRestored.store (true);
}

//==============================================================================
OrvaneK77RData OrvaneK77RAudioProcessor::getSlotSettings (int slot) const noexcept
{
    return settingsSlots[(size_t) juce::jlimit (0, 1, slot)].snapshot();
}

void OrvaneK77RAudioProcessor::selectSlot (int slot)
{
    activeSlot.store (juce::jlimit (0, 1, slot));
    updateParamsData();
    activeSlotRecord().changed();

    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));

    // Hosts no longer re-read every value on a bare change: send each one.
    sendEveryParameterValue();
}

void OrvaneK77RAudioProcessor::copyActiveSlotToOther() noexcept
{
    const auto source = activeSlot.load();
    settingsSlots[(size_t) (1 - source)].loadSettings (settingsSlots[(size_t) source].snapshot());
}

void OrvaneK77RAudioProcessor::setActiveCalibrationGain (double gain) noexcept
{
    if (! (gain > 0.0) || ! std::isfinite (gain))
        return;

    auto& slot = activeSlotRecord();
    slot.calibrationGain.store (gain);
    slot.changed();
}

void OrvaneK77RAudioProcessor::setOversamplingFactor (int factor)
{
    factor = juce::jlimit (SettingRanges::lowestOversampling, SettingRanges::highestOversampling, factor);

    {
        const std::lock_guard<std::mutex> lock (preparationMutex);

        if (factor == oversamplingFactor.load())
            return;

        oversamplingFactor.store (factor);

        // The new models are built here, off the audio thread, and taken up at the next block.
        if (preparedRate > 0.0 && ! reprepareInsideBlock.load())
        {
            const auto maxBlock = juce::jmax (preparedMaxBlock, longestBlock.load (relaxed));
            models.back().prepare (preparedRate, preparedLayoutMain, preparedLayoutTotal, factor, maxBlock, activeSlotRecord().snapshot());
            models.publish();
        }
    }

    notifyFactorChanged();
}

void OrvaneK77RAudioProcessor::notifyFactorChanged()
{
    // Outside the preparation lock: a host may re-prepare the plug-in from inside a listener call.
    const std::lock_guard<std::recursive_mutex> lock (notificationMutex);
    setLatencySamples (latencyForFactor (oversamplingFactor.load()));
    updateHostDisplay();
}

OrvaneK77RData OrvaneK77RAudioProcessor::getBlockSettings() const noexcept
{
    auto settings = liveSettings;

    if (juce::isPositiveAndBelow (liveSlot, (int) bypassRamps.size()))
        settings.bypassRamp = bypassRamps[(size_t) liveSlot];

    return settings;
}

double OrvaneK77RAudioProcessor::getMeterLevel() const noexcept
{
    return settingsSlots[(size_t) activeSlot.load()].meterLevel.load (relaxed);
}

//==============================================================================
namespace
{
// Not thread-local: a thread-local variable in a dlopen'ed plug-in trips the leak checker of
// sanitised hosts. The format layer that reads it serialises its creations.
std::atomic<OrvaneK77RAudioProcessor*> newestFromFactory { nullptr };
}

OrvaneK77RAudioProcessor* OrvaneK77RAudioProcessor::takeNewestFromFactory() noexcept
{
    return newestFromFactory.exchange (nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new OrvaneK77RAudioProcessor();
    newestFromFactory.store (processor);
    return processor;
}

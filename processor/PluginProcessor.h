#pragma once

#include "BusLayoutAudioProcessor.h"
#include "CircuitModelSet.h"
#include "DryDelay.h"
#include "FactoryPrograms.h"
#include "NoiseFloorGenerator.h"
#include "Parameters.h"
#include "SampleGuard.h"
#include "SavedState.h"
#include "SettingRanges.h"
#include "SharedSettingsSlot.h"
#include "TQRRMS.h"
#include "UserSettings.h"

#include <array>
#include <atomic>
#include <mutex>

/**
    The plug-in's audio processor: the model of one compressor/limiter channel with two live
    settings slots (A and B) for comparison, 13 factory programs, a calibration and an
    oversampling setting.

    Block chain: the bypass crossfade rows are taken from the raw input (delayed by the latency
    the chain reports, as the bypassed audio is, so that either lines up with the processed
    audio and with the host's compensation of the other tracks), the main channels are
    scaled by the calibration gain and get a noise floor of 4e-5, samples the models could not
    recover from (NaN, infinities, absurd levels) are kept out of them (SampleGuard), the meters
    follow the input, the compressor/limiter model and the transformer model run (oversampled 2
    to 16 times when chosen) with the external side chain, the result is clipped to +-24, metered,
    scaled back, crossfaded and surplus outputs are cleared. A block for a layout the models were
    not prepared for, after releaseResources() (outside VST 3) or before any preparation passes
    untouched.

    Threads. Hosts set parameters, select programs and restore state on their own threads (VST 3
    parameter changes arrive on the audio thread before a block), the editor works on the message
    thread. None of them takes a lock the audio thread could wait on: they write the atomic fields
    of a SharedSettingsSlot, and the audio thread takes up a changed active slot at the start of
    each block into a record of its own, which it hands to the circuit model. The bypass ramps,
    meters and models belong to the audio thread. A change of oversampling factor builds the new
    models on the changing thread and hands them over through CircuitModelExchange.
*/
class OrvaneK77RAudioProcessor final : public BusLayoutAudioProcessor
{
public:
    /** Scale of the published In and Out meter levels. */
    static constexpr double cMeterCoef = 1.2276582668803786;

    /** Latency of the oversampled path in host samples. */
    static constexpr int oversamplingLatency = 52;

    /** The latency reported for an oversampling factor: 0 at the host rate, else
        oversamplingLatency. The bypassed audio is delayed by it as well. */
    static constexpr int latencyForFactor (int factor) noexcept { return factor >= 2 ? oversamplingLatency : 0; }

    /** The most main channels the chain carries (the plug-in is mono or stereo). */
    static constexpr int maxMainChannels = 2;

    /** The processor for the host format being created (the adapters' factory). */
    static std::unique_ptr<OrvaneK77RAudioProcessor> create (WrapperType wrapper);

    /** The processor that the framework's plug-in factory (createPluginFilter) made last, or null;
        reading it forgets it. A format layer around the framework's entry point finds the instance
        it wraps this way, creating one instance at a time. */
    static OrvaneK77RAudioProcessor* takeNewestFromFactory() noexcept;

    /** Constructs the processor for the wrapper type the framework is creating (read from the
        base): slots, programs, models, user defaults, parameters. */
    OrvaneK77RAudioProcessor();

    /** Releases everything. */
    ~OrvaneK77RAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override; ///< "Orvane K77R"
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override; ///< prepares models and meters
    void releaseResources() override; ///< outside VST 3, releases the limiter side-chain EQ
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override; ///< mono or stereo buses; outside VST 3 input and output alike and the side chain off or as wide as the input
    bool canApplyBusesLayout (const BusesLayout& layouts) const override; ///< under VST 2 the side chain follows the input
    bool applyBusLayouts (const BusesLayout& layouts) override; ///< under VST 2 the side chain follows the input

    /** The layout of a mono (1) or stereo (2) channel: main input and output that wide, the side
        chain as wide or off. */
    static BusesLayout layoutFor (int channels, bool sideChain);

    /** Processes a block in place: main channels first, then the active side-chain channels. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The host's bypass: the audio passes delayed by the latency reported for the chosen
        oversampling factor (untouched at factor 1), the detectors recover and the meters move. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    juce::String getInputChannelName (int channelIndex, int busIndex) const override; ///< "1", "2", ...
    juce::String getOutputChannelName (int channelIndex, int busIndex) const override; ///< "1", "2", ...
    bool isInputChannelStereoPair (int channelIndex, int busIndex) const override; ///< true
    bool isOutputChannelStereoPair (int channelIndex, int busIndex) const override; ///< true
    bool silenceInProducesSilenceOut() const override { return false; } ///< the noise floor
    double getTailLengthSeconds() const override { return 0.0; } ///< none
    bool acceptsMidi() const override { return false; } ///< no MIDI
    bool producesMidi() const override { return false; } ///< no MIDI

    /** The plug-in window (OrvaneK77RAudioProcessorEditor, defined with the editor); the caller
        owns it. */
    juce::AudioProcessorEditor* createEditor() override;

    /** The plug-in has its own window in every host format. */
    bool hasEditor() const override { return true; }

    //==============================================================================
    /** Sets a parameter by index and lets the circuit model take up the active slot (also for an
        index out of range). */
    void setParameter (int index, float value) override;

    /** Binds the 13 parameters to the active slot. */
    void updateParamsData();

    /** The state key of a parameter; empty outside 0 ... 12. */
    juce::String getParameterShortName (int index) const;

    /** The parameter object at an index, or null. */
    SlotParameter* getSlotParameter (int index) const noexcept;

    //==============================================================================
    int getNumPrograms() override { return FactoryPrograms::count; } ///< 13
    int getCurrentProgram() override { return currentProgram.load(); } ///< last selected
    void setCurrentProgram (int index) override; ///< loads a program into the active slot and sends the host every parameter's value
    const juce::String getProgramName (int index) override; ///< factory name
    void changeProgramName (int, const juce::String&) override {} ///< names are fixed

    void getStateInformation (juce::MemoryBlock& destData) override; ///< the state block
    void setStateInformation (const void* data, int sizeInBytes) override; ///< restores a state block

    //==============================================================================
    // Operations of the editor and its toolbar (thread-safe; the editor calls them on the message
    // thread).

    /** Index of the slot in use: 0 = A, 1 = B. */
    int getActiveSlot() const noexcept { return activeSlot.load(); }

    /** A copy of a slot's settings, with its calibration gain, bypass target and meter value. */
    OrvaneK77RData getSlotSettings (int slot) const noexcept;

    /** A copy of the active slot's settings. */
    OrvaneK77RData getActiveSettings() const noexcept { return getSlotSettings (getActiveSlot()); }

    /** Selects slot A (0) or B (1): rebinds the parameters, hands the slot to the model, tells the
        listeners and sends every parameter's new value to the host. Also when already selected. */
    void selectSlot (int slot);

    /** Copies the active slot's settings over the other slot (which keeps its calibration and
        crossfades its bypass). Tells nobody. */
    void copyActiveSlotToOther() noexcept;

    /** Sets the active slot's calibration gain and hands the slot to the model. Tells nobody. */
    void setActiveCalibrationGain (double gain) noexcept;

    /** The oversampling factor chosen (blocks follow it from their next start). */
    int getOversamplingFactor() const noexcept { return oversamplingFactor.load(); }

    /** Chooses an oversampling factor (1 to 16): sets the latency (0 or 52, listeners told when
        it changes), tells the listeners once more and prepares the models for the new factor off
        the audio thread. A factor equal to the current one changes nothing. */
    void setOversamplingFactor (int factor);

    /** The meter value the audio thread published in the active slot. */
    double getMeterLevel() const noexcept;

    /** The Control meter's value after the last block, whatever the meter mode and under either
        bypass too: the mean of the compressor's gain meters (0.4 s smoothing) over the gain at
        rest, so 1 = no gain reduction and 0.5 = 6 dB. */
    double getGainReductionRatio() const noexcept { return gainReductionRatio.load (std::memory_order_relaxed); }

    /** The settings the last block ran with: the record the audio thread took up at the block's
        start, with the bypass crossfade of the slot it came from. Call it on the audio thread, or
        while no block runs. */
    OrvaneK77RData getBlockSettings() const noexcept;

    /** The user's defaults (message thread). */
    UserSettings& getUserSettings() noexcept { return userSettings; }

    /** The wrapper type this instance was created for. */
    WrapperType getWrapperType() const noexcept { return wrapperType; }

    //==============================================================================
    /** A clock for the program window after a restore (tests replace the framework's). */
    using MillisecondClock = juce::uint32 (*)();

    /** Replaces the millisecond clock (tests). */
    void setMillisecondClock (MillisecondClock clock) noexcept { millisecondClock.store (clock); }

    /** Makes a change of oversampling factor re-prepare the models inside the next block, on the
        audio thread, instead of preparing them beforehand (tests compare both). */
    void setReprepareInsideBlock (bool shouldReprepare) noexcept { reprepareInsideBlock.store (shouldReprepare); }

    /** Window after a state restore in which program selections change only the number. */
    static constexpr juce::uint32 programWindowAfterRestoreMs = 500;

private:
    //==============================================================================
    static BusesProperties makeBuses();

    struct MeterDetectors
    {
        std::array<TQRRMS, maxMainChannels> detectors;
        int count = 0;
    };

    SharedSettingsSlot& activeSlotRecord() noexcept { return settingsSlots[(size_t) activeSlot.load()]; }
    std::array<float, ParameterIndex::count> currentParameterValues() const;
    BusesLayout withSideChainFollowingMainInput (const BusesLayout& layouts) const;

    bool isReadyFor (int layoutMainChannels) const noexcept;
    void followFactorWithDryDelay (int factor) noexcept;
    void takeUpSettings() noexcept;
    void takeUpModels();
    void notifyFactorChanged();
    void sendEveryParameterValue();
    void publishMeter (double value) noexcept;
    void recoverBypassed (int numSamples, double levelScale) noexcept;
    void runMeter (MeterDetectors& meters, double& hold, const float* const* channels, int mainChannels, int numSamples) noexcept;
    static double decayOver (double hold, double decayPerSample, int numSamples) noexcept;
    void ensureWorkCapacity (int mainChannels, int numSamples);

    //==============================================================================
    UserSettings userSettings;
    std::atomic<int> activeSlot { 0 };
    std::array<SharedSettingsSlot, 2> settingsSlots;
    std::array<FactoryPrograms::Program, FactoryPrograms::count> factoryPrograms;
    std::atomic<int> currentProgram { 0 };
    std::atomic<juce::uint32> lastStateRestoreMs { 0 };
    std::atomic<bool> stateWasRestored { false };
    std::atomic<MillisecondClock> millisecondClock { &juce::Time::getMillisecondCounter };
    std::atomic<int> oversamplingFactor { 1 };
    std::atomic<bool> reprepareInsideBlock { false };
    std::atomic<double> gainReductionRatio { 1.0 };
    std::atomic<int> longestBlock { 0 }; // longest block since the last preparation (audio thread writes)
    std::array<SlotParameter*, ParameterIndex::count> parameterObjects {};

    // Preparation and changes of oversampling factor are serialised among the non-audio threads.
    std::mutex preparationMutex;
    std::recursive_mutex notificationMutex;
    double preparedRate = 0.0;
    int preparedMaxBlock = 0;
    int preparedLayoutMain = 0;
    int preparedLayoutTotal = 0;

    CircuitModelExchange models;

    // Owned by the audio thread (and by prepareToPlay, which never overlaps a block).
    OrvaneK77RData liveSettings;
    int liveSlot = -1;
    std::uint32_t liveVersion = 0;
    std::array<LinearRamp, 2> bypassRamps {};
    std::array<double, 2> appliedBypassTargets {};
    NoiseFloorGenerator noise;
    MeterDetectors inputLevelDetectors, outputLevelDetectors;
    double inputMeterHold = 0.0;
    double outputMeterHold = 0.0;
    double meterDecayPerSample = 0.9;
    juce::AudioBuffer<float> bypassMixBuffer;
    juce::AudioBuffer<float> sideChainScratch; // guarded copies of side-chain channels
    DryDelay dryDelay; // the host input, as late as the processed audio
    int dryDelayFactor = 1; // the oversampling factor the dry delay's length follows
    int preparedMainChannels = 0;
    bool modelsReady = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneK77RAudioProcessor)
};

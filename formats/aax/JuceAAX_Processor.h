#pragma once

#include "standin/AAX_CEffectParameters.h"
#include "standin/AAX_IEffectGUI.h"

#include "PluginProcessor.h"

#include <array>
#include <atomic>
#include <memory>

namespace AAXClasses
{
class JuceAAX_Processor;

/**
    The fields the host fills for each call of the algorithm callback, read from the context's
    array of field pointers (in field-index order).
*/
struct JUCEAlgorithmContext
{
    /** The field indices the component descriptors declare. */
    enum Field : AAX_CFieldIndex
    {
        inputChannelsField = 0, ///< the main input channels, then the side-chain channel
        outputChannelsField = 1, ///< the output channels
        bufferLengthField = 2, ///< the block's sample count (32-bit)
        bypassField = 3, ///< non-zero while the master bypass is on (32-bit)
        sideChainBuffersField = 4, ///< non-zero while the host feeds the side chain (32-bit)
        pluginInstanceField = 5, ///< private data: the instance's JuceAAX_Processor pointer
        numFields = 6
    };

    /** Reads the fields of one instance context. */
    explicit JUCEAlgorithmContext (void* const* fields) noexcept;

    float* const* inputChannels = nullptr;
    float* const* outputChannels = nullptr;
    const std::int32_t* bufferLength = nullptr;
    const std::int32_t* bypass = nullptr;
    const std::int32_t* sideChainBuffers = nullptr;
    JuceAAX_Processor* pluginInstance = nullptr;
};

/** The native algorithm callback: processes every instance context from begin to end, in order. */
void algorithmProcessCallback (void* const instancesBegin[], const void* instancesEnd);

/**
    The AAX effect of one plug-in instance: it owns the processor (created for the AAX wrapper
    type), prepares it for the host's stems with a one-channel side chain, tracks the side chain's
    connection, runs the algorithm's blocks through it and presents its parameters, state and
    latency to the host.

    Blocks run on the host's audio thread without allocating or logging, and wait for nothing but
    the processor's callback lock, which no thread holds for long: channel lists have a fixed
    capacity, and a block longer than the processor was prepared for runs as pieces of the prepared
    length (at most BoundedBlockLength::samples), exactly as if the host had sent those pieces one
    by one. No call from the host sees an exception: a call whose work throws answers
    AAXCallGuard::callFailed.
*/
class JuceAAX_Processor final : public AAX_CEffectParameters,
                                public juce::AudioPlayHead,
                                public juce::AudioProcessorListener
{
public:
    /** ID of the host's bypass parameter. */
    static constexpr const char* masterBypassID = "MasterBypassID";

    /** Block length the processor is first prepared for. */
    static constexpr int initialBufferLength = 1024;

    /** The most channels of a stem (main input or output). */
    static constexpr int maxStemChannels = 8;

    /** ID of the chunk holding the processor's saved state. */
    static const AAX_CTypeID chunkID;

    /** Creates the processor for the AAX wrapper type. */
    JuceAAX_Processor();

    /** Deletes the processor. */
    ~JuceAAX_Processor() override;

    /** The effect-parameters creation function the description registers (null when the
        creation fails). */
    static AAX_CEffectParameters* Create() noexcept;

    /** Reads the host's sample rate, prepares the processor and registers the parameters. */
    AAX_Result EffectInit() override;

    /** Offline processing and side-chain connection; then the base's handling. */
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, std::uint32_t size) override;

    AAX_Result GetChunkSize (AAX_CTypeID chunk, std::uint32_t* size) const override; ///< the saved state's size
    AAX_Result GetChunk (AAX_CTypeID chunk, AAX_SPlugInChunk* data) const override; ///< the saved state
    AAX_Result SetChunk (AAX_CTypeID chunk, const AAX_SPlugInChunk* data) override; ///< restores a saved state

    /** Prepares the processor for the host's stems, rate and the last block length. */
    void preparePlugin();

    /** One instance's share of the algorithm callback: side-chain flag, channel list, block.
        Should the block throw, its outputs are silence. */
    void processContext (const JUCEAlgorithmContext& context) noexcept;

    /** The block call: channels processed in place (main channels first, then the side chain). */
    void process (float* const* channels, int numChannels, int bufferLength, bool bypass) noexcept;

    /** The processor. */
    OrvaneK77RAudioProcessor& getPluginInstance() noexcept { return *pluginInstance; }

    /** The block length of the last layout. */
    int getLastBufferLength() const noexcept { return lastBufferSize; }

    /** The largest block length the processor was prepared for. */
    int getLargestBufferLength() const noexcept { return maxBufferSize; }

    /** No transport information reaches the plug-in. */
    juce::Optional<PositionInfo> getPosition() const override { return {}; }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override; ///< the host's copy follows
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override; ///< latency to the host

protected:
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID identifier, double value) override;

private:
    void processContextUnguarded (const JUCEAlgorithmContext& context);
    void registerParameters();
    void postBypass (bool bypassed);
    void reportLatency (bool always);

    // The message system lives as long as the instance (the first instance creates it).
    juce::ScopedJuceInitialiser_GUI messageSystem;
    std::unique_ptr<OrvaneK77RAudioProcessor> pluginInstance;

    float sampleRate = 0.0f;
    int lastBufferSize = initialBufferLength;
    int maxBufferSize = initialBufferLength;

    // The widths of the host's channel arrays, from the stems of the last preparation.
    std::atomic<int> hostMainInputs { 0 };
    std::atomic<int> hostOutputs { 0 };

    std::atomic<int> reportedLatency { -1 };

    // The block call's own storage, sized once: the channel list, the channel pointers of one
    // piece of a long block, the layout handed back to the processor for a new block length.
    std::array<float*, maxStemChannels + 1> channelList {};
    std::array<float*, maxStemChannels + 1> pieceChannels {};
    juce::Array<int> layoutInputs, layoutOutputs;
    juce::MidiBuffer midiBuffer;

    mutable juce::MemoryBlock chunkMemory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceAAX_Processor)
};

/** The GUI object of an instance. The stand-in has no way to embed a window in a host's view, so
    the processor's editor is not offered here: AAX hosts of the stand-in show their generic
    parameter view. */
class JuceAAX_GUI final : public AAX_IEffectGUI
{
public:
    /** The GUI creation function the description registers. */
    static AAX_IEffectGUI* Create() noexcept;

    bool HasView() const override { return false; } ///< no embedded view on the stand-in
};
} // namespace AAXClasses

#pragma once

#include "PluginProcessor.h"

// The VST 2 interface from the free FST headers, in a namespace of its own: the framework's
// headers declare a global AEffect of their own.
namespace Vst2
{
#include <pluginterfaces/fst/fst.h>
}

#include <atomic>
#include <vector>

/**
    The plug-in as a VST 2 host sees it: a thin layer around the framework's VST 2 effect.

    The host gets an effect record of this layer's own. Its dispatcher answers the identity
    queries (name, product, vendor, vendor version 120, category), the pin properties and the
    speaker arrangements itself and forwards every other call to the framework's effect,
    translating the opcodes the framework only knows by FST's made-up numbers (the host's bypass,
    the tail size). The framework's calls to the host pass through this layer too, so that the
    host sees its own record and the I/O-changed and update-display calls by their real opcodes.
    Block calls go straight to the framework's, split into blocks no longer than it can take (see
    longestFrameworkBlock) when a host sends a longer one; a block while suspended is silence.
    The framework and the processor are prepared for at most BoundedBlockLength::samples, whatever
    size the host announces. A null input pin reads as silence. Double precision is neither
    announced nor offered: the record has no double block call, and a request for it is refused.
    A call that takes a pointer answers 0 and touches nothing when the pointer is null.

    Pins: the main input's channels, then the side chain's, both of `channelsPerInputBus`
    channels (2, or 1 after a mono arrangement); the record announces 4 inputs and 2 outputs for
    good. The side-chain bus counts as connected for the whole life of the instance.

    Threads: the dispatcher runs on the host's calling threads, the block call on its audio
    thread; nothing here allocates, locks or logs inside a block call.
*/
class Vst2Adapter
{
public:
    /** The framework's VST 2 entry point. */
    using FrameworkEntry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);

    /** Creates the framework's effect through its entry point and wraps it; returns the record
        the host uses, or null when the host answers no VST version or the creation fails. */
    static Vst2::AEffect* create (Vst2::audioMasterCallback host, FrameworkEntry frameworkEntry) noexcept;

    /** Number of input buses: the main input and the external side chain. */
    static constexpr int inputBusCount = 2;

private:
    Vst2Adapter (Vst2::audioMasterCallback host, Vst2::AEffect& frameworkEffect, OrvaneK77RAudioProcessor& processor);

    static Vst2Adapter& of (Vst2::AEffect* effect) noexcept { return *static_cast<Vst2Adapter*> (effect->object); }

    // The record's entries. Nothing thrown inside the plug-in leaves them: a call that fails
    // answers 0, a block that fails is silence.
    static Vst2::t_fstPtrInt dispatchCallback (Vst2::AEffect*, int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt) noexcept;
    static void processReplacingCallback (Vst2::AEffect*, float** inputs, float** outputs, int numSamples) noexcept;
    static void setParameterCallback (Vst2::AEffect*, int index, float value) noexcept;
    static float getParameterCallback (Vst2::AEffect*, int index) noexcept;

    // The host callback the framework's effect is given.
    static Vst2::t_fstPtrInt frameworkToHost (Vst2::AEffect* frameworkEffect, int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt);

    Vst2::t_fstPtrInt dispatch (int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt);
    Vst2::t_fstPtrInt forward (int opcode, int index, Vst2::t_fstPtrInt value, void* ptr, float opt);
    void processReplacing (float** inputs, float** outputs, int numSamples);
    void clearOutputs (float** outputs, int numSamples) noexcept;

    /** Silence for a null input pin over the next `numSamples` (at most the bounded length). */
    float* silentInput (int pin, int numSamples) noexcept;

    bool getInputProperties (int pin, Vst2::VstPinProperties* properties) const;
    bool getOutputProperties (int pin, Vst2::VstPinProperties* properties) const;
    void fillPinProperties (Vst2::VstPinProperties& properties, const juce::String& name, bool pair, int arrangementType) const;
    bool setSpeakerArrangement (const Vst2::VstSpeakerArrangement* input, const Vst2::VstSpeakerArrangement* output);

    /** Copies what the framework changes in its own record (flags, initial delay) into the
        host's record, without the "no sound in stop" flag: the noise floor sounds in silence. */
    void mirrorFrameworkRecord() noexcept;

    Vst2::AEffect effect {}; // the record the host sees
    Vst2::AEffect& framework;
    const Vst2::audioMasterCallback host;
    OrvaneK77RAudioProcessor& processor;

    int channelsPerInputBus = 2; // also the output's width: accepted arrangements match
    int inputArrangementType = -1; // none accepted yet
    int outputArrangementType = -1;

    // The framework's block bookkeeping, followed call by call. The framework prepares the
    // processor with the size announced at its resume (which a first block without a resume runs
    // itself), and gives an aliased or missing output scratch room for twice the size announced
    // at the block call that first needs it, kept until the next resume or suspend.
    std::atomic<int> announcedBlockSize { 1024 }; // the size it was last given (its own default until then)
    std::atomic<int> longestFrameworkBlock { 1024 }; // the prepared size, lowered to the size announced at any block since
    std::atomic<bool> resumed { false }; // between a resume and a suspend
    std::atomic<bool> firstBlockPending { true }; // set by construction and by every resume, cleared by a block

    // Room for a slice of silence per input pin, read in place of a null pin.
    std::vector<float> silentInputs;

    JUCE_DECLARE_NON_COPYABLE (Vst2Adapter)
};

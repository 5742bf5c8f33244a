// Loads the built plug-ins as hosts do: the VST 3 bundle through the framework's own VST 3
// hosting, the VST 2 library through its entry point. This program does not link the plug-in's
// code; it only knows the files.

#include <juce_audio_processors/juce_audio_processors.h>

#include "SettingsFileSupport.h"

#include <pluginterfaces/fst/fst.h>

// Keeps these compiler warnings from being reported for the SDK headers included between the two
// macros.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>

namespace
{
// The binary sits three folders below the bundle root, and `findAllTypesForFile` is given the
// bundle path.
juce::File vst3Bundle()
{
    // ORVANE_VST3_BINARY is <bundle>/Contents/x86_64-linux/<name>.so
    return juce::File (ORVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** A message thread and a VST 3 format for the whole program. */
struct Vst3Host : testing::Test
{
    // One GUI initialiser serves every test in the suite; it gives the hosted plug-in a message
    // manager until the last test ends.
    static void SetUpTestSuite()
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    static void TearDownTestSuite()
    {
        initialiser.reset();
    }

    // Returns null when the bundle yields no description, so callers can stop with an assertion. A
    // non-empty creation error is recorded as a failure without stopping the test.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, vst3Bundle().getFullPathName());

        if (descriptions.isEmpty())
            return {};

        // Copied out of the owned array so the identity test can read it after the array is
        // destroyed.
        description = *descriptions[0];
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    juce::PluginDescription description;
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> Vst3Host::initialiser;

// The same sine goes on every channel, at 0.0654 rad per sample (about 500 Hz at 48 kHz). The
// phase is taken from the absolute index start + i, so consecutive blocks join without a jump.
juce::AudioBuffer<float> sine (int channels, int numSamples, float amplitude, int start = 0)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * std::sin (0.0654f * (float) (start + i)));

    return buffer;
}

/** The plug-in's own state as the host stores it: the framework's host wraps the component's
    state (the VST 2 bank around our XML) in base 64 inside its own XML. */
std::string pluginStateText (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    juce::MemoryBlock component;

    // The host's XML holds the component state as base64 text in its `IComponent` child; if either
    // is missing, `component` stays empty.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    // Built with an explicit length, so zero bytes before the settings XML do not cut the string
    // short.
    const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
    // If the tag is absent, `find` returns npos, `min` turns that into `size()`, and `substr`
    // yields an empty string.
    return bytes.substr (std::min (bytes.find ("<TQRK77RSETTINGS"), bytes.size()));
}

/** The user settings file the plug-ins read, in the test's home folder (read when called: the
    test main points the home folder elsewhere). */
juce::File userSettingsFile()
{
    return juce::File ("~/.config/Corvessa/Orvane K77R.settings");
}
} // namespace

TEST_F (Vst3Host, LoadsWithItsIdentityAndParameters)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr) << "no plug-in in " << vst3Bundle().getFullPathName();

    EXPECT_EQ (description.name, "Orvane K77R");
    EXPECT_EQ (description.manufacturerName, "Corvessa");
    EXPECT_EQ (description.version, "1.2.0");
    EXPECT_TRUE (description.category.contains ("Dynamics")) << description.category;
    EXPECT_EQ (instance->getName(), "Orvane K77R");

    const char* names[] = { "Mix", "HPF", "Limit", "Compress", "Meter", "Gain", "Ratio", "Threshold", "Compress Recovery", "Limit Level", "Limit Recovery", "Bypass", "Ext SideChain" };
    const int steps[] = { 0, 0, 3, 3, 3, 11, 5, 16, 5, 17, 4, 2, 2 };
    auto parameters = instance->getParameters();

    // The framework adds its own host bypass and program list after ours.
    ASSERT_GE (parameters.size(), 13);
    // At most two parameters added by the framework on top of the plug-in's 13.
    EXPECT_LE (parameters.size(), 15);

    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), names[i]) << i;

        // Only parameters exposing a parameter ID are checked for it; the others skip this check.
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]))
        {
            // The IDs are the decimal index strings "0" to "12".
            EXPECT_EQ (withId->getParameterID(), juce::String (i)) << "hosts see the parameter IDs in index order";
        }

        // A zero in `steps` marks a parameter whose step count is not checked.
        if (steps[i] > 0)
        {
            EXPECT_EQ (parameters[i]->getNumSteps(), steps[i]) << names[i];
        }
    }

    // Default texts: parameter 3 reads "Fast" and parameter 7 reads "-4dBu"; parameter 9 at its
    // top value reads "12.0dBu".
    EXPECT_EQ (parameters[3]->getCurrentValueAsText(), "Fast");
    EXPECT_EQ (parameters[7]->getCurrentValueAsText(), "-4dBu");
    EXPECT_EQ (parameters[9]->getText (1.0f, 100), "12.0dBu");
    // No latency by default, in contrast with the oversampling test below.
    EXPECT_EQ (instance->getLatencySamples(), 0);
}

TEST_F (Vst3Host, SideChainBusRunsAndALoudSignalIsCompressed)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getBusCount (true), 2);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Audio Input");
    EXPECT_EQ (instance->getBus (true, 1)->getName(), "Side Chain Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Audio Output");

    auto layout = instance->getBusesLayout();
    // Stereo on both input buses gives 2 + 2 = 4 input channels.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (instance->setBusesLayout (layout));
    EXPECT_EQ (instance->getTotalNumInputChannels(), 4);

    // The factory program "Drums Crush" (threshold -2 dBu, 3:1, the limiter Slow at +5.5 dBu),
    // chosen from the host's program list: the host hands it to the plug-in's controller on its
    // event loop, and the plug-in's own state then holds it.
    instance->setCurrentProgram (3);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (instance->getProgramName (instance->getCurrentProgram()), "Drums Crush");

    const auto stateText = pluginStateText (*instance);
    // The attributes are searched for in the plug-in's own saved XML. 0.6 appears at full float
    // precision as 0.60000002384185791016.
    EXPECT_NE (stateText.find (" Limit=\"0.5\""), std::string::npos) << "the program reached the plug-in: " << stateText;
    EXPECT_NE (stateText.find (" CompThreshold=\"0.60000002384185791016\""), std::string::npos) << stateText;

    instance->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    // One second of a quiet tone (-46 dBFS, far below the threshold), then one second of the
    // same tone 40 dB louder (-6 dBFS), main input and side chain alike. A compressor lets the
    // output rise by much less than 40 dB.
    const auto outputLevel = [&] (float amplitude, int firstBlock)
    {
        // `outputLevel` processes 94 blocks of 512 samples, 48128 samples or about one second at
        // 48 kHz. It measures the RMS of both output channels over the last 24 blocks only, after
        // the compressor has had time to settle.
        double squares = 0.0;
        int count = 0;

        for (int block = firstBlock; block < firstBlock + 94; ++block)
        {
            // The block index sets the phase, and the loud call starts at block 94, so the loud
            // tone continues the quiet one seamlessly.
            auto buffer = sine (4, 512, amplitude, block * 512);
            instance->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < 512; ++i)
                {
                    const auto sample = buffer.getSample (c, i);
                    EXPECT_TRUE (std::isfinite (sample));

                    if (block >= firstBlock + 70)
                    {
                        squares += (double) sample * (double) sample;
                        ++count;
                    }
                }
            }
        }

        // count is 24 × 512 × 2 = 24576, never zero.
        return std::sqrt (squares / count);
    };

    const auto quiet = outputLevel (0.005f, 0);

    const auto loud = outputLevel (0.5f, 94);
    // With 40 dB more input, the gain reduction is 40 minus the output rise; for example, loud /
    // quiet = 10 means a 20 dB rise and 20 dB of reduction.
    const auto gainReductionDb = 40.0 - 20.0 * std::log10 (loud / quiet);

    EXPECT_GT (quiet, 0.0);
    EXPECT_GT (gainReductionDb, 10.0) << "the output rose by " << 20.0 * std::log10 (loud / quiet) << " dB for 40 dB more input";
    EXPECT_LT (gainReductionDb, 40.0);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    instance->releaseResources();
}

TEST_F (Vst3Host, StateRoundTripsThroughTheHost)
{
    auto first = load();
    ASSERT_NE (first, nullptr);

    auto parameters = first->getParameters();
    parameters[0]->setValueNotifyingHost (0.25f);
    parameters[6]->setValueNotifyingHost (1.0f);
    parameters[7]->setValueNotifyingHost (0.0f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // A separately loaded instance, so the restored values can only come through the state blob.
    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    auto restored = second->getParameters();
    // Parameter 0 at 0.25 reads "25%", parameter 6 at its top reads "6:1", and parameter 7 at its
    // bottom reads "-20dBu".
    EXPECT_EQ (restored[0]->getCurrentValueAsText(), "25%");
    EXPECT_EQ (restored[6]->getCurrentValueAsText(), "6:1");
    EXPECT_EQ (restored[7]->getCurrentValueAsText(), "-20dBu");
}

TEST_F (Vst3Host, ReportsTheOversamplingLatency)
{
    // Written before loading, so the instance created afterwards can read the oversampling
    // setting.
    SettingsFileSupport::write (userSettingsFile(), { { "Oversampling", "4" } });
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    // With oversampling set to 4 at 48 kHz, 52 samples of latency are reported to the host.
    EXPECT_EQ (instance->getLatencySamples(), 52);

    // Removed so later tests load without the oversampling setting.
    userSettingsFile().deleteFile();
}

TEST (Vst3Identity, ClassIdsAndProcessorInterfaceFollowTheVst2Identity)
{
    auto* library = dlopen (ORVANE_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    using InitModule = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*) ();

    // Called only when the library exports `ModuleEntry`.
    if (auto init = reinterpret_cast<InitModule> (dlsym (library, "ModuleEntry")))
        init();

    auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    // "VST" or "VSE", the plug-in code 'Ok7r', then "Orvane K7" with capitals lowered.
    const juce::uint8 component[16] = { 0x56, 0x53, 0x54, 0x4f, 0x6b, 0x37, 0x72, 0x6f, 0x72, 0x76, 0x61, 0x6e, 0x65, 0x20, 0x6b, 0x37 };
    juce::uint8 controller[16];
    std::memcpy (controller, component, 16);
    // Changes the third byte only, so the controller's class ID differs from the component's in
    // that single byte.
    controller[2] = 0x45;

    // Exactly two classes, the audio component and its edit controller.
    ASSERT_EQ (factory->countClasses(), 2);
    Steinberg::PClassInfo info[2];

    for (int i = 0; i < 2; ++i)
        ASSERT_EQ (factory->getClassInfo (i, &info[i]), Steinberg::kResultOk);

    EXPECT_STREQ (info[0].category, "Audio Module Class");
    EXPECT_STREQ (info[0].name, "Orvane K77R");
    EXPECT_EQ (std::memcmp (info[0].cid, component, 16), 0) << "audio component class ID";
    EXPECT_STREQ (info[1].category, "Component Controller Class");
    EXPECT_EQ (std::memcmp (info[1].cid, controller, 16), 0) << "edit controller class ID";

    // The private interface through which the controller finds the processor:
    // 01 01 AB AB AB CD EF 01, the manufacturer code 'Qjvk', the plug-in code 'Ok7r'.
    const Steinberg::TUID processorInterface = { 0x01, 0x01, (char) 0xab, (char) 0xab, (char) 0xab, (char) 0xcd, (char) 0xef, 0x01, 0x51, 0x6a, 0x76, 0x6b, 0x4f, 0x6b, 0x37, 0x72 };
    Steinberg::FUnknown* object = nullptr;
    // Creates the audio component through the factory, asking for its base interface.
    ASSERT_EQ (factory->createInstance (info[0].cid, Steinberg::FUnknown::iid, (void**) &object), Steinberg::kResultOk);
    ASSERT_NE (object, nullptr);

    void* processor = nullptr;
    // Success shows the component answers the private interface ID built above.
    EXPECT_EQ (object->queryInterface (processorInterface, &processor), Steinberg::kResultOk);

    // `queryInterface` adds a reference on success, so it is released here before the object and
    // the factory.
    if (processor != nullptr)
        static_cast<Steinberg::FUnknown*> (processor)->release();

    object->release();
    factory->release();
}

//==============================================================================
namespace
{
// Answers only the version query, with 2400, and returns 0 for every other host opcode.
t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

using EntryPoint = AEffect* (*) (AEffectDispatcherProc);
} // namespace

TEST (Vst2Host, LoadsWithItsIdentityPinsAndParameters)
{
    auto* library = dlopen (ORVANE_VST2_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    auto* effect = entry (hostCallback);
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (effect->magic, 0x56737450) << "'VstP'";
    // The four characters are packed big-endian into one int, with the first character in the top
    // byte.
    EXPECT_EQ (effect->uniqueID, (int) (('O' << 24) | ('k' << 16) | ('7' << 8) | 'r'));
    EXPECT_EQ (effect->version, 120);
    EXPECT_EQ (effect->numParams, 13);
    EXPECT_EQ (effect->numPrograms, 13);
    // Two stereo buses, main input plus side chain, give 4 input pins.
    EXPECT_EQ (effect->numInputs, 4) << "main and side-chain pins";
    EXPECT_EQ (effect->numOutputs, 2);

    // The effect is opened before any name or display query.
    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);

    // Zeroed, then reused for each string query.
    char text[256] = {};
    effect->dispatcher (effect, effGetEffectName, 0, 0, text, 0.0f);
    EXPECT_STREQ (text, "Orvane K77R");

    effect->dispatcher (effect, effGetVendorString, 0, 0, text, 0.0f);
    EXPECT_STREQ (text, "Corvessa");

    effect->dispatcher (effect, effGetParamName, 12, 0, text, 0.0f);
    // Only the prefix is checked, so a shortened parameter name still passes.
    EXPECT_TRUE (juce::String (text).startsWith ("Ext Sid")) << text;

    effect->dispatcher (effect, effGetParamDisplay, 12, 0, text, 0.0f);
    EXPECT_STREQ (text, "Off") << "the side-chain switch starts off under VST 2";

    // Sample rate and block size are set before processing is switched on.
    effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher (effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);

    std::vector<std::vector<float>> ins (4, std::vector<float> (256)), outs (2, std::vector<float> (256));
    float* inPointers[4];
    float* outPointers[2];

    for (int c = 0; c < 4; ++c)
    {
        // The same 0.5-amplitude sine feeds all four pins, side chain included.
        for (int i = 0; i < 256; ++i)
            ins[(size_t) c][(size_t) i] = 0.5f * std::sin (0.05f * (float) i);

        inPointers[c] = ins[(size_t) c].data();
    }

    for (int c = 0; c < 2; ++c)
        outPointers[c] = outs[(size_t) c].data();

    // Overwrites `outs` with 256 processed samples per output channel.
    effect->processReplacing (effect, inPointers, outPointers, 256);

    float peak = 0.0f;

    for (const auto& channel : outs)
        for (const auto s : channel)
        {
            ASSERT_TRUE (std::isfinite (s));
            peak = std::max (peak, std::abs (s));
        }

    // A peak above 0.1 shows that the signal reaches the outputs.
    EXPECT_GT (peak, 0.1f);

    // Processing is switched off before the effect is closed.
    effect->dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
}

// The built VST 3 plug-in as a host sees it through the SDK's interfaces alone: the factory and
// its class information, the buses and their arrangements, parameter changes inside the block
// call, the host's bypass, the latency, the state and the side chain, and the calls a careless or
// hostile host gets wrong: malformed blocks, huge maxima, blocks while inactive or of another
// sample size, and forged messages between the edit controller and the component.

#include "HeapBytesInUse.h"
#include "Vst3RawHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

using namespace Vst3RawHost;

namespace
{
// Parameter IDs as the component's queues take them. StateRoundTripsIntoANewInstance sends IDs 0
// to 12, so the host's bypass, 13, lies just past the range it sets.
constexpr Vst::ParamID mixId = 0;
constexpr Vst::ParamID thresholdId = 7;
constexpr Vst::ParamID hostBypassId = 13;

// Speaker arrangements are bit masks with one bit per speaker: mono has one channel, stereo two,
// and 5.1 six. The 5.1 mask serves as the bus too wide to accept.
constexpr auto mono = Vst::SpeakerArr::kMono;
constexpr auto stereo = Vst::SpeakerArr::kStereo;
constexpr auto surround = Vst::SpeakerArr::k51;

/** The plug-in's module, loaded once for the program. */
Module& module()
{
    // A function-local static is built on the first call and never again. If dlopen fails, the
    // factory stays null and the Module's error holds the loader's message, which
    // FactoryAndClassInformation prints. At program exit, the Module's destructor releases its
    // factory reference and leaves the library loaded.
    static Module loaded (ORVANE_VST3_BINARY);
    return loaded;
}

std::unique_ptr<Component> makeComponent()
{
    // This dereferences the module's factory without a check, so it relies on the module having
    // loaded. The checks are EXPECTs because a gtest ASSERT can only return from a void function;
    // a failing component is still returned, and the caller carries on with it.
    auto component = std::make_unique<Component> (*module().factory.get(), componentClass);
    EXPECT_TRUE (component->component) << "the factory creates the audio component";
    EXPECT_TRUE (component->processor) << "the component is an audio processor";
    EXPECT_TRUE (component->initialised);
    return component;
}

// Each UTF-16 unit is narrowed to char by truncation, so only ASCII text comes out intact. The
// loop stops at the first zero, so the text must be zero-terminated.
std::string ascii (const Vst::TChar* text)
{
    std::string result;

    for (; *text != 0; ++text)
        result += (char) *text;

    return result;
}

/** Fills every channel of a bus with a sine continuing from a sample position. */
void fillSine (Block& block, int bus, float amplitude, double frequency, int64 start)
{
    // The phase comes from the absolute sample index, start + i, at a fixed 48000 Hz. Blocks
    // filled with consecutive starts therefore continue one sine: for a block starting at 512, its
    // sample 0 is sin(2π·f·512/48000). A bus of channels fills each one identically.
    for (auto& channel : block.inputs[(size_t) bus])
        for (int i = 0; i < block.samples; ++i)
            channel[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * frequency * (double) (start + i) / 48000.0);
}

// This is the root mean square over the whole vector. A sine of amplitude 0.3 gives about 0.212,
// which is why 0.01 serves as the threshold for a processed signal throughout. An empty vector
// gives 0/0.
double rms (const std::vector<float>& samples)
{
    double sum = 0.0;

    for (auto s : samples)
        sum += (double) s * s;

    return std::sqrt (sum / (double) samples.size());
}

/** Runs blocks of a quiet sine on the main input and a key on the side-chain channels chosen
    (empty: all of them), and returns the level of the first output over the last block. */
double outputLevel (Component& component, std::vector<int> inputChannels, int outputChannels, float keyLevel, std::vector<int> keyChannels = {})
{
    // 40 blocks of 512 samples make 20480 samples, about 0.43 s at 48 kHz, so the compressor's
    // gain has time to settle. Only the last block's first output channel is measured. The Block
    // is reused, so each block's output overwrites the one before.
    Block block (inputChannels, outputChannels, 512);

    for (int b = 0; b < 40; ++b)
    {
        fillSine (block, 0, 0.05f, 1000.0, b * 512);

        // A second input bus exists only when more than one channel count is given, and only then
        // is a key written.
        if (inputChannels.size() > 1)
        {
            fillSine (block, 1, keyLevel, 200.0, b * 512);

            // Channels not listed are cleared after the fill. A list such as { 5 } on a
            // two-channel side chain names no channel that exists, so both channels are cleared
            // and the key is silent.
            if (! keyChannels.empty())
                for (size_t c = 0; c < block.inputs[1].size(); ++c)
                    if (std::find (keyChannels.begin(), keyChannels.end(), (int) c) == keyChannels.end())
                        std::fill (block.inputs[1][c].begin(), block.inputs[1][c].end(), 0.0f);
        }

        // An EXPECT is used because the function returns a value, where an ASSERT cannot return.
        EXPECT_EQ (block.process (*component.processor), kResultTrue);
    }

    return rms (block.out (0));
}

// 20·log10 of an amplitude ratio. A ratio of 0.5 gives about −6.02 dB, and the tests' −3 dB bound
// means a level below about 0.708 of the reference.
double decibels (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace

//==============================================================================
TEST (Vst3RawHost, FactoryAndClassInformation)
{
    // The loader's dlerror text is streamed so that a failed load says why.
    ASSERT_TRUE (module().factory) << module().error;
    auto& factory = *module().factory.get();

    PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory.getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Corvessa");
    EXPECT_STREQ (factoryInfo.url, "https://www.orvane-plugins.example/");
    EXPECT_STREQ (factoryInfo.email, "support@orvane-plugins.example");
    // The flags are compared as a raw number against the factory-info flag bit for Unicode
    // strings.
    EXPECT_EQ (factoryInfo.flags, 16) << "Unicode";

    // Each query returns its own reference, and the Ref releases it at the end of the test.
    auto factory2 = Ref<IPluginFactory2> (query<IPluginFactory2> (&factory, IPluginFactory2_iid));
    auto factory3 = Ref<IPluginFactory3> (query<IPluginFactory3> (&factory, IPluginFactory3_iid));
    ASSERT_TRUE (factory2);
    ASSERT_TRUE (factory3);
    ASSERT_EQ (factory.countClasses(), 2);

    struct Expected
    {
        const char* category;
        const TUID& cid;
    };
    // Class index 0 must be the audio component and index 1 the edit controller; the loop below
    // depends on this order.
    const Expected expected[] = { { "Audio Module Class", componentClass }, { "Component Controller Class", controllerClass } };

    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_TRUE (sameId (info.cid, expected[i].cid)) << "class ID of class " << i;
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        // Both the symbolic constant and its raw value are checked, so the cardinality is pinned
        // to the exact number a host reads.
        EXPECT_EQ (info.cardinality, 0x7fffffff);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.name, "Orvane K77R");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, "Fx|Dynamics");
        EXPECT_STREQ (info.vendor, "Corvessa");
        EXPECT_STREQ (info.version, "1.2.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.6.0");

        // The Unicode record holds UTF-16 strings, which ascii narrows for comparison.
        PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        EXPECT_EQ (ascii (wide.name), "Orvane K77R");
        EXPECT_EQ (ascii (wide.sdkVersion), "VST 3.6.0");
        EXPECT_EQ (ascii (wide.version), "1.2.0");
    }

    // Both classes create their objects.
    void* controller = nullptr;
    // createInstance hands the caller one reference, which is released straight away; only the
    // creation itself is under test here.
    ASSERT_EQ (factory.createInstance (reinterpret_cast<FIDString> (controllerClass), reinterpret_cast<FIDString> (Vst::IEditController_iid), &controller), kResultOk);
    static_cast<Vst::IEditController*> (controller)->release();

    // The component comes from makeComponent so that it is also initialised before the unit-info
    // query.
    auto component = makeComponent();
    auto units = Ref<Vst::IUnitInfo> (query<Vst::IUnitInfo> (component->component.get(), Vst::IUnitInfo_iid));
    EXPECT_TRUE (units) << "the component keeps the framework's interfaces";

    // Asked from any of its interfaces, the component is the same object.
    auto fromProcessor = Ref<Vst::IComponent> (query<Vst::IComponent> (component->processor.get(), Vst::IComponent_iid));
    // Both pointers are read from Refs that hold their own references, so the comparison does not
    // extend either object's life.
    EXPECT_EQ (fromProcessor.get(), component->component.get());
}

TEST (Vst3RawHost, ClassInformationOutsideTheClassesIsRefusedByEveryCall)
{
    // A scanner that counts up until a call fails, and hosts that pass any number at all.
    auto& factory = *module().factory.get();
    // IPluginFactory3 also answers the older getClassInfo and getClassInfo2 calls, so one
    // interface reaches all three calls.
    auto factory3 = Ref<IPluginFactory3> (query<IPluginFactory3> (&factory, IPluginFactory3_iid));
    ASSERT_TRUE (factory3);
    const auto classes = factory.countClasses();
    ASSERT_EQ (classes, 2);

    // Each call with its record filled with a pattern: a refused call leaves it as it was, so the
    // framework, which clears the record before it looks at the index, never saw the call.
    struct Call
    {
        const char* name;
        // Each call takes its record as a byte vector, so any byte the plug-in writes can be found
        // afterwards.
        std::function<tresult (int32, std::vector<unsigned char>&)> ask;
    };
    const Call calls[] = {
        { "getClassInfo", [&] (int32 index, std::vector<unsigned char>& record)
          {
              // The record shrinks from the size of PClassInfoW to the size of this call's struct,
              // and the bytes it keeps retain the pattern. The check below counts against the size
              // after the resize, so it covers exactly the struct this call is given.
              record.resize (sizeof (PClassInfo));
              return factory3->getClassInfo (index, reinterpret_cast<PClassInfo*> (record.data()));
          } },
        { "getClassInfo2", [&] (int32 index, std::vector<unsigned char>& record)
          {
              record.resize (sizeof (PClassInfo2));
              return factory3->getClassInfo2 (index, reinterpret_cast<PClassInfo2*> (record.data()));
          } },
        { "getClassInfoUnicode", [&] (int32 index, std::vector<unsigned char>& record)
          {
              record.resize (sizeof (PClassInfoW));
              return factory3->getClassInfoUnicode (index, reinterpret_cast<PClassInfoW*> (record.data()));
          } },
    };
    // The indices run from the first one past the last class (2) to far beyond it, and down
    // through −1 to the lowest int32.
    const int32 outside[] = { classes, classes + 1, 16, 4096, 0x10000, std::numeric_limits<int32>::max(), -1, -2, -4096, std::numeric_limits<int32>::min() };

    for (const auto& call : calls)
    {
        for (auto index : outside)
        {
            // The record is filled with 0xa5, a byte pattern that a cleared or written record
            // would not keep.
            std::vector<unsigned char> record (sizeof (PClassInfoW), 0xa5);
            EXPECT_EQ (call.ask (index, record), kInvalidArgument) << call.name << " (" << index << ")";
            EXPECT_EQ (std::count (record.begin(), record.end(), 0xa5), (std::ptrdiff_t) record.size())
                << call.name << " (" << index << ") wrote into the record";
        }

        // The classes themselves still answer.
        for (int32 index = 0; index < classes; ++index)
        {
            // An empty vector is enough for the valid indices: the lambda's resize fills it with
            // zeros at the struct's size.
            std::vector<unsigned char> record;
            EXPECT_EQ (call.ask (index, record), kResultOk) << call.name << " (" << index << ")";
        }
    }
}

TEST (Vst3RawHost, OneFactoryPerProcessWithAReferencePerCall)
{
    // The exported function is called again directly, bypassing the Module's stored reference. The
    // factory the Module holds has one reference from loading; this call adds a second, and the
    // release below returns the count to one.
    auto* again = module().callGetPluginFactory();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again, module().factory.get());
    // release returns the references that remain. At least one, the Module's, must still hold the
    // factory, or later tests would use a freed object.
    EXPECT_GE (again->release(), 1u) << "the first reference keeps the factory";
}

TEST (Vst3RawHost, TwoStereoInputBusesAndAStereoOutputBusWithoutEvents)
{
    auto component = makeComponent();
    auto& c = *component->component.get();

    ASSERT_EQ (c.getBusCount (Vst::kAudio, Vst::kInput), 2);
    ASSERT_EQ (c.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    // No event buses exist in either direction, so the plug-in takes no MIDI and sends none.
    EXPECT_EQ (c.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (c.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    struct Expected
    {
        Vst::BusDirection direction;
        int32 index;
        const char* name;
        Vst::BusType type;
        bool defaultActive;
    };
    // The side chain is not active by default: a host that activates default buses without
    // routing anything to them must not key the compressor from silence.
    const Expected buses[] = {
        { Vst::kInput, 0, "Audio Input", Vst::kMain, true },
        { Vst::kInput, 1, "Side Chain Input", Vst::kAux, false },
        { Vst::kOutput, 0, "Audio Output", Vst::kMain, true },
    };

    for (const auto& bus : buses)
    {
        Vst::BusInfo info {};
        ASSERT_EQ (c.getBusInfo (Vst::kAudio, bus.direction, bus.index, info), kResultTrue);
        EXPECT_EQ (ascii (info.name), bus.name);
        EXPECT_EQ (info.busType, bus.type) << bus.name;
        EXPECT_EQ (info.channelCount, 2) << bus.name;
        // Only the default-active bit of the flags is compared, so other flag bits do not affect
        // the result.
        EXPECT_EQ ((info.flags & Vst::BusInfo::kDefaultActive) != 0, bus.defaultActive) << bus.name;

        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ (component->processor->getBusArrangement (bus.direction, bus.index, arrangement), kResultTrue);
        EXPECT_EQ (arrangement, stereo) << bus.name;
    }

    // Index 2 is one past the two input buses, and output index 1 is one past the single output
    // bus.
    Vst::BusInfo none {};
    EXPECT_NE (c.getBusInfo (Vst::kAudio, Vst::kInput, 2, none), kResultTrue);
    Vst::SpeakerArrangement arrangement = 0;
    EXPECT_NE (component->processor->getBusArrangement (Vst::kOutput, 1, arrangement), kResultTrue);
    EXPECT_NE (c.activateBus (Vst::kAudio, Vst::kInput, 2, true), kResultTrue) << "no bus there";
    EXPECT_NE (c.activateBus (Vst::kEvent, Vst::kInput, 0, true), kResultTrue) << "no MIDI";
}

TEST (Vst3RawHost, BusArrangementsOfOneOrTwoSpeakersInAnyCombinationAreAccepted)
{
    struct Case
    {
        Vst::SpeakerArrangement in, side, out;
    };
    // Mono and stereo combinations on the main input, the side chain and the output, each run on a
    // fresh component.
    const Case cases[] = {
        { stereo, stereo, stereo },
        { mono, mono, mono },
        { mono, stereo, mono },
        { stereo, mono, stereo },
        { mono, mono, stereo },
        { stereo, stereo, mono },
        { mono, stereo, stereo },
    };

    for (const auto& c : cases)
    {
        // A new component per case keeps one case's arrangement from carrying into the next.
        auto component = makeComponent();
        std::vector<Vst::SpeakerArrangement> inputs { c.in, c.side };
        auto output = c.out;
        // The arrangements are printed in hex because they are speaker bit masks.
        const auto context = ::testing::Message() << std::hex << c.in << " / " << c.side << " / " << c.out;
        ASSERT_EQ (component->processor->setBusArrangements (inputs.data(), 2, &output, 1), kResultTrue) << context;

        // Each tuple names a bus by direction and index, together with the arrangement it must now
        // report.
        for (auto [direction, index, expected] : { std::tuple (Vst::kInput, 0, c.in), std::tuple (Vst::kInput, 1, c.side), std::tuple (Vst::kOutput, 0, c.out) })
        {
            Vst::SpeakerArrangement arrangement = 0;
            ASSERT_EQ (component->processor->getBusArrangement (direction, index, arrangement), kResultTrue);
            EXPECT_EQ (arrangement, expected) << context;
        }

        // Blocks in that arrangement, with the side chain active: the main input is processed,
        // an output beyond the main input's channels is silent.
        ASSERT_TRUE (component->start (inputs, output, true)) << context;
        // getChannelCount counts the speaker bits, so mono gives 1 and stereo gives 2.
        const auto mainChannels = Vst::SpeakerArr::getChannelCount (c.in);
        const auto outputChannels = Vst::SpeakerArr::getChannelCount (c.out);
        Block block ({ mainChannels, Vst::SpeakerArr::getChannelCount (c.side) }, outputChannels, 512);

        // Four blocks make 2048 samples, with the main and side-chain sines continuing across
        // them.
        for (int b = 0; b < 4; ++b)
        {
            fillSine (block, 0, 0.3f, 1000.0, b * 512);
            fillSine (block, 1, 0.3f, 200.0, b * 512);
            ASSERT_EQ (block.process (*component->processor), kResultTrue) << context;
        }

        EXPECT_GT (rms (block.out (0)), 0.01) << context;

        // Every sample of every output channel must be finite, including a channel the plug-in
        // clears.
        for (int ch = 0; ch < outputChannels; ++ch)
            for (auto s : block.out (ch))
            {
                ASSERT_TRUE (std::isfinite (s)) << context;
            }

        // With a mono main input and a stereo output, channel 1 has no source and must be exactly
        // zero, not merely quiet.
        if (outputChannels > mainChannels)
        {
            EXPECT_EQ (rms (block.out (1)), 0.0) << context << ": the output beyond the main input is cleared";
        }
    }
}

TEST (Vst3RawHost, MoreThanTwoSpeakersOnABusAreRefused)
{
    // The buses are visited inputs first, in order: the wide bus refuses the call, the buses
    // before it take their new arrangements, the others (the outputs too) keep theirs.
    struct Case
    {
        Vst::SpeakerArrangement in, side, out;
        Vst::SpeakerArrangement expectedIn, expectedSide, expectedOut;
    };
    // Traced for the first case: input 0 takes mono; the 5.1 side chain refuses the call and keeps
    // stereo; the output is never reached and stays stereo. In the last case both inputs take mono
    // before the 5.1 output refuses.
    const Case cases[] = {
        { mono, surround, mono, mono, stereo, stereo }, // 5.1 side chain: the output stays stereo
        { mono, Vst::SpeakerArr::k30Cine, mono, mono, stereo, stereo },
        { surround, mono, mono, stereo, stereo, stereo },
        { mono, mono, surround, mono, mono, stereo },
    };

    for (const auto& c : cases)
    {
        auto component = makeComponent();
        std::vector<Vst::SpeakerArrangement> inputs { c.in, c.side };
        auto output = c.out;
        const auto context = ::testing::Message() << std::hex << c.in << " / " << c.side << " / " << c.out;
        // A single bus that is too wide fails the whole call with kResultFalse, even though the
        // buses before it did change.
        EXPECT_EQ (component->processor->setBusArrangements (inputs.data(), 2, &output, 1), kResultFalse) << context;

        for (auto [direction, index, expected] : { std::tuple (Vst::kInput, 0, c.expectedIn), std::tuple (Vst::kInput, 1, c.expectedSide), std::tuple (Vst::kOutput, 0, c.expectedOut) })
        {
            Vst::SpeakerArrangement arrangement = 0;
            ASSERT_EQ (component->processor->getBusArrangement (direction, index, arrangement), kResultTrue);
            EXPECT_EQ (arrangement, expected) << context << ": bus " << index << (direction == Vst::kInput ? " in" : " out");
        }

        // The buses as they stand then still process.
        ASSERT_TRUE (component->start ({ c.expectedIn, c.expectedSide }, c.expectedOut, true)) << context;
        // The Block is sized from the arrangements that stand after the refusal, not from those
        // that were asked for.
        Block block ({ Vst::SpeakerArr::getChannelCount (c.expectedIn), Vst::SpeakerArr::getChannelCount (c.expectedSide) },
                     Vst::SpeakerArr::getChannelCount (c.expectedOut),
                     512);
        fillSine (block, 0, 0.3f, 1000.0, 0);
        EXPECT_EQ (block.process (*component->processor), kResultTrue) << context;
        EXPECT_GT (rms (block.out (0)), 0.01) << context;
    }

    {
        auto component = makeComponent();
        std::vector<Vst::SpeakerArrangement> inputs { surround, stereo };
        auto output = stereo;
        // A null array with a non-zero count must be refused.
        EXPECT_EQ (component->processor->setBusArrangements (nullptr, 2, &output, 1), kResultFalse) << "no input array";
        EXPECT_EQ (component->processor->setBusArrangements (inputs.data(), 2, nullptr, 1), kResultFalse) << "no output array";
    }

    {
        // Arrangements for buses the plug-in does not have are left aside.
        auto component = makeComponent();
        // A third input and a second output are given, more than the plug-in has. The call still
        // succeeds, and the buses that do exist take the first arrangements: side chain mono,
        // output mono.
        std::vector<Vst::SpeakerArrangement> inputs { mono, mono, stereo };
        std::vector<Vst::SpeakerArrangement> outputs { mono, stereo };
        EXPECT_EQ (component->processor->setBusArrangements (inputs.data(), 3, outputs.data(), 2), kResultTrue);
        Vst::SpeakerArrangement sideChain = 0, output = 0;
        ASSERT_EQ (component->processor->getBusArrangement (Vst::kInput, 1, sideChain), kResultTrue);
        ASSERT_EQ (component->processor->getBusArrangement (Vst::kOutput, 0, output), kResultTrue);
        EXPECT_EQ (sideChain, mono);
        EXPECT_EQ (output, mono);
    }

    auto component = makeComponent();
    std::vector<Vst::SpeakerArrangement> inputs { stereo, stereo };
    auto output = surround;
    // A 5.1 output on an otherwise valid call is refused.
    EXPECT_EQ (component->processor->setBusArrangements (inputs.data(), 2, &output, 1), kResultFalse) << "5.1 output";
}

TEST (Vst3RawHost, SideChainKeysTheCompressorOnlyWhileItsBusIsActive)
{
    // Each level is measured on a new component, so no compressor gain from an earlier measurement
    // carries over.
    const auto levelWith = [] (bool active, float key)
    {
        auto component = makeComponent();
        EXPECT_TRUE (component->start ({ stereo, stereo }, stereo, active));
        return outputLevel (*component, { 2, 2 }, 2, key);
    };

    // The baseline has an inactive side chain and a silent key.
    const auto unkeyed = levelWith (false, 0.0f);
    // Within 0.2 dB, a loud key on an inactive bus must change nothing.
    EXPECT_NEAR (decibels (levelWith (false, 0.9f) / unkeyed), 0.0, 0.2) << "an inactive side chain is not read";
    EXPECT_LT (decibels (levelWith (true, 0.9f) / unkeyed), -3.0) << "a loud key compresses the quiet main input";

    // Activation follows the host's bus switch, from the next block on.
    auto component = makeComponent();
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, false));
    const auto before = outputLevel (*component, { 2, 2 }, 2, 0.9f);
    // The bus is switched the way a host does outside processing: processing off, deactivate,
    // switch the bus, activate, processing on. Arrangements and the set-up stay as start left
    // them.
    component->processor->setProcessing (false);
    component->component->setActive (false);
    component->component->activateBus (Vst::kAudio, Vst::kInput, 1, true);
    component->component->setActive (true);
    component->processor->setProcessing (true);
    // The comparison is against this same instance's level before the switch, so only the bus
    // switch differs.
    EXPECT_LT (decibels (outputLevel (*component, { 2, 2 }, 2, 0.9f) / before), -3.0);
}

TEST (Vst3RawHost, ASideChainActivatedWhileProcessingIsReadWithoutAPreparation)
{
    // Some hosts switch buses while the component is active: the flag alone changes.
    auto component = makeComponent();
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, false));
    const auto before = outputLevel (*component, { 2, 2 }, 2, 0.9f);
    // The switch happens between blocks, with no deactivation and no new set-up around it.
    ASSERT_EQ (component->component->activateBus (Vst::kAudio, Vst::kInput, 1, true), kResultTrue);
    const auto keyed = outputLevel (*component, { 2, 2 }, 2, 0.9f);
    EXPECT_LT (decibels (keyed / before), -3.0);

    // Switched off again, the key no longer reaches the detector: the gain recovers.
    ASSERT_EQ (component->component->activateBus (Vst::kAudio, Vst::kInput, 1, false), kResultTrue);
    // This is at least 1 dB above the keyed level; the gain need not return fully in 40 blocks.
    EXPECT_GT (decibels (outputLevel (*component, { 2, 2 }, 2, 0.9f) / keyed), 1.0);
}

TEST (Vst3RawHost, MonoMainInputTakesTheFirstSideChainChannelOnly)
{
    const auto levelWithKeyOn = [] (std::vector<int> keyChannels)
    {
        auto component = makeComponent();
        // Mono main input, stereo side chain and mono output, with the side chain active.
        EXPECT_TRUE (component->start ({ mono, stereo }, mono, true));
        return outputLevel (*component, { 1, 2 }, 1, 0.9f, keyChannels);
    };

    // Index 5 names no channel of the two, so both side-chain channels are cleared.
    const auto unkeyed = levelWithKeyOn ({ 5 }); // a key on no channel at all
    // A key on channel 0 alone must compress.
    EXPECT_LT (decibels (levelWithKeyOn ({ 0 }) / unkeyed), -3.0);
    // A key on channel 1 alone must leave the level as unkeyed.
    EXPECT_NEAR (decibels (levelWithKeyOn ({ 1 }) / unkeyed), 0.0, 0.2);
}

TEST (Vst3RawHost, MonoSideChainKeysAStereoMainInput)
{
    const auto levelWith = [] (float key)
    {
        auto component = makeComponent();
        EXPECT_TRUE (component->start ({ stereo, mono }, stereo, true));
        // The key level is the only thing that differs between the two runs.
        return outputLevel (*component, { 2, 1 }, 2, key);
    };

    EXPECT_LT (decibels (levelWith (0.9f) / levelWith (0.0f)), -3.0);
}

TEST (Vst3RawHost, OnlyTheLastPointOfAParameterQueueIsAppliedBeforeTheBlock)
{
    auto component = makeComponent();
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, false));

    Block block ({ 2, 2 }, 2, 512);
    auto* changes = new ParameterChanges();
    // The points lie at offsets 0, 100 and 300. Only the last one, 0.35, must be in effect, which
    // the state text shows after the block.
    changes->add (mixId, { { 0, 0.2 }, { 100, 0.9 }, { 300, 0.35 } });
    changes->add (thresholdId, { { 511, 0.4 } }); // a step of the stepped threshold
    ASSERT_EQ (block.process (*component->processor, changes), kResultTrue);
    // The ParameterChanges destructor releases its queues, so one release frees both.
    changes->release();

    // The values are read back from the saved XML's attributes rather than through a parameter
    // call.
    const auto text = stateText (component->saveState());
    EXPECT_NEAR (std::atof (attribute (text, "Mix").c_str()), 0.35, 1e-6) << text;
    EXPECT_NEAR (std::atof (attribute (text, "CompThreshold").c_str()), 0.4, 1e-6) << text;

    // The host's bypass: a queue ending on 1 bypasses the whole block, its first sample too; one
    // ending on 0 leaves it processed.
    for (const auto& [points, bypassed] : { std::pair (std::vector<std::pair<int32, double>> { { 0, 0.0 }, { 256, 1.0 } }, true),
                                            std::pair (std::vector<std::pair<int32, double>> { { 0, 1.0 }, { 256, 0.0 } }, false) })
    {
        // A fresh ParameterChanges per run. The block's input is refilled, so the comparison is
        // against this run's sine.
        auto* bypass = new ParameterChanges();
        bypass->add (hostBypassId, points);
        fillSine (block, 0, 0.3f, 1000.0, 0);
        ASSERT_EQ (block.process (*component->processor, bypass), kResultTrue);
        bypass->release();

        // Exact equality of both channels with the input means bit-for-bit passing. A processed
        // block differs from its input, so the equality must be false when the bypass ends on 0.
        EXPECT_EQ (block.out (0) == block.in (0, 0) && block.out (1) == block.in (0, 1), bypassed);
    }
}

TEST (Vst3RawHost, HostBypassPassesTheAudioUntouchedAndIsSaved)
{
    auto component = makeComponent();
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, true));

    Block block ({ 2, 2 }, 2, 512);
    auto* bypass = new ParameterChanges();
    // The bypass is sent with the first block only; the blocks after it get no changes and must
    // stay bypassed.
    bypass->add (hostBypassId, { { 0, 1.0 } });

    for (int b = 0; b < 8; ++b)
    {
        fillSine (block, 0, 0.5f, 1000.0, b * 512);
        // A loud 200 Hz key is active on the side chain, which would compress a processed block,
        // and the output must still equal the input.
        fillSine (block, 1, 0.9f, 200.0, b * 512);
        ASSERT_EQ (block.process (*component->processor, b == 0 ? bypass : nullptr), kResultTrue);
        ASSERT_EQ (block.out (0), block.in (0, 0)) << "block " << b;
        ASSERT_EQ (block.out (1), block.in (0, 1)) << "block " << b;
    }

    bypass->release();

    // The state's VST 2 header carries the bypass; a new instance restores it.
    const auto state = component->saveState();
    ASSERT_GE (state.size(), 16u);
    // Offset 12 is the bypass word of the 16-byte header, stored big-endian; 1 means bypassed.
    EXPECT_EQ (bigEndianAt (state, 12), 1u);

    auto restored = makeComponent();
    // The state is loaded before start, so the new instance is bypassed from its first block with
    // no parameter change.
    ASSERT_EQ (restored->loadState (state), kResultTrue);
    ASSERT_TRUE (restored->start ({ stereo, stereo }, stereo, true));
    // The Block is reused from above, with its main input refilled from position 0.
    fillSine (block, 0, 0.5f, 1000.0, 0);
    ASSERT_EQ (block.process (*restored->processor), kResultTrue);
    EXPECT_EQ (block.out (0), block.in (0, 0));
}

TEST (Vst3RawHost, BypassedAudioKeepsTheLatencyReported)
{
    // With oversampling the plug-in reports 52 samples and the host delays every other track by
    // them: under the host's bypass parameter and under the plug-in's own Bypass the audio comes
    // out that late too, bit for bit, over blocks of any length.
    for (const auto factor : { "2", "16" })
    {
        for (const auto hostBypass : { true, false })
        {
            SCOPED_TRACE (std::string (hostBypass ? "the host's bypass" : "the plug-in's Bypass") + " at factor " + factor);
            auto component = makeComponent();
            const auto state = component->saveState();
            // Oversampling is changed in the saved XML, and withStateText rewrites every size
            // field around the new text.
            auto text = withAttribute (stateText (state), "Oversampling", factor);

            // In the state, which the activation's preparation finds: fully bypassed at once.
            if (! hostBypass)
                text = withAttribute (text, "Bypass", "1");

            // The edited state is loaded before start, so the activation's preparation sees the
            // factor and any Bypass.
            ASSERT_EQ (component->loadState (withStateText (state, text)), kResultTrue);
            ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, false));
            // The latency is reported after activation, and both factors must give 52.
            ASSERT_EQ (component->processor->getLatencySamples(), 52u);

            // position counts samples across blocks, so both input and expectation come from an
            // absolute index.
            int64 position = 0;
            bool first = true;

            // Odd lengths, including 1 and 37, make the 52-sample delay line run across block
            // boundaries in every phase; the lengths total 1513 samples.
            for (const auto n : { 512, 37, 1, 51, 100, 512, 300 })
            {
                Block block ({ 2, 2 }, 2, n);

                // A deterministic signal of the absolute index lets the expected output be
                // computed at any offset.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        block.in (0, c)[(size_t) i] = 0.8f * (float) std::sin (0.0123 * (double) (position + i) + c) * (float) std::cos (0.00071 * (double) (position + i));

                // The host's bypass arrives with the first block.
                auto* bypass = hostBypass && first ? new ParameterChanges() : nullptr;

                if (bypass != nullptr)
                    bypass->add (hostBypassId, { { 0, 1.0 } });

                // Later blocks pass null changes: the bypass must hold on its own.
                const auto result = block.process (*component->processor, bypass);

                if (bypass != nullptr)
                    bypass->release();

                ASSERT_EQ (result, kResultTrue);
                first = false;

                for (int c = 0; c < 2; ++c)
                {
                    for (int i = 0; i < n; ++i)
                    {
                        const auto k = position + i;
                        // The output is the input 52 samples earlier, and zero before that. For
                        // example, sample k = 60 must equal input sample 8. ASSERT_EQ on floats
                        // demands every bit.
                        const auto expected = k < 52 ? 0.0f : 0.8f * (float) std::sin (0.0123 * (double) (k - 52) + c) * (float) std::cos (0.00071 * (double) (k - 52));
                        ASSERT_EQ (block.out (c)[(size_t) i], expected) << "channel " << c << ", sample " << k;
                    }
                }

                position += n;
            }
        }
    }
}

TEST (Vst3RawHost, LatencyIsZeroOrFiftyTwoWithOversampling)
{
    auto component = makeComponent();
    EXPECT_EQ (component->processor->getLatencySamples(), 0u);
    // kNoTail says the plug-in has no tail after its input stops.
    EXPECT_EQ (component->processor->getTailSamples(), (uint32) Vst::kNoTail);

    const auto state = component->saveState();
    const auto text = stateText (state);
    // A new instance is at factor 1, with no latency.
    ASSERT_EQ (attribute (text, "Oversampling"), "1") << text;

    // Factor 1 comes last, so the latency must also fall back to 0 after having been 52. Each load
    // is of the same saved state with only the factor changed, and no activation happens in
    // between.
    for (const auto& [factor, latency] : { std::pair ("2", 52u), std::pair ("16", 52u), std::pair ("1", 0u) })
    {
        ASSERT_EQ (component->loadState (withStateText (state, withAttribute (text, "Oversampling", factor))), kResultTrue);
        EXPECT_EQ (component->processor->getLatencySamples(), latency) << "factor " << factor;
    }
}

TEST (Vst3RawHost, StateRoundTripsIntoANewInstance)
{
    auto original = makeComponent();
    ASSERT_TRUE (original->start ({ stereo, stereo }, stereo, false));

    Block block ({ 2, 2 }, 2, 64);
    auto* changes = new ParameterChanges();

    // IDs 0 to 12 get 0.13 + 0.05·id (ID 0 gives 0.13, ID 12 gives 0.73), except ID 11, which gets
    // 0.0. Each has one point at offset 0 of a 64-sample block.
    for (Vst::ParamID id = 0; id < 13; ++id)
        changes->add (id, { { 0, id == 11 ? 0.0 : 0.13 + 0.05 * id } });

    ASSERT_EQ (block.process (*original->processor, changes), kResultTrue);
    changes->release();

    const auto state = original->saveState();
    auto copy = makeComponent();
    ASSERT_EQ (copy->loadState (state), kResultTrue);
    // The copy's state must be byte for byte the saved one, header and private section included.
    EXPECT_EQ (copy->saveState(), state);
    // The temporary component lives until the end of this statement, long enough to save its
    // state.
    EXPECT_NE (makeComponent()->saveState(), state) << "the settings differ from a new instance's";
}

TEST (Vst3RawHost, BlocksNeedNoPreparationInsideTheBlockCall)
{
    // A host may pass no buffers at all to flush parameters, and a block of 0 samples.
    auto component = makeComponent();
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, true));

    // Value-initialised, this block call has 0 samples and no bus lists at all; only the parameter
    // changes are set.
    Vst::ProcessData flush {};
    flush.symbolicSampleSize = Vst::kSample32;
    auto* changes = new ParameterChanges();
    changes->add (mixId, { { 0, 0.5 } });
    flush.inputParameterChanges = changes;
    EXPECT_EQ (component->processor->process (flush), kResultTrue);
    changes->release();

    // Two buses of 0-sample channels must also pass.
    Block empty ({ 2, 2 }, 2, 0);
    EXPECT_EQ (empty.process (*component->processor), kResultTrue);
    // The flush's Mix of 0.5 is in the saved state afterwards, so the changes were applied without
    // audio.
    EXPECT_NEAR (std::atof (attribute (stateText (component->saveState()), "Mix").c_str()), 0.5, 1e-6);
}

//==============================================================================
namespace
{
/** A block call of the same length with another sample count, bus list or channel count. */
struct MalformedBlock
{
    const char* what;
    std::function<void (Vst::ProcessData&)> damage;
};

/** Block lengths: a pattern repeated until a length is reached, the last block cut to fit. */
std::vector<int> blocksOf (std::vector<int> pattern, int length)
{
    std::vector<int> lengths;

    // The pattern repeats by index. With { 1300, 512, 100 } and 4800, the lengths are 1300, 512,
    // 100, 1300, 512, 100, then 976, the remainder, cut from 1300. A length of zero or less gives
    // no blocks.
    for (int total = 0; total < length; total += lengths.back())
        lengths.push_back (std::min (pattern[lengths.size() % pattern.size()], length - total));

    return lengths;
}

/** Each block cut into slices of at most a length. */
std::vector<int> slicesOf (const std::vector<int>& blocks, int sliceLength)
{
    std::vector<int> slices;

    // With blocks { 1300 } and slices of 512, this gives 512, 512 and 276. A 0-sample block gives
    // no slices.
    for (auto samples : blocks)
        for (int start = 0; start < samples; start += sliceLength)
            slices.push_back (std::min (sliceLength, samples - start));

    return slices;
}

/** Renders a signal through a component in blocks of the given lengths: a sine on the main input,
    a louder one on the side chain, and parameter changes with the first block. Returns the output
    channels. */
std::vector<std::vector<float>> render (Component& component, std::vector<int> inputChannels, int outputChannels, const std::vector<int>& blockLengths)
{
    // Output channels are built up across blocks, so equal renders compare whole signals.
    std::vector<std::vector<float>> output ((size_t) outputChannels);
    int start = 0;

    for (const auto samples : blockLengths)
    {
        // A new Block per length, sized exactly to it.
        Block block (inputChannels, outputChannels, samples);
        fillSine (block, 0, 0.3f, 1000.0, start);
        fillSine (block, 1, 0.8f, 150.0, start);

        // Later blocks also get a ParameterChanges, with no queues, so a non-null empty list is
        // passed too.
        auto* changes = new ParameterChanges();

        // The points sit at offset 0 and at the block's last sample. In a 1-sample block both are
        // at offset 0. Either way the last one, 0.6, is the value in force, so a long block and
        // its first slice end with the same threshold.
        if (start == 0)
            changes->add (thresholdId, { { 0, 0.2 }, { samples - 1, 0.6 } });

        // An EXPECT is used so that a refused block is reported with its start and the render goes
        // on.
        EXPECT_EQ (block.process (*component.processor, changes), kResultTrue) << "block at " << start;
        changes->release();

        for (int c = 0; c < outputChannels; ++c)
            output[(size_t) c].insert (output[(size_t) c].end(), block.out (c).begin(), block.out (c).end());

        start += samples;
    }

    return output;
}
} // namespace

TEST (Vst3RawHost, ABlockLongerThanAnnouncedEqualsAnnouncedSizeBlocks)
{
    // The framework copies a block into buffers of the announced maximum: a longer one runs in
    // slices of that length, with the same output as a host sending them one by one.
    struct Case
    {
        int announced;
        std::vector<int> blocks;
        Vst::SpeakerArrangement in, side, out;
    };
    const Case cases[] = {
        { 512, { 1024 }, stereo, stereo, stereo },
        { 512, { 1300, 512, 100 }, stereo, stereo, stereo },
        { 64, { 1000, 64, 513 }, mono, stereo, stereo },
        { 1, { 7 }, stereo, mono, stereo },
    };

    for (const auto& c : cases)
    {
        const std::vector<int> channels { Vst::SpeakerArr::getChannelCount (c.in), Vst::SpeakerArr::getChannelCount (c.side) };
        const auto outputChannels = Vst::SpeakerArr::getChannelCount (c.out);
        const auto context = ::testing::Message() << "announced " << c.announced << ", first block " << c.blocks[0];

        auto sliced = makeComponent();
        ASSERT_TRUE (sliced->start ({ c.in, c.side }, c.out, true, 48000.0, c.announced)) << context;
        auto reference = makeComponent();
        ASSERT_TRUE (reference->start ({ c.in, c.side }, c.out, true, 48000.0, c.announced)) << context;

        // Every case renders 4800 samples, 0.1 s.
        const auto blocks = blocksOf (c.blocks, 4800);
        // The reference gets the same audio in host-sized slices of at most the announced length.
        // With announced 1 and blocks of 7, that is 4800 blocks of one sample each.
        const auto expected = render (*reference, channels, outputChannels, slicesOf (blocks, c.announced));
        const auto output = render (*sliced, channels, outputChannels, blocks);

        // The reference must carry real signal, or equal outputs would prove nothing.
        EXPECT_GT (rms (expected[0]), 0.01) << context;

        for (int ch = 0; ch < outputChannels; ++ch)
            EXPECT_EQ (output[(size_t) ch], expected[(size_t) ch]) << context << ", channel " << ch;

        EXPECT_EQ (stateText (sliced->saveState()), stateText (reference->saveState())) << context << ": the parameter changes of the long block";
    }
}

TEST (Vst3RawHost, AMalformedBlockCallIsRefusedUntouched)
{
    // Each damage is applied after the Block has filled in a valid record, so it is the only fault
    // in the call.
    const MalformedBlock cases[] = {
        { "a sample count of -1", [] (Vst::ProcessData& data)
          { data.numSamples = -1; } },
        { "the lowest sample count", [] (Vst::ProcessData& data)
          { data.numSamples = std::numeric_limits<int32>::min(); } },
        { "no input bus list", [] (Vst::ProcessData& data)
          { data.inputs = nullptr; } },
        { "no output bus list", [] (Vst::ProcessData& data)
          { data.outputs = nullptr; } },
        { "a negative input bus count", [] (Vst::ProcessData& data)
          { data.numInputs = -1; } },
        { "a negative output bus count", [] (Vst::ProcessData& data)
          { data.numOutputs = -2; } },
        { "a negative channel count", [] (Vst::ProcessData& data)
          { data.inputs[0].numChannels = -3; } },
    };

    auto component = makeComponent();
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, true));
    // The state before any refused call, against which each call's parameter changes are detected.
    const auto before = component->saveState();

    for (const auto& c : cases)
    {
        Block block ({ 2, 2 }, 2, 512);
        fillSine (block, 0, 0.3f, 1000.0, 0);
        // The outputs are filled with 0.25 as a marker, so any write by a refused call shows.
        std::fill (block.out (0).begin(), block.out (0).end(), 0.25f);
        std::fill (block.out (1).begin(), block.out (1).end(), 0.25f);

        auto* changes = new ParameterChanges();
        changes->add (mixId, { { 0, 0.5 } });
        // A Mix change rides with each malformed call; a call that applied it would show in the
        // saved state.
        EXPECT_EQ (block.process (*component->processor, changes, c.damage), kResultFalse) << c.what;
        changes->release();

        EXPECT_EQ (block.out (0), std::vector<float> (512, 0.25f)) << c.what << ": the outputs are untouched";
        EXPECT_EQ (block.out (1), std::vector<float> (512, 0.25f)) << c.what;
        EXPECT_EQ (component->saveState(), before) << c.what << ": its parameter changes are not applied";
    }

    // After every refused call, a well-formed block on the same component must process.
    Block block ({ 2, 2 }, 2, 512);
    fillSine (block, 0, 0.3f, 1000.0, 0);
    EXPECT_EQ (block.process (*component->processor), kResultTrue) << "blocks go on";
    EXPECT_GT (rms (block.out (0)), 0.01);
}

TEST (Vst3RawHost, BusesUnlikeTheArrangementNeverCrash)
{
    // Buses and channels other than arranged, in blocks of the announced length and longer ones:
    // whatever the answer, the call returns, and the outputs hold no garbage.
    struct Case
    {
        const char* what;
        std::vector<int> inputChannels;
        int outputChannels;
        std::function<void (Vst::ProcessData&)> damage;
    };
    const Case cases[] = {
        { "a mono main input", { 1, 2 }, 2, {} },
        { "three main channels", { 3, 2 }, 2, {} },
        { "no side-chain bus", { 2 }, 2, {} },
        { "a third input bus", { 2, 2, 2 }, 2, {} },
        { "no input bus", {}, 2, {} },
        { "a mono output", { 2, 2 }, 1, {} },
        { "three output channels", { 2, 2 }, 3, {} },
        { "no output bus", { 2, 2 }, 0, [] (Vst::ProcessData& data)
          { data.numOutputs = 0; } },
        { "no channel list on the main input", { 2, 2 }, 2, [] (Vst::ProcessData& data)
          { data.inputs[0].channelBuffers32 = nullptr; } },
        { "no channel list on the side chain", { 2, 2 }, 2, [] (Vst::ProcessData& data)
          { data.inputs[1].channelBuffers32 = nullptr; } },
        { "no channel list on the output", { 2, 2 }, 2, [] (Vst::ProcessData& data)
          { data.outputs[0].channelBuffers32 = nullptr; } },
        { "a missing main channel", { 2, 2 }, 2, [] (Vst::ProcessData& data)
          { data.inputs[0].channelBuffers32[1] = nullptr; } },
        { "a missing side-chain channel", { 2, 2 }, 2, [] (Vst::ProcessData& data)
          { data.inputs[1].channelBuffers32[0] = nullptr; } },
        { "the side chain left out of the bus count", { 2, 2 }, 2, [] (Vst::ProcessData& data)
          { data.numInputs = 1; } },
    };

    for (const auto& c : cases)
    {
        for (const auto samples : { 512, 1300 })
        {
            auto component = makeComponent();
            // Set up for 512, so the 1300-sample blocks take the path of a block longer than
            // announced.
            ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, true, 48000.0, 512));
            // Block always builds one output bus, so the case with no output bus gets one channel,
            // and numOutputs is then set to 0 in the edit.
            Block block (c.inputChannels, std::max (c.outputChannels, 1), samples);

            // With no input bus, inputs[0] does not exist, so the fill is skipped.
            if (! c.inputChannels.empty())
                fillSine (block, 0, 0.3f, 1000.0, 0);

            const auto result = block.process (*component->processor, nullptr, [&] (Vst::ProcessData& data)
                                               {
                                                   if (c.outputChannels == 0)
                                                       data.numOutputs = 0;

                                                   if (c.damage)
                                                       c.damage (data); });
            // Either answer is accepted; what is tested is that the call returns at all.
            EXPECT_TRUE (result == kResultTrue || result == kResultFalse) << c.what << ", " << samples << " samples";

            // Whatever was answered, the output buffer must hold finite samples below 2.0 in
            // magnitude, not left-over garbage.
            for (auto& channel : block.outputs[0])
                for (auto s : channel)
                    ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 2.0f) << c.what << ", " << samples << " samples";

            // A normal block on the same instance, of the same length, shows the malformed call
            // left it usable.
            Block normal ({ 2, 2 }, 2, samples);
            fillSine (normal, 0, 0.3f, 1000.0, 0);
            EXPECT_EQ (normal.process (*component->processor), kResultTrue) << c.what << ": blocks go on";
            EXPECT_GT (rms (normal.out (0)), 0.01) << c.what;
        }
    }
}

TEST (Vst3RawHost, AMaximumBlockOfNoSamplesIsRefused)
{
    // The framework would size its block buffers to it; the announced maximum stays.
    auto component = makeComponent();
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, true, 48000.0, 256));

    // Zero and negative maxima are refused one after another on the same instance.
    for (const auto maximum : { 0, -1, -512 })
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximum, 48000.0 };
        EXPECT_EQ (component->processor->setupProcessing (setup), kResultFalse) << maximum;
    }

    // Deactivating and reactivating runs the preparation again with whatever maximum stands.
    component->component->setActive (false);
    ASSERT_EQ (component->component->setActive (true), kResultOk);

    auto reference = makeComponent();
    ASSERT_TRUE (reference->start ({ stereo, stereo }, stereo, true, 48000.0, 256));
    const auto expected = render (*reference, { 2, 2 }, 2, blocksOf ({ 256 }, 2048));
    // Blocks of 512 after the refusals must equal a reference fed 256-sample blocks, which holds
    // only if 256 is still the maximum and each 512 block is sliced in two.
    EXPECT_EQ (render (*component, { 2, 2 }, 2, blocksOf ({ 512 }, 2048)), expected) << "sliced by the maximum announced before";
}

TEST (Vst3RawHost, SixtyFourBitSamplesAreRefused)
{
    auto component = makeComponent();
    EXPECT_EQ (component->processor->canProcessSampleSize (Vst::kSample32), kResultTrue);
    // NE rather than EQ on false accepts any refusing answer.
    EXPECT_NE (component->processor->canProcessSampleSize (Vst::kSample64), kResultTrue);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample64, 512, 48000.0 };
    EXPECT_EQ (component->processor->setupProcessing (setup), kResultFalse);
}

//==============================================================================
namespace
{
/** A component after a normal set-up at 512 samples and an activate/deactivate cycle, set up again
    with another maximum and activated. */
std::unique_ptr<Component> setUpAgainWith (int32 maximum)
{
    auto component = makeComponent();
    // A first set-up at 512 makes the later set-up a change of maximum, not a first one.
    EXPECT_TRUE (component->start ({ stereo, stereo }, stereo, true, 48000.0, 512));
    // Processing off and deactivated, in that order, before setupProcessing, as a host changes its
    // set-up.
    component->processor->setProcessing (false);
    EXPECT_EQ (component->component->setActive (false), kResultOk);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximum, 48000.0 };
    EXPECT_EQ (component->processor->setupProcessing (setup), kResultTrue) << "maximum " << maximum;
    EXPECT_EQ (component->component->setActive (true), kResultOk) << "maximum " << maximum;
    EXPECT_EQ (component->processor->setProcessing (true), kResultOk) << "maximum " << maximum;
    return component;
}
} // namespace

TEST (Vst3RawHost, AHugeAnnouncedMaximumKeepsTheInstanceSmallAndTheAudioAsAtFourThousand)
{
    // The framework and the processor are prepared for at most 8192 samples whatever the host
    // announces; blocks of ordinary lengths come out as with a maximum of 4096, longer ones run in
    // slices of 8192.
    auto reference = setUpAgainWith (4096);
    // Blocks of 512 and 4096 alternate, 4608 samples per pair, four pairs, so 8 blocks and 18432
    // samples.
    const auto pattern = blocksOf ({ 512, 4096 }, 4 * 4608);
    const auto expected = render (*reference, { 2, 2 }, 2, pattern);
    ASSERT_GT (rms (expected[0]), 0.01);

    auto longReference = setUpAgainWith (8192);
    // The reference for the long block: 20000 samples sliced into 8192, 8192 and 3616.
    const auto expectedLong = render (*longReference, { 2, 2 }, 2, slicesOf ({ 20000 }, 8192));

    // 1 << 20 is 1048576 and 1 << 28 is 268435456; INT_MAX is the largest int32 a host can
    // announce.
    for (const auto maximum : { 8192, 1 << 20, 1 << 28, INT_MAX })
    {
        auto component = setUpAgainWith (maximum);
        EXPECT_EQ (render (*component, { 2, 2 }, 2, pattern), expected) << "maximum " << maximum;

        // A second instance, so the long block starts from the same fresh state as its reference.
        auto longBlocks = setUpAgainWith (maximum);
        EXPECT_EQ (render (*longBlocks, { 2, 2 }, 2, { 20000 }), expectedLong) << "maximum " << maximum << ": a block of 20000";
    }
}

TEST (Vst3RawHost, TheMemoryAnInstanceHoldsStaysBoundedWhateverMaximumIsAnnounced)
{
    // The instance's heap after activation at a huge maximum, against one set up for 8192 (the
    // longest block it is prepared for), at oversampling factor 1 and 16.
    const auto state = makeComponent()->saveState();

    for (const auto* factor : { "1", "16" })
    {
        const auto heldAfter = [&] (int32 maximum)
        {
            // The heap reading is taken before the component exists, and again in the return
            // expression, which runs before the component's destructor at the end of the lambda.
            // The difference is the live instance's memory.
            const auto before = heapBytesInUse();
            auto component = setUpAgainWith (maximum);
            EXPECT_EQ (component->loadState (withStateText (state, withAttribute (stateText (state), "Oversampling", factor))), kResultTrue);
            // The instance is reactivated after the state load, so the new factor's preparation is
            // part of what is measured.
            component->component->setActive (false);
            EXPECT_EQ (component->component->setActive (true), kResultOk);
            // The 20000-sample block goes past 8192, so the slicing path's memory is counted too.
            render (*component, { 2, 2 }, 2, { 8192, 20000 });
            return (double) heapBytesInUse() - (double) before;
        };

        const auto bounded = heldAfter (8192);
        // RecordProperty writes the figure into the test's XML output, where it can be read
        // without a failure.
        RecordProperty (std::string ("heldBytesAt8192Factor") + factor, std::to_string ((int64) bounded));

        for (const auto maximum : { 1 << 28, INT_MAX })
        {
            const auto held = heldAfter (maximum);
            RecordProperty ("heldBytesAt" + std::to_string (maximum) + "Factor" + factor, std::to_string ((int64) held));
            // The limit is 1.25 times the 8192 figure plus 1 MiB. For 10 MiB at 8192, a huge
            // maximum may hold at most 13.5 MiB.
            EXPECT_LT (held, 1.25 * bounded + (1 << 20)) << "factor " << factor << ", maximum " << maximum << ": " << held / (1 << 20) << " MiB against " << bounded / (1 << 20);
            // A fixed ceiling of 64 MiB, independent of the 8192 figure.
            EXPECT_LT (held, 64.0 * (1 << 20)) << "factor " << factor << ", maximum " << maximum;
        }
    }
}

TEST (Vst3RawHost, ABlockWhileInactiveIsRefusedUntouchedButAFlushPasses)
{
    struct Case
    {
        const char* what;
        std::function<void (Component&)> setUp;
    };
    const Case cases[] = {
        { "buses rearranged after the set-up, never activated", [] (Component& c)
          {
              // The buses are set to mono, set up, then set back to stereo, and the component is
              // never activated, so no preparation matches the stereo buses the block brings.
              std::vector<Vst::SpeakerArrangement> monoIns { mono, mono }, stereoIns { stereo, stereo };
              auto monoOut = mono, stereoOut = stereo;
              EXPECT_EQ (c.processor->setBusArrangements (monoIns.data(), 2, &monoOut, 1), kResultTrue);
              Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
              EXPECT_EQ (c.processor->setupProcessing (setup), kResultTrue);
              EXPECT_EQ (c.processor->setBusArrangements (stereoIns.data(), 2, &stereoOut, 1), kResultTrue);
          } },
        { "deactivated after blocks", [] (Component& c)
          {
              EXPECT_TRUE (c.start ({ stereo, stereo }, stereo, true));
              Block block ({ 2, 2 }, 2, 512);
              fillSine (block, 0, 0.3f, 1000.0, 0);
              EXPECT_EQ (block.process (*c.processor), kResultTrue);
              // Processing is switched off before the deactivation.
              c.processor->setProcessing (false);
              EXPECT_EQ (c.component->setActive (false), kResultOk);
          } },
    };

    for (const auto& c : cases)
    {
        auto component = makeComponent();
        c.setUp (*component);
        const auto before = component->saveState();

        Block block ({ 2, 2 }, 2, 512);
        fillSine (block, 0, 0.3f, 1000.0, 0);
        std::fill (block.out (0).begin(), block.out (0).end(), 0.25f);
        std::fill (block.out (1).begin(), block.out (1).end(), 0.25f);
        // Any answer other than kResultOk counts as a refusal.
        EXPECT_NE (block.process (*component->processor), kResultOk) << c.what;
        EXPECT_EQ (block.out (0), std::vector<float> (512, 0.25f)) << c.what << ": the outputs are untouched";
        EXPECT_EQ (block.out (1), std::vector<float> (512, 0.25f)) << c.what;
        // The refused block's state must equal the state before it.
        EXPECT_EQ (component->saveState(), before) << c.what;

        // A parameter flush of no samples still passes.
        Vst::ProcessData flush {};
        // A zero-sample flush must still be taken while the component is inactive.
        flush.symbolicSampleSize = Vst::kSample32;
        auto* changes = new ParameterChanges();
        changes->add (mixId, { { 0, 0.5 } });
        flush.inputParameterChanges = changes;
        EXPECT_EQ (component->processor->process (flush), kResultTrue) << c.what;
        changes->release();
        // The Mix of 0.5 is applied without any audio block.
        EXPECT_NEAR (std::atof (attribute (stateText (component->saveState()), "Mix").c_str()), 0.5, 1e-6) << c.what;

        // Activated, the component processes.
        ASSERT_EQ (component->component->setActive (true), kResultOk) << c.what;
        // The Block keeps its sine input and the 0.25 marker in its outputs, so a processed block
        // shows as signal on channel 0. Only setActive is called before it.
        EXPECT_EQ (block.process (*component->processor), kResultTrue) << c.what;
        EXPECT_GT (rms (block.out (0)), 0.01) << c.what;
    }
}

TEST (Vst3RawHost, ABlockOfAnotherSampleSizeThanSetUpIsRefusedUntouched)
{
    auto component = makeComponent();
    Vst::ProcessSetup setup64 { Vst::kRealtime, Vst::kSample64, 512, 48000.0 };
    // A 64-bit set-up is refused, and the 32-bit set-up that start makes then stands.
    EXPECT_EQ (component->processor->setupProcessing (setup64), kResultFalse);
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, true));
    const auto before = component->saveState();

    // The host's 64-bit buffers, the outputs' holding a value the plug-in never writes.
    std::vector<std::vector<double>> inputs (4, std::vector<double> (512, 0.5)), outputs (2, std::vector<double> (512, 0.25));
    // Four input vectors give two main channels and two side-chain channels; the outputs hold 0.25
    // as a marker.
    std::vector<Vst::Sample64*> mainIn { inputs[0].data(), inputs[1].data() }, sideIn { inputs[2].data(), inputs[3].data() },
        out { outputs[0].data(), outputs[1].data() };

    Block block ({ 2, 2 }, 2, 512);
    auto* changes = new ParameterChanges();
    changes->add (mixId, { { 0, 0.5 } });
    // AudioBusBuffers keeps its 32-bit and 64-bit channel pointers in one union, so these
    // assignments replace the Block's float pointers with the host's double ones.
    const auto result = block.process (*component->processor, changes, [&] (Vst::ProcessData& data)
                                       {
                                           data.symbolicSampleSize = Vst::kSample64;
                                           data.inputs[0].channelBuffers64 = mainIn.data();
                                           data.inputs[1].channelBuffers64 = sideIn.data();
                                           data.outputs[0].channelBuffers64 = out.data(); });
    changes->release();

    // The sample size differs from the one set up, so the call is refused.
    EXPECT_EQ (result, kResultFalse);
    EXPECT_EQ (outputs[0], std::vector<double> (512, 0.25)) << "the host's 64-bit outputs are untouched";
    EXPECT_EQ (outputs[1], std::vector<double> (512, 0.25));
    EXPECT_EQ (component->saveState(), before) << "its parameter changes are not applied";

    // The Block's own float buffers were not handed to the refused call; they are refilled, and a
    // 32-bit call uses them.
    fillSine (block, 0, 0.3f, 1000.0, 0);
    EXPECT_EQ (block.process (*component->processor), kResultTrue) << "32-bit blocks go on";
    EXPECT_GT (rms (block.out (0)), 0.01);
}

//==============================================================================
namespace
{
/** An edit controller of the program's module. */
struct ModuleController : Controller
{
    // Every ModuleController comes from the program's one module and is initialised in its base
    // constructor.
    ModuleController() : Controller (*module().factory.get(), controllerClass)
    {
        EXPECT_TRUE (controller) << "the factory creates the edit controller";
        EXPECT_TRUE (initialised);
    }
};

// This ID names the hand-over message and also the integer attribute that carries the number it
// names.
constexpr const char* handOverId = "JuceVST3EditController";

/** A message like the framework's hand-over, naming a number of the host's choosing. */
Vst::IMessage* forgedHandOver (int64 number)
{
    // The Message starts with one reference, which the caller releases; its attribute list is
    // released with it.
    auto* message = new Message();
    message->id = handOverId;
    // The number is stored under the hand-over ID as the key, where a real hand-over keeps it.
    message->attributes->setInt (handOverId, number);
    return message;
}
} // namespace

TEST (Vst3RawHost, OnlyWellFormedMessagesAndHandOversOfLiveControllersReachTheComponent)
{
    auto component = makeComponent();
    auto connection = Ref<Vst::IConnectionPoint> (query<Vst::IConnectionPoint> (component->component.get(), Vst::IConnectionPoint_iid));
    ASSERT_TRUE (connection);

    // The result is not checked: a null message must simply not crash the component.
    connection->notify (nullptr); // survives

    // The address of these 256 bytes is used as a number, naming memory that holds no controller.
    std::vector<unsigned char> junk (256, 0xa5);
    int64 deadController = 0;
    {
        // The controller lives only in this scope. The number it hands over is read here, while
        // the relay still holds the message, and stays valid after the controller is destroyed.
        ModuleController gone;
        auto* message = gone.handOver();
        ASSERT_NE (message, nullptr) << "a controller connected to a relay hands itself over";
        // getAttributes returns the list without adding a reference, so nothing is released for
        // it.
        ASSERT_EQ (message->getAttributes()->getInt (handOverId, deadController), kResultTrue);
    }

    struct Case
    {
        const char* what;
        Vst::IMessage* message;
    };
    // The hand-over ID with a null attribute list.
    auto* withoutAttributes = new Message();
    withoutAttributes->id = handOverId;
    withoutAttributes->withoutAttributes = true;
    const Case refused[] = {
        { "a message without attributes", withoutAttributes },
        { "a hand-over naming 0x1000", forgedHandOver (0x1000) },
        { "a hand-over naming junk", forgedHandOver ((int64) (intptr_t) junk.data()) },
        { "a hand-over naming a controller that is gone", forgedHandOver (deadController) },
    };

    // Each refused message is released after its call, which frees it, since the test holds the
    // only reference.
    for (const auto& c : refused)
    {
        EXPECT_EQ (connection->notify (c.message), kResultFalse) << c.what;
        c.message->release();
    }

    // Only hand-overs are checked against live controllers; a message with another ID and its
    // attributes passes.
    auto* other = new Message();
    other->id = "SomethingElse";
    other->attributes->setInt ("Value", 7);
    EXPECT_EQ (connection->notify (other), kResultTrue) << "another well-formed message passes";
    other->release();

    // A live controller's own hand-over passes and gives the controller the processor's
    // parameters.
    ModuleController live;

    // A message without attributes is sent to the controller's own connection point.
    auto* textWithoutAttributes = new Message();
    textWithoutAttributes->id = "TextMessage";
    textWithoutAttributes->withoutAttributes = true;
    EXPECT_EQ (live.connection->notify (textWithoutAttributes), kResultFalse) << "the controller refuses a text message without attributes";
    textWithoutAttributes->release();
    live.connection->notify (nullptr); // survives

    // The controller knows no parameters until the component has its hand-over.
    EXPECT_EQ (live.controller->getParameterCount(), 0) << "no processor before the hand-over";
    // handOver connects the controller to a fresh relay and returns its one received message. The
    // relay owns that message and releases it when the controller goes.
    auto* handOver = live.handOver();
    ASSERT_NE (handOver, nullptr);
    // The real hand-over of a controller that is still alive is passed on to the component's
    // connection point.
    EXPECT_EQ (connection->notify (handOver), kResultTrue);
    EXPECT_GT (live.controller->getParameterCount(), 13) << "the controller has the processor's parameters";

    // Refused messages and the hand-over leave the component able to start and process.
    ASSERT_TRUE (component->start ({ stereo, stereo }, stereo, true));
    Block block ({ 2, 2 }, 2, 512);
    fillSine (block, 0, 0.3f, 1000.0, 0);
    EXPECT_EQ (block.process (*component->processor), kResultTrue);
    EXPECT_GT (rms (block.out (0)), 0.01);
}

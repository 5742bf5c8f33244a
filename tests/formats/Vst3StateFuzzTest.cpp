// Damaged and forged component states handed to the built VST 3 plug-in through setState, as a
// damaged project file or a hostile host would hand them: truncations at every length of a real
// state, bit flips, random and oversized streams, VST 2 bank and program headers with false
// sizes, private sections with false sizes, streams that fail while being read, and the same
// forged states through whatever object the component answers for any interface ID. None may
// crash the plug-in, and a stream that is not a state changes nothing.

#include "Vst3RawHost.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>

using namespace Vst3RawHost;

namespace
{
/** The framework's private interface for its processor object, which its edit controller asks a
    directly connected component for: 0101ABAB ABCDEF01, then the maker's and the plug-in's codes. */
const TUID frameworkProcessorIid = { 0x01, 0x01, (char) 0xab, (char) 0xab, (char) 0xab, (char) 0xcd, (char) 0xef, 0x01, 'Q', 'j', 'v', 'k', 'O', 'k', '7', 'r' };

Module& module()
{
    static Module loaded (ORVANE_VST3_BINARY);
    return loaded;
}

using Bytes = std::vector<unsigned char>;

/** An instance with settings of its own, and a real state with other settings to mutate. */
struct StateFuzz : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (module().factory) << module().error;
        target = std::make_unique<Component> (*module().factory.get(), componentClass);
        ASSERT_TRUE (target->component);

        baseline = target->saveState();
        const auto text = stateText (baseline);
        ASSERT_FALSE (text.empty());

        // Every setting differs from the baseline's: a stream that changed any is noticed.
        auto other = text;
        for (const auto* key : { "Mix", "HPF", "GainMakeUp", "CompThreshold", "LimitLevel" })
            other = withAttribute (other, key, "0.3125");
        for (const auto* key : { "Limit", "Compress", "MeterMode", "CompRatio", "CompRecovery", "LimitRecovery", "ExtSidechain" })
            other = withAttribute (other, key, "0");
        other = withAttribute (other, "Calibration", "18");

        real = withStateText (baseline, other);
        ASSERT_EQ (target->loadState (real), kResultTrue) << "the unmutated state is read";
        ASSERT_NE (target->saveState(), baseline);
        restoreBaseline();
    }

    void restoreBaseline()
    {
        ASSERT_EQ (target->loadState (baseline), kResultTrue);
        ASSERT_EQ (target->saveState(), baseline);
    }

    /** Hands a stream over, through the component or another object taken for it; a refused one
        must have changed nothing. Returns whether it was taken (the baseline is restored then). */
    bool offer (IBStream& stream, const char* what, size_t index, Vst::IComponent* through = nullptr)
    {
        ++cases;
        const auto result = (through != nullptr ? through : target->component.get())->setState (&stream);

        if (result != kResultTrue)
        {
            EXPECT_EQ (target->saveState(), baseline) << what << " " << index << ": refused, yet settings changed";
            return false;
        }

        ++accepted;
        restoreBaseline();
        return true;
    }

    bool offer (Bytes bytes, const char* what, size_t index, Vst::IComponent* through = nullptr)
    {
        auto* stream = new MemoryStream (std::move (bytes));
        const auto taken = offer (*stream, what, index, through);
        stream->release();
        return taken;
    }

    /** The real state with false sizes in the 'VstW' header and in the bank's chunk size. */
    std::vector<Bytes> withFalseSizes() const
    {
        std::vector<Bytes> forged;

        for (const uint32 size : { 0u, 1u, 4u, 8u, 159u, 160u, 0x7fffffffu, 0x80000000u, 0xffffffffu })
        {
            for (const size_t at : { size_t (4), size_t (bankOffset + 156) })
            {
                auto bytes = real;
                putBigEndian (bytes, at, size);

                if (bytes != real)
                    forged.push_back (std::move (bytes));
            }
        }

        return forged;
    }

    std::unique_ptr<Component> target;
    Bytes baseline, real;
    size_t cases = 0, accepted = 0;
    std::mt19937 random { 14 };
};

void putLittleEndian64 (Bytes& b, size_t at, uint64 value)
{
    for (int i = 0; i < 8; ++i)
        b[at + (size_t) i] = (unsigned char) (value >> (8 * i));
}
} // namespace

TEST_F (StateFuzz, NoDamagedOrForgedStateCrashesOrChangesASetting)
{
    // Truncations at every length: none is a state.
    for (size_t length = 0; length < real.size(); ++length)
    {
        EXPECT_FALSE (offer (Bytes (real.begin(), real.begin() + (long) length), "truncation at", length));
    }

    // Every single bit flipped, then random groups of flips. Flips in the text may still leave a
    // state (another value); flips in the headers must not.
    for (size_t bit = 0; bit < real.size() * 8; ++bit)
    {
        auto flipped = real;
        flipped[bit / 8] ^= (unsigned char) (1u << (bit % 8));
        const auto taken = offer (flipped, "bit flip", bit);

        // In the headers only the fields the plug-in does not consult may change: the bypass word
        // of the 'VstW' header (the bypass travels in the chunk), the bank's byte size, its
        // plug-in version, program numbers and reserved bytes.
        const auto byte = bit / 8;
        const auto unconsulted = (byte >= 12 && byte < 16) || (byte >= bankOffset + 4 && byte < bankOffset + 8) || (byte >= bankOffset + 20 && byte < bankOffset + 156);

        if (byte < chunkOffset + 8 && ! unconsulted)
        {
            EXPECT_FALSE (taken) << "header bit " << bit;
        }
    }

    std::uniform_int_distribution<size_t> position (0, real.size() - 1);

    for (int i = 0; i < 30000; ++i)
    {
        auto flipped = real;
        const auto flips = 2 + i % 6;

        for (int f = 0; f < flips; ++f)
            flipped[position (random)] ^= (unsigned char) (1u << (random() % 8));

        offer (flipped, "random flips", (size_t) i);
    }

    // Random streams of every size up to a few states, with and without the headers in front.
    for (int i = 0; i < 30000; ++i)
    {
        Bytes noise ((size_t) (random() % (3 * real.size())));
        for (auto& b : noise)
            b = (unsigned char) random();

        if (i % 3 == 1 && noise.size() >= 4)
            std::copy_n (real.begin(), std::min (noise.size(), chunkOffset), noise.begin()); // real headers, random chunk
        else if (i % 3 == 2 && noise.size() >= 4)
            std::memcpy (noise.data(), i % 2 ? "CcnK" : "VstW", 4);

        EXPECT_FALSE (offer (noise, "random stream", (size_t) i));
    }

    // False sizes in the 'VstW' header, the bank header and the private section.
    const uint32 falseSizes[] = { 0, 1, 3, 4, 7, 8, 9, 155, 156, 159, 160, 161, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffff0 };
    const auto chunkSize = bigEndianAt (real, bankOffset + 156);
    const auto privateSizeAt = real.size() - 15 - 8;

    for (const auto size : falseSizes)
    {
        for (const auto& [at, what] : { std::pair (size_t (4), "header size"), std::pair (size_t (bankOffset + 156), "chunk size") })
        {
            auto forged = real;
            putBigEndian (forged, at, size);

            if (forged != real)
            {
                EXPECT_FALSE (offer (forged, what, size));
            }

            auto shifted = real;
            putBigEndian (shifted, at, (uint32) (size + (at == 4 ? 8 : chunkSize)));
            if (size != 0)
            {
                EXPECT_FALSE (offer (shifted, what, size));
            }
        }

        auto forged = real;
        putLittleEndian64 (forged, privateSizeAt, (uint64) size | ((uint64) size << 32));
        offer (forged, "private section size", size);

        for (int i = 0; i < 2000; ++i)
        {
            auto truncated = real;
            putBigEndian (truncated, bankOffset + 156, size);
            truncated.resize ((size_t) (random() % real.size()));
            EXPECT_FALSE (offer (truncated, "truncated with false chunk size", size));
        }
    }

    // VST 2 program headers in place of the bank, and banks of another form or plug-in.
    for (const auto* magic : { "FPCh", "FxCk", "FxBk", "CcnK", "\0\0\0\0" })
    {
        for (size_t field : { size_t (8), size_t (0) })
        {
            auto forged = real;
            std::memcpy (forged.data() + bankOffset + field, magic, 4);

            if (! (field == 8 && std::memcmp (magic, "FBCh", 4) == 0) && ! (field == 0 && std::memcmp (magic, "CcnK", 4) == 0))
            {
                EXPECT_FALSE (offer (forged, magic, field));
            }
        }
    }

    auto otherPlugIn = real;
    std::memcpy (otherPlugIn.data() + bankOffset + 16, "Xyzw", 4);
    EXPECT_FALSE (offer (otherPlugIn, "another plug-in's bank", 0));

    // A bank as VST 2 hosts store it (no 'VstW' header) is read; a program record with false
    // sizes in its place is not.
    EXPECT_TRUE (offer (Bytes (real.begin() + (long) bankOffset, real.end()), "bank without header", 0));

    for (int i = 0; i < 5000; ++i)
    {
        Bytes program (bankOffset + 60 + (size_t) (random() % 400));
        for (auto& b : program)
            b = (unsigned char) random();
        std::memcpy (program.data(), "VstW", 4);
        putBigEndian (program, 4, 8);
        putBigEndian (program, 8, 1);
        putBigEndian (program, 12, 0);
        std::memcpy (program.data() + bankOffset, "CcnK", 4);
        std::memcpy (program.data() + bankOffset + 8, "FPCh", 4);
        putBigEndian (program, bankOffset + 16, 0x4f6b3772); // 'Ok7r'
        putBigEndian (program, bankOffset + 56, (uint32) random()); // the program's chunk size
        EXPECT_FALSE (offer (program, "program record", (size_t) i));
    }

    // A preset file's header is not a component state.
    auto preset = real;
    std::memcpy (preset.data(), "VST3", 4);
    EXPECT_FALSE (offer (preset, "preset file", 0));

    // Oversized streams, and hosts whose size query lies or whose reads fail.
    for (const auto size : { size_t (1) << 20, (size_t (1) << 20) + 1, size_t (3) << 20 })
    {
        auto big = real;
        big.resize (size, 'x');
        EXPECT_FALSE (offer (big, "oversized", size));
    }

    for (const auto reported : { int64 (0), int64 (1), int64 (100), int64 (1) << 40, int64 (-5) })
    {
        auto* stream = new MemoryStream (real);
        stream->reportedSize = reported;
        offer (*stream, "false stream size", (size_t) reported);
        stream->release();
    }

    for (size_t failAt = 0; failAt < real.size(); failAt += 7)
    {
        auto* stream = new MemoryStream (real);
        stream->failReadsFrom = (int64) failAt;
        EXPECT_FALSE (offer (*stream, "read failing at", failAt));
        stream->release();
    }

    auto* unseekable = new MemoryStream (real);
    unseekable->canSeek = false;
    EXPECT_FALSE (offer (*unseekable, "stream that cannot seek", 0));
    unseekable->release();

    auto* unsized = new MemoryStream (real);
    unsized->hideSize = true;
    EXPECT_TRUE (offer (*unsized, "stream without a size", 0)) << "read through the plain stream interface";
    unsized->release();

    EXPECT_EQ (target->component->setState (nullptr), kInvalidArgument);

    EXPECT_GE (cases, 100000u);
    RecordProperty ("cases", (int) cases);
    RecordProperty ("accepted", (int) accepted);
}

TEST_F (StateFuzz, WhateverInterfaceIsAskedForTheOnlyStateReachedIsTheCheckedOne)
{
    // The component's own interfaces, as a host finds them.
    const char* const ownIids[] = { FUnknown_iid, IPluginBase_iid, Vst::IComponent_iid, Vst::IAudioProcessor_iid, Vst::IUnitInfo_iid, Vst::IConnectionPoint_iid, Vst::IProcessContextRequirements_iid };
    std::vector<FUnknown*> interfaces;
    std::set<void*> own;

    for (const auto* iid : ownIids)
    {
        void* found = nullptr;
        ASSERT_EQ (target->component->queryInterface (iid, &found), kResultOk);
        own.insert (found);
        interfaces.push_back (static_cast<FUnknown*> (found));
    }

    // Through each of them the component is the checked one.
    for (size_t i = 0; i < interfaces.size(); ++i)
    {
        auto component = Ref<Vst::IComponent> (query<Vst::IComponent> (interfaces[i], Vst::IComponent_iid));
        ASSERT_TRUE (component);

        for (auto& forged : withFalseSizes())
            EXPECT_FALSE (offer (forged, "false size through own interface", i, component.get()));
    }

    // A host taking the answer to the component's class ID for the component that ID names.
    void* byClassId = nullptr;

    if (target->component->queryInterface (componentClass, &byClassId) == kResultOk)
    {
        auto* named = static_cast<Vst::IComponent*> (byClassId);

        for (auto& forged : withFalseSizes())
            EXPECT_FALSE (offer (forged, "false size through the class ID", 0, named));

        named->release();
    }

    // Other IDs: the class IDs, other interfaces of the SDK, the framework's private processor
    // interface, every one-bit change of each of these and of the component's own, random IDs.
    using Iid = std::array<char, 16>;
    const auto asIid = [] (const char* iid)
    {
        Iid copy;
        std::memcpy (copy.data(), iid, copy.size());
        return copy;
    };

    std::vector<Iid> asked;

    for (const auto* iid : { componentClass, controllerClass, frameworkProcessorIid, Vst::IEditController_iid, IPluginFactory_iid, IPluginFactory3_iid, IBStream_iid, Vst::IParameterChanges_iid, Vst::IHostApplication_iid })
        asked.push_back (asIid (iid));

    for (const auto* iid : ownIids)
        asked.push_back (asIid (iid));

    for (size_t i = 0, known = asked.size(); i < known; ++i)
        for (size_t bit = 0; bit < 128; ++bit)
        {
            auto flipped = asked[i];
            flipped[bit / 8] = (char) (flipped[bit / 8] ^ (1 << (bit % 8)));
            asked.push_back (flipped);
        }

    for (int i = 0; i < 2000; ++i)
    {
        Iid randomIid;
        for (auto& b : randomIid)
            b = (char) random();
        asked.push_back (randomIid);
    }

    size_t queries = 0, foreign = 0;

    for (const auto& iid : asked)
    {
        for (auto* from : interfaces)
        {
            ++queries;
            void* answer = reinterpret_cast<void*> (1);

            if (from->queryInterface (iid.data(), &answer) != kResultOk)
            {
                ASSERT_EQ (answer, nullptr) << "a refusal leaves no object";
                continue;
            }

            if (own.count (answer) != 0)
            {
                static_cast<FUnknown*> (answer)->release();
                continue;
            }

            // Anything else is not a component, nor leads to one.
            ++foreign;
            auto* other = static_cast<FUnknown*> (answer);
            void* component = nullptr;
            EXPECT_NE (other->queryInterface (Vst::IComponent_iid, &component), kResultOk) << "an object answered besides the component's own leads to a component";

            if (component != nullptr)
                static_cast<FUnknown*> (component)->release();

            other->release();
        }
    }

    for (auto* held : interfaces)
        held->release();

    EXPECT_GT (foreign, 0u) << "the framework's private processor interface is still answered";
    EXPECT_GE (queries, 4 * 2000u);
    RecordProperty ("queries", (int) queries);
}

// Damaged and forged component states handed to the built VST 3 plug-in through setState, as a
// damaged project file or a hostile host would hand them: truncations at every length of a real
// state, bit flips, random and oversized streams, VST 2 bank and program headers with false
// sizes, private sections with false sizes, streams that fail while being read. None may crash
// the plug-in, and a stream that is not a state changes nothing.

#include "Vst3RawHost.h"

#include <gtest/gtest.h>

#include <random>

using namespace Vst3RawHost;

namespace
{
const TUID componentClass = { 0x56, 0x53, 0x54, 0x4f, 0x6b, 0x37, 0x72, 0x6f, 0x72, 0x76, 0x61, 0x6e, 0x65, 0x20, 0x6b, 0x37 };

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

    /** Hands a stream over; a refused one must have changed nothing. Returns whether it was taken
        (the baseline is restored then). */
    bool offer (IBStream& stream, const char* what, size_t index)
    {
        ++cases;
        const auto result = target->component->setState (&stream);

        if (result != kResultTrue)
        {
            EXPECT_EQ (target->saveState(), baseline) << what << " " << index << ": refused, yet settings changed";
            return false;
        }

        ++accepted;
        restoreBaseline();
        return true;
    }

    bool offer (Bytes bytes, const char* what, size_t index)
    {
        auto* stream = new MemoryStream (std::move (bytes));
        const auto taken = offer (*stream, what, index);
        stream->release();
        return taken;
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

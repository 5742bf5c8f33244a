// The forms of a VST 3 component state the plug-in accepts before the framework's wrapper parses
// them, built here from a processor state block.

#include "Vst3StateCheck.h"
#include "OrvaneK77RIdentity.h"
#include "SavedState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Serializes a fixed state through SavedState::write, with every parameter at 0.25, and copies the
// resulting memory block into a byte vector so the tests can splice and mutate it.
Bytes stateBlock()
{
    std::array<float, SavedState::numParameters> values {};
    values.fill (0.25f);
    const auto block = SavedState::write ("1.2.0", values, 14.5, 1);
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

void append (Bytes& bytes, const void* data, size_t size)
{
    const auto* b = static_cast<const unsigned char*> (data);
    bytes.insert (bytes.end(), b, b + size);
}

// Writes the most significant byte first, so 0x01020304 becomes 01 02 03 04; every numeric field
// of the bank and 'VstW' headers is written this way.
void appendBigEndian (Bytes& bytes, juce::uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((unsigned char) (value >> shift));
}

// Writes the least significant byte first, the order in which the private section stores its
// record size.
void appendLittleEndian64 (Bytes& bytes, juce::uint64 value)
{
    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back ((unsigned char) (value >> shift));
}

/** The framework's private section: eight zero bytes, the bypass record, its size (or a false
    one), the marker. */
Bytes privateSection (bool bypassed, juce::uint64 falseSize = 0)
{
    juce::MemoryOutputStream record;
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypassed, nullptr);
    tree.writeToStream (record);

    Bytes bytes (8, 0);
    append (bytes, record.getData(), record.getDataSize());
    // A falseSize of zero means the true record size is written, so zero itself can never be
    // forged through this parameter.
    appendLittleEndian64 (bytes, falseSize != 0 ? falseSize : record.getDataSize());
    // The marker goes in as its 15 characters only, with no terminating zero byte.
    append (bytes, "JUCEPrivateData", 15);
    return bytes;
}

Bytes bank (const Bytes& chunk, const char* kind = "FBCh", juce::uint32 version = 2, juce::uint32 id = OrvaneK77RIdentity::pluginCode)
{
    Bytes bytes;
    append (bytes, "CcnK", 4);
    // The byte size counts everything after the magic and this field: the 160-byte header
    // including the chunk-size word, less those 8 bytes, plus the chunk. A 100-byte chunk gives
    // 252.
    appendBigEndian (bytes, (juce::uint32) (160 - 8 + chunk.size()));
    append (bytes, kind, 4);
    appendBigEndian (bytes, version);
    appendBigEndian (bytes, id);
    appendBigEndian (bytes, OrvaneK77RIdentity::versionCode);
    // Zero-fills the header from offset 24, after the magic, size, kind, version, ID and version
    // code, up to offset 156. The chunk size goes at 156, so the chunk starts at 160.
    bytes.resize (156, 0);
    appendBigEndian (bytes, (juce::uint32) chunk.size());
    bytes.insert (bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

Bytes withHeader (const Bytes& bankBytes, juce::uint32 headerSize = 8, juce::uint32 version = 1)
{
    Bytes bytes;
    append (bytes, "VstW", 4);
    appendBigEndian (bytes, headerSize);
    appendBigEndian (bytes, version);
    // The fourth header word is left zero, which puts the bank at offset 16.
    appendBigEndian (bytes, 0);
    bytes.insert (bytes.end(), bankBytes.begin(), bankBytes.end());
    return bytes;
}

Bytes concat (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Bytes withZeroAfter (Bytes a)
{
    a.push_back (0);
    return a;
}

bool readable (const Bytes& bytes)
{
    return Vst3StateCheck::isReadable (bytes.data(), bytes.size());
}
} // namespace

TEST (Vst3StateCheck, TheFormsThePlugInAndVst2HostsWriteAreRead)
{
    // The chunk as the plug-in writes it: the state block followed directly by the framework's
    // private section.
    const auto chunk = concat (stateBlock(), privateSection (true));

    EXPECT_TRUE (readable (withHeader (bank (chunk)))) << "as the plug-in writes it";
    EXPECT_TRUE (readable (withHeader (bank (concat (stateBlock(), privateSection (false)))))) << "not bypassed";
    EXPECT_TRUE (readable (bank (chunk))) << "a bank as VST 2 hosts store it";
    EXPECT_TRUE (readable (withHeader (bank (stateBlock())))) << "the VST 2 plug-in's chunk, no private section";
    EXPECT_TRUE (readable (bank (chunk, "FBCh", 1))) << "bank version 1";
    EXPECT_TRUE (readable (chunk)) << "the bare chunk";
    EXPECT_TRUE (readable (stateBlock())) << "the bare state block";
}

TEST (Vst3StateCheck, IncompleteInconsistentOrForeignStatesAreRefused)
{
    const auto chunk = concat (stateBlock(), privateSection (true));
    const auto good = withHeader (bank (chunk));

    EXPECT_FALSE (readable ({}));
    // A null pointer must be refused even when it comes with a nonzero size.
    EXPECT_FALSE (Vst3StateCheck::isReadable (nullptr, 10));

    // Every proper prefix of the good state, from empty up to one byte short, must be refused.
    for (size_t length = 0; length < good.size(); ++length)
    {
        EXPECT_FALSE (readable (Bytes (good.begin(), good.begin() + (long) length))) << "truncated at " << length;
    }

    EXPECT_FALSE (readable (withZeroAfter (good))) << "a byte after the chunk";
    EXPECT_FALSE (readable (withHeader (bank (chunk), 9))) << "header size off by one";
    EXPECT_FALSE (readable (withHeader (bank (chunk), 0x7ffffff0))) << "header size beyond the stream";
    // 0xfffffff8 is -8 when read as a signed 32-bit value.
    EXPECT_FALSE (readable (withHeader (bank (chunk), 0xfffffff8))) << "negative header size";
    EXPECT_FALSE (readable (withHeader (bank (chunk), 8, 2))) << "header version";
    EXPECT_FALSE (readable (withHeader (bank (chunk, "FPCh")))) << "a program record read as a bank";
    EXPECT_FALSE (readable (withHeader (bank (chunk, "FxBk")))) << "a bank of parameter values";
    EXPECT_FALSE (readable (withHeader (bank (chunk, "FBCh", 3)))) << "bank version";
    EXPECT_FALSE (readable (withHeader (bank (chunk, "FBCh", 2, OrvaneK77RIdentity::fourCharCode ("Abcd"))))) << "another plug-in";

    auto falseChunkSize = good;
    // Offset 172 is the 16-byte 'VstW' header plus 156 into the bank. That is the top byte of the
    // big-endian chunk size, so 0x80 sets its sign bit.
    falseChunkSize[16 + 156] = 0x80; // negative
    EXPECT_FALSE (readable (falseChunkSize));

    // The private section: its size beyond the chunk, a record that is not the bypass, and a
    // state block whose length disagrees with the chunk.
    for (const auto falseSize : { juce::uint64 (1) << 50, juce::uint64 (chunk.size()), juce::uint64 (1) })
    {
        // Each forged size replaces the little-endian size word written after the bypass record.
        EXPECT_FALSE (readable (concat (stateBlock(), privateSection (true, falseSize)))) << falseSize;
    }

    auto otherRecord = chunk;
    // Skips the state block and the private section's 8 zero bytes, then flips one bit two bytes
    // into the bypass record.
    otherRecord[stateBlock().size() + 8 + 2] ^= 0x20;
    EXPECT_FALSE (readable (otherRecord));

    auto longerText = stateBlock();
    longerText[4] = (unsigned char) (longerText[4] + 1);
    EXPECT_FALSE (readable (longerText));
    EXPECT_FALSE (readable (withZeroAfter (stateBlock()))) << "a byte after the state block";

    auto preset = good;
    std::memcpy (preset.data(), "VST3", 4);
    EXPECT_FALSE (readable (preset)) << "a preset file is not a component state";

    // One byte past the size limit, which must be refused whatever its content.
    Bytes huge (Vst3StateCheck::maxStateSize + 1, ' ');
    EXPECT_FALSE (readable (huge));
}

// Counts heap allocations made on the render thread while the unit renders. The program is linked
// with the C allocation functions wrapped (see CMakeLists.txt) and replaces operator new, so every
// allocation of the adapter, the stand-in, the processor and the framework passes through here.

#include "FakeAUHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

extern "C"
{
    void* __real_malloc (size_t);
    void* __real_calloc (size_t, size_t);
    void* __real_realloc (void*, size_t);
    void* __real_aligned_alloc (size_t, size_t);
    int __real_posix_memalign (void**, size_t, size_t);
}

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

void note() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

extern "C"
{
    void* __wrap_malloc (size_t size)
    {
        note();
        return __real_malloc (size);
    }
    void* __wrap_calloc (size_t n, size_t size)
    {
        note();
        return __real_calloc (n, size);
    }
    void* __wrap_realloc (void* p, size_t size)
    {
        note();
        return __real_realloc (p, size);
    }
    void* __wrap_aligned_alloc (size_t a, size_t size)
    {
        note();
        return __real_aligned_alloc (a, size);
    }
    int __wrap_posix_memalign (void** p, size_t a, size_t size)
    {
        note();
        return __real_posix_memalign (p, a, size);
    }
}

void* operator new (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
/** A host's output buffer list with its samples, built before the renders. */
struct OutputList
{
    OutputList (int channels, int frames, bool interleaved)
        : samples ((size_t) channels * (size_t) frames), storage (sizeof (AudioBufferList) + sizeof (AudioBuffer) * (size_t) channels)
    {
        const auto buffers = interleaved ? 1 : channels;
        auto* l = list();
        l->mNumberBuffers = (UInt32) buffers;

        for (int b = 0; b < buffers; ++b)
            l->mBuffers[b] = { interleaved ? (UInt32) channels : 1u, (UInt32) (sizeof (float) * (size_t) (interleaved ? channels : 1) * (size_t) frames), samples.data() + (size_t) b * (size_t) frames };
    }

    AudioBufferList* list() { return reinterpret_cast<AudioBufferList*> (storage.data()); }

    std::vector<float> samples;
    std::vector<unsigned char> storage;
};
} // namespace

TEST (AudioUnitAllocation, CountingSeesAllocations)
{
    counting = true;
    allocations = 0;
    auto* p = new juce::String ("not empty");
    counting = false;
    delete p;
    EXPECT_GT (allocations, 0) << "the counting hook itself works";
}

TEST (AudioUnitAllocation, RenderAllocatesNothing)
{
    // From the first block on, in every layout: interleaved or not, side chain connected,
    // removed and connected again between blocks, bypassed, oversampled, any block size up to
    // the maximum.
    constexpr int maxFrames = 512;

    for (const auto interleaved : { false, true })
    {
        for (const auto channels : { 1, 2 })
        {
            for (const auto factor : { 1, 4 })
            {
                const auto what = ::testing::Message() << (interleaved ? "interleaved" : "non-interleaved") << ", " << channels << " channels, factor " << factor;
                FakeAUHost host;

                for (const auto& [scope, element] : { std::pair<AudioUnitScope, AudioUnitElement> { kAudioUnitScope_Output, 0 }, { kAudioUnitScope_Input, 0 }, { kAudioUnitScope_Input, 1 } })
                    ASSERT_EQ (host.setFormat (scope, element, (UInt32) channels, 48000.0, interleaved), noErr) << what;

                ASSERT_EQ (host.setMaxFrames (maxFrames), noErr);
                ASSERT_EQ (host.feed (0, testSignal (channels, 16 * maxFrames, 48000.0, 0.3f, 1)), noErr);
                ASSERT_EQ (host.feed (1, testSignal (channels, 16 * maxFrames, 48000.0, 0.9f, 2)), noErr);
                host.processor().setOversamplingFactor (factor);
                ASSERT_EQ (host.initialize(), noErr);

                OutputList output (channels, maxFrames, interleaved);
                AudioTimeStamp timeStamp {};
                const int sizes[] = { maxFrames, 1, 37, maxFrames, 300, maxFrames, 5, maxFrames, 128, maxFrames };

                for (int b = 0; b < (int) std::size (sizes); ++b)
                {
                    // Host calls between blocks may allocate; the render must not.
                    if (b == 3)
                    {
                        ASSERT_EQ (host.disconnect (1), noErr);
                    }

                    if (b == 5)
                    {
                        ASSERT_EQ (host.feed (1, testSignal (channels, 16 * maxFrames, 48000.0, 0.9f, 2)), noErr);
                    }

                    ASSERT_EQ (host.setUInt32 (kAudioUnitProperty_BypassEffect, b == 6 || b == 7 ? 1 : 0), noErr);
                    ASSERT_EQ (host.setParameter (7, (float) (b % 16)), noErr);

                    for (UInt32 i = 0; i < output.list()->mNumberBuffers; ++i)
                        output.list()->mBuffers[i].mDataByteSize = (UInt32) (sizeof (float) * output.list()->mBuffers[i].mNumberChannels * (size_t) sizes[b]);

                    AudioUnitRenderActionFlags flags = 0;
                    counting = true;
                    allocations = 0;
                    const auto status = AudioUnitRender (host.unit(), &flags, &timeStamp, 0, (UInt32) sizes[b], output.list());
                    counting = false;
                    timeStamp.mSampleTime += sizes[b];

                    ASSERT_EQ (status, noErr) << what << ", block " << b;
                    EXPECT_EQ (allocations, 0) << what << ", block " << b << " of " << sizes[b];
                }
            }
        }
    }
}

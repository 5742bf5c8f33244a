// Counts heap allocations made on the test thread while it processes blocks. The program is
// linked with the C allocation functions wrapped (see CMakeLists.txt) and replaces operator new,
// so every allocation of our code and of the framework's passes through here.

#include "ProcessorTestSupport.h"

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

/** Counts the allocations of one scope on this thread. */
struct AllocationCounter
{
    AllocationCounter()
    {
        allocations = 0;
        counting = true;
    }
    ~AllocationCounter() { counting = false; }
    int count() const noexcept { return allocations; }
};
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

void* operator new (std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;

    if (posix_memalign (&p, std::max ((std::size_t) alignment, sizeof (void*)), size == 0 ? 1 : size) == 0)
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

using namespace ProcessorTestSupport;

namespace
{
constexpr auto vst3 = juce::AudioProcessor::wrapperType_VST3;
}

TEST (Allocation, CountingSeesAllocations)
{
    AllocationCounter counter;
    auto* p = new juce::String ("not empty");
    delete p;
    EXPECT_GT (counter.count(), 0) << "the counting hook itself works";
}

TEST (Allocation, SteadyStateBlocksAllocateNothing)
{
    for (const auto factor : { 1, 4 })
    {
        auto processor = makePrepared (vst3, 2, true, 48000.0, 512);
        processor->setInputBusActive (1, true);
        processor->setOversamplingFactor (factor);

        std::vector<juce::AudioBuffer<float>> inputs;

        for (int i = 0; i < 16; ++i)
            inputs.push_back (sineBlock (4, i % 2 == 0 ? 512 : 1 + 37 * i, 440.0, 48000.0, 0.6f, i * 512));

        juce::MidiBuffer midi;

        // Warm-up block (may take up the new factor's models).
        auto warm = inputs[0];
        processor->processBlock (warm, midi);

        for (int i = 0; i < 16; ++i)
        {
            // Settings change between blocks, as automation and the editor do.
            processor->setParameter (ParameterIndex::meter, (float) (i % 3) * 0.5f);
            processor->setParameter (ParameterIndex::bypass, i % 5 == 0 ? 1.0f : 0.0f);
            processor->setParameter (ParameterIndex::mix, 0.5f + 0.03f * (float) i);

            if (i == 7)
                processor->setCurrentProgram (3);

            if (i == 9)
                processor->selectSlot (1);

            auto buffer = inputs[(size_t) i];
            AllocationCounter counter;

            if (i % 4 == 3)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);

            EXPECT_EQ (counter.count(), 0) << "factor " << factor << ", block " << i;
        }
    }
}

TEST (Allocation, ChangeOfOversamplingFactorIsTakenUpWithoutAllocating)
{
    auto processor = makePrepared (vst3, 2, true, 48000.0, 512);
    processor->setInputBusActive (1, true);
    juce::MidiBuffer midi;

    for (const auto factor : { 2, 16, 1, 8, 4 })
    {
        auto before = sineBlock (4, 512, 440.0, 48000.0, 0.6f);
        processor->processBlock (before, midi);

        processor->setOversamplingFactor (factor);

        auto buffer = sineBlock (4, 512, 440.0, 48000.0, 0.6f);
        AllocationCounter counter;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0) << "taking up factor " << factor;
    }
}

TEST (Allocation, PreparedFactorChangeEqualsReprepareInsideTheBlock)
{
    auto prepared = makePrepared (vst3, 2, true, 48000.0, 512);
    auto inPlace = makePrepared (vst3, 2, true, 48000.0, 512);
    inPlace->setReprepareInsideBlock (true);

    for (auto* processor : { prepared.get(), inPlace.get() })
    {
        processor->setInputBusActive (1, true);
        processor->setCurrentProgram (3);
    }

    juce::int64 position = 0;

    for (const auto factor : { 1, 4, 4, 2, 16, 1 })
    {
        prepared->setOversamplingFactor (factor);
        inPlace->setOversamplingFactor (factor);

        for (int b = 0; b < 6; ++b, position += 512)
        {
            const auto input = sineBlock (4, 512, 150.0, 48000.0, 0.9f, position);
            ASSERT_TRUE (identical (process (*prepared, input), process (*inPlace, input)))
                << "factor " << factor << ", block " << b;
            ASSERT_EQ (prepared->getMeterLevel(), inPlace->getMeterLevel());
        }
    }
}

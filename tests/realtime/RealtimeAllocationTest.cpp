// Proof that the audio path never touches the heap: this binary replaces the global allocation
// functions (and, outside the sanitizers, glibc's malloc family) with counting ones.

#include "processor/KorvalinSyncProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define KORVALIN_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KORVALIN_SANITIZED 1
#endif

namespace
{

#if ! defined(KORVALIN_SANITIZED) && defined(__GLIBC__)
// Tells the operator new and delete helpers whether the malloc family below does the counting, so
// that one allocation is not counted at both levels.
constexpr bool mallocCounted = true;
#else
constexpr bool mallocCounted = false;
#endif

// Kept per thread, so work on other threads during a measurement does not disturb the counts. The
// hooks run inside malloc itself, so this state has to be plain values that need no allocation of
// their own.
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long releaseCount = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

void noteRelease (void* p) noexcept
{
    // Freeing null releases nothing, so it is left out and the count stays one for each real
    // block.
    if (counting && p != nullptr)
        ++releaseCount;
}

// Where malloc itself is counted, operator new is counted through it.
void* allocate (std::size_t size)
{
    if (! mallocCounted)
        noteAllocation();

    // operator new must return a non-null pointer even for size 0, while malloc (0) may return
    // null. Asking for one byte keeps that from looking like a failure.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (! mallocCounted)
        noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc is given a size that is a multiple of the alignment. With size 100 and
    // alignment 64 this is 163 / 64 * 64 = 128; size 0 stays 0 and is replaced by one full
    // alignment unit below.
    const auto rounded = (size + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (! mallocCounted)
        noteRelease (p);
    // free takes blocks from both malloc and aligned_alloc, so this one function serves the plain
    // and the aligned forms of delete.
    std::free (p);
}

} // namespace

// The malloc family is counted as well where glibc lets a program replace it; the sanitizers
// provide their own allocator, so there only operator new and delete are counted.
#if ! defined(KORVALIN_SANITIZED) && defined(__GLIBC__)
extern "C"
{
// glibc's own entry points. The replacements below must forward to these, because calling malloc
// or free by name from inside them would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    // A realloc is noted as one allocation and no release, even if the block moves, so the two
    // counts need not match after one. For a check against zero, one of them is enough.
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    noteRelease (p);
    __libc_free (p);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* valloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (4096, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    *out = __libc_memalign (alignment, size);
    // posix_memalign reports failure through its return value, so the error number is returned
    // here and not stored in errno.
    return *out != nullptr ? 0 : 12;  // ENOMEM
}
}
#endif

// Every replaceable form of the global allocation and deallocation functions.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms must report failure as null. allocate throws, and an exception leaving a
    // noexcept function would end the program.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
// The compiler picks the align_val_t forms for types with more than the default alignment; without
// them such allocations would miss the counter.
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

// All forms of delete end in the same release, since every form of new takes its memory from the
// malloc family. The size and alignment arguments are not needed to free a block.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

namespace korvalin
{
namespace
{

// A copy of both counters, which stays valid after counting has stopped.
struct AllocationCounts
{
    long allocations = 0;
    long releases = 0;
};

/** Counts the calling thread's heap allocations and releases while it lives. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount()
    {
        // The counters are cleared before counting is switched on. Use one object at a time on a
        // thread: an inner one would clear the outer one's counts and stop its counting when it
        // ends.
        allocationCount = 0;
        releaseCount = 0;
        counting = true;
    }

    ~ScopedAllocationCount() { counting = false; }

    AllocationCounts get() const { return { allocationCount, releaseCount }; }

    // Not copyable, because the destructor of a copy would switch counting off while the original
    // is still in use.
    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
};

// Backs up the test below: a counter that saw nothing would also report zero there, so this one
// shows that known allocations are seen.
TEST (RealtimeAllocation, TheCounterSeesAllocations)
{
    ScopedAllocationCount count;
    auto* p = new int (3);
    delete p;
    auto v = std::make_unique<float[]> (100);
    v.reset();

    if (mallocCounted)
        std::free (std::malloc (16));

    // Taken before the checks, which may allocate themselves while the count object is still
    // alive.
    const auto counts = count.get();
    // The int and the array make two. The direct malloc makes the third, and runs only where
    // malloc is counted.
    EXPECT_EQ (counts.allocations, mallocCounted ? 3 : 2);
    EXPECT_EQ (counts.releases, mallocCounted ? 3 : 2);
}

// With malloc replaced in this file, GCC can no longer assume JUCE's inlined buffer allocation
// succeeds and flags the channel-pointer setup as a possible null dereference.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

/** A play head that answers every block, so the host-position path runs too. */
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (126.0);
        info.setPpqPosition (ppq);
        return info;
    }

    // Moved on by the test between blocks, so the position differs from one block to the next.
    double ppq = 0.0;
};

TEST (RealtimeAllocation, ProcessBlockNeverTouchesTheHeap)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        KorvalinSyncProcessor processor;
        PlayingHead head;
        processor.setPlayHead (&head);
        // Announces 512 samples, while the blocks below go up to 20000, so blocks larger than
        // announced must get by without the heap as well.
        processor.prepareToPlay (rate, 512);

        // Every buffer and signal is made before counting starts.
        const int blockSizes[] { 1, 7, 32, 64, 100, 128, 333, 512, 1024, 1100, 4096, 16384, 20000 };
        std::vector<juce::AudioBuffer<float>> stereoBlocks, monoBlocks;
        // A fixed seed gives the same noise in every run.
        juce::Random random (42);

        for (const auto size : blockSizes)
        {
            juce::AudioBuffer<float> stereo (2, size), mono (1, size);

            for (int i = 0; i < size; ++i)
            {
                // A click of 40 samples starts every 9000 samples, counted from the start of each
                // buffer. A block of 32 is all click, and one of 20000 holds three.
                const auto click = (i % 9000) < 40 ? 0.9f : 0.0f;
                const auto tone = 0.3f * std::sin (0.05f * static_cast<float> (i));
                stereo.setSample (0, i, tone + click + 0.05f * (random.nextFloat() - 0.5f));
                // The click has the opposite sign here, so the two channels differ and it cancels
                // in their sum.
                stereo.setSample (1, i, tone - click);
                mono.setSample (0, i, tone + 0.1f * (random.nextFloat() - 0.5f));
            }

            stereoBlocks.push_back (std::move (stereo));
            monoBlocks.push_back (std::move (mono));
        }

        // A layout unlike the default: twelve bands of one octave each. Band 0 covers 20 to 40 Hz
        // and band 11 starts at 40960 Hz, above half of either sample rate.
        auto otherLayout = makeDefaultBandConfig();
        otherLayout.count = 12;
        for (int band = 0; band < maxBands; ++band)
        {
            otherLayout.bands[band].loHz = 20.0f * std::pow (2.0f, static_cast<float> (band));
            otherLayout.bands[band].hiHz = 40.0f * std::pow (2.0f, static_cast<float> (band));
        }

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> empty;  // no channels, no samples
        long samples = 0;
        AllocationCounts counts;

        {
            // The inner scope ends counting before the checks below, so their own allocations stay
            // out of the result.
            ScopedAllocationCount count;

            for (int block = 0; block < 3000; ++block)
            {
                // 7 and 13 have no common factor, so each run of 13 blocks visits all 13 sizes
                // once. block / 13 shifts the order: block 0 starts at index 0, block 13 at (91 +
                // 1) % 13 = 1. Sizes thus follow each other in changing order.
                const auto which = static_cast<size_t> ((block * 7 + block / 13) % static_cast<int> (std::size (blockSizes)));
                auto& buffer = (block % 5 == 4) ? monoBlocks[which] : stereoBlocks[which];

                // Hits blocks 350, 1050, 1750 and 2450, switching to the other layout and back
                // twice. Making and writing the layout happens while counting, so this must not
                // allocate either.
                if (block % 700 == 350)
                    processor.bandLayoutBuffer.write ((block / 700) % 2 == 0 ? otherLayout : makeDefaultBandConfig());

                // Hits blocks 0, 997, 1994 and 2991, so the very first call after prepareToPlay is
                // an empty one.
                if (block % 997 == 0)
                    processor.processBlock (empty, midi);

                processor.processBlock (buffer, midi);
                head.ppq += 0.25;
                samples += buffer.getNumSamples();
            }

            counts = count.get();
        }

        EXPECT_EQ (counts.allocations, 0) << rate << " Hz, " << samples << " samples";
        EXPECT_EQ (counts.releases, 0) << rate << " Hz";
        // Also shows that analysis really ran; without frames the zero counts would prove little.
        EXPECT_GT (processor.frameBuffer.read().frameIndex, 255);  // the slot FIFO ran full on the way
        // head is declared after processor and so is destroyed first. Clearing the pointer keeps
        // the processor from holding a dead play head.
        processor.setPlayHead (nullptr);
    }
}

} // namespace
} // namespace korvalin

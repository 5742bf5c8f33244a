#pragma once

/**
    The longest block the format layers prepare the framework and the processor for, whatever
    maximum a host announces: an absurd announcement (2^28 samples, INT_MAX) would otherwise make
    an instance hold gigabytes. Longer blocks run in slices of at most this length. No ordinary
    host's blocks are that long, so their blocks pass whole.
*/
namespace BoundedBlockLength
{
/** The bound, in samples. */
constexpr int samples = 8192;

/** The block length to prepare for when a host announces `announced` (at least 1). */
constexpr int forAnnounced (long long announced) noexcept
{
    return announced < 1 ? 1 : (announced > samples ? samples : (int) announced);
}
} // namespace BoundedBlockLength

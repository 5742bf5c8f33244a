#pragma once

#include <cstddef>

/**
    Decides whether a VST 3 component state is one the plug-in can read, before the framework's
    VST 3 wrapper parses it.

    The wrapper reads the headers of a state without checking them against the data it holds: a
    truncated, oversized or forged state would make it read far outside the stream. A state is
    therefore handed on only when it has one of the forms the wrapper parses, complete and
    consistent, and carries a saved state of this plug-in:

    - the VST 2 compatible form the plug-in writes: the 'VstW' header (its size field, version 1),
      then a VST 2 bank in opaque-chunk form ('CcnK', 'FBCh', version 1 or 2, this plug-in's ID)
      whose chunk ends the stream, complete;
    - the same bank without the 'VstW' header, as VST 2 hosts store it;
    - the bare chunk.

    The chunk is the processor's state block (exactly: its length field and its closing zero byte
    agree with the chunk's size), optionally followed by the framework's private
    section (eight zero bytes, the bypass record, its size and "JUCEPrivateData"); the private
    section must be empty or the bypass record exactly as the framework writes it. A preset file
    ("VST3" header) is not a component state and is refused.
*/
namespace Vst3StateCheck
{
/** The largest state accepted: far beyond any state the plug-in writes (about a kilobyte). */
constexpr std::size_t maxStateSize = 1 << 20;

/** Whether a whole component state, as the host's stream holds it, can be read. */
bool isReadable (const void* data, std::size_t size);
} // namespace Vst3StateCheck

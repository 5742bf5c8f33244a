#pragma once

namespace TQR
{
/** A normalised second-order section: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. */
struct BiquadCoefficients
{
    float b0 = 1.0f; ///< feed-forward, current input
    float b1 = 0.0f; ///< feed-forward, input one sample back
    float b2 = 0.0f; ///< feed-forward, input two samples back
    float a1 = 0.0f; ///< feedback, output one sample back
    float a2 = 0.0f; ///< feedback, output two samples back
};

/** One channel of a biquad: its section and the two state variables of the transposed direct form II. */
struct BiquadState
{
    BiquadCoefficients coefficients; ///< the section this channel runs
    float v1 = 0.0f; ///< state one sample ahead
    float v2 = 0.0f; ///< state two samples ahead
};

/**
    The single-precision biquad in transposed direct form II, computing per sample

        y = b0 x + v1,   v1 = (b1 x - a1 y) + v2,   v2 = b2 x - a2 y

    in exactly that order of operations, and snapping each state variable to 0 at the end of a
    block when it lies within +-1e-8 (or is NaN), so that a filter decaying in silence never runs
    on subnormal numbers. That is, sample for sample, what the framework's IIR filter computes,
    without the spin lock it takes around every block.

    Several stages in a row on one channel, or on two channels side by side, run software-
    pipelined (stage k works on sample i - k while stage k + 1 works on sample i - k - 1), each
    stage and channel in its own lane of a vector register of four floats; each lane performs the
    scalar operations above in the same order, so the result is bit for bit that of running each
    stage over the whole block in turn, in the SSE2 and the AVX2 build alike (see SimdDispatch).
*/
struct Biquad
{
    /** The state variables' snap limit at the end of each block. */
    static constexpr float snapLimit = 1.0e-8f;

    /** Runs one channel's block in place through one stage. Does nothing for numSamples below 1. */
    static void processBlock (BiquadState& state, float* data, int numSamples) noexcept;

    /** Runs one channel's block in place through several stages in a row (states[0] first), with
        the same result as processBlock() for each in turn. */
    static void processChain (BiquadState* const* states, int numStates, float* data, int numSamples) noexcept;

    /** Runs two channels' blocks (distinct buffers), each in place, through chains of the same
        length (firstStates[s] and secondStates[s] of the same position, their sections may
        differ), with the same result for each as processChain() on it. */
    static void processChainPair (BiquadState* const* firstStates,
                                  BiquadState* const* secondStates,
                                  int numStates,
                                  float* firstData,
                                  float* secondData,
                                  int numSamples) noexcept;

    /** Runs two channels' blocks through one stage each: processChainPair() for a single stage. */
    static void processPair (BiquadState& first, BiquadState& second, float* firstData, float* secondData, int numSamples) noexcept;
};
} // namespace TQR

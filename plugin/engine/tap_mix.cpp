/*
 * Sums a run's tap windows into one output, mixes it against the dry signal, and tracks running
 * peaks, using GCC vector types four or eight floats wide. sumTapsAndMix and takePeak use the
 * eight-lane AVX2 build when kWide is set and otherwise fall back to four lanes. sumAll maps the
 * weighted and constant flags to one of four sumRun instantiations. sumRun walks the frames in
 * blocks of four vectors, then single vectors, then single floats, each handled by sumBlock and
 * mix.
 */
#include "tap_mix.h"

#include <cmath>
#include <cstring>

// Where the processor has AVX2, the loops run eight lanes wide; else four.
// No fused multiply-add either way: the build keeps every product rounded.
// Not on Windows, whose compilers here do not keep the stack aligned for
// eight-lane values.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define MORLUNE_WIDE_LANES 1
#endif

// Eight-lane values pass only between inlined functions of this file; the
// ABI a call with them would have does not matter.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace Morlune2
{

namespace
{

// Sixteen and thirty-two bytes hold four and eight floats; the integer twins let peakOf reach the
// bits of the same lanes.
typedef float Lanes4 __attribute__((vector_size(16)));
typedef int32_t LaneBits4 __attribute__((vector_size(16)));
typedef float Lanes8 __attribute__((vector_size(32)));
typedef int32_t LaneBits8 __attribute__((vector_size(32)));

// Floats per lane type: 4, 8, or 1 for a plain float, so the same templates also handle the scalar
// tail.
template <typename T> constexpr int32_t kWidth = sizeof(T) / sizeof(float);

template <typename T> inline T loadAt(const float* p)
{
    // Copying bytes places no alignment demand on the pointer, whereas dereferencing a vector type
    // would assume 16 or 32 byte alignment.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> inline void storeAt(float* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename T, bool Constant> T mix(T dry, T sum, const RunGains& g, int32_t i)
{
    // The constant case multiplies every lane by the same scalar gains; the other loads each gain
    // array at the same frames as the dry samples, with the same bracketing, so both match the
    // frame by frame result.
    if constexpr (Constant)
        return ((dry * g.dry) - ((sum * g.wet) * g.tempoFade)) * g.output * g.fade;
    else
        return ((dry * loadAt<T>(g.dryFrames + i)) -
                ((sum * loadAt<T>(g.wetFrames + i)) * loadAt<T>(g.tempoFadeFrames + i))) *
               loadAt<T>(g.outputFrames + i) * loadAt<T>(g.fadeFrames + i);
}

// Frames i .. i + V * width - 1: V independent sums, so that the additions
// of one tap do not wait for one another.
template <typename T, int32_t V, bool Weighted, bool Constant>
inline void sumBlock(const TapWindow* taps, int32_t tapCount, const float* dry, const RunGains& g,
                     float* output, int32_t i)
{
    constexpr int32_t w = kWidth<T>;
    T sum[V];
    for (int32_t v = 0; v < V; ++v)
        sum[v] = T{};
    // Taps form the outer loop so that each sum stays in a register across all taps, and each
    // frame's additions follow the tap order.
    for (int32_t t = 0; t < tapCount; ++t)
    {
        const float* samples = taps[t].samples + i;
        const float gain = taps[t].gain;
        for (int32_t v = 0; v < V; ++v)
        {
            T term = loadAt<T>(samples + v * w) * gain;
            if constexpr (Weighted)
                term = term * loadAt<T>(taps[t].weight + i + v * w);
            sum[v] = sum[v] + term;
        }
    }
    for (int32_t v = 0; v < V; ++v)
        storeAt(output + i + v * w,
                mix<T, Constant>(loadAt<T>(dry + i + v * w), sum[v], g, i + v * w));
}

template <typename Lanes, bool Weighted, bool Constant>
inline void sumRun(const TapWindow* taps, int32_t tapCount, const float* dry, const RunGains& g,
                   float* output, int32_t frames)
{
    constexpr int32_t w = kWidth<Lanes>;
    int32_t i = 0;
    // With four lanes and 37 frames: two blocks of 16 frames reach 32, one single vector reaches
    // 36, and one float handles frame 36.
    for (; i + 4 * w <= frames; i += 4 * w)
        sumBlock<Lanes, 4, Weighted, Constant>(taps, tapCount, dry, g, output, i);
    for (; i + w <= frames; i += w)
        sumBlock<Lanes, 1, Weighted, Constant>(taps, tapCount, dry, g, output, i);
    for (; i < frames; ++i)
        sumBlock<float, 1, Weighted, Constant>(taps, tapCount, dry, g, output, i);
}

inline float larger(float magnitude, float peak)
{
    return magnitude > peak ? magnitude : peak;
}

template <typename Lanes>
inline void sumAll(const TapWindow* taps, int32_t tapCount, bool weighted, const float* dry,
                   const RunGains& gains, float* output, int32_t frames)
{
    // Choosing the instantiation here keeps the flags out of the per frame loops.
    if (weighted && gains.constant)
        sumRun<Lanes, true, true>(taps, tapCount, dry, gains, output, frames);
    else if (weighted)
        sumRun<Lanes, true, false>(taps, tapCount, dry, gains, output, frames);
    else if (gains.constant)
        sumRun<Lanes, false, true>(taps, tapCount, dry, gains, output, frames);
    else
        sumRun<Lanes, false, false>(taps, tapCount, dry, gains, output, frames);
}

template <typename Lanes, typename LaneBits>
inline void peakOf(float& peak, const float* samples, int32_t count)
{
    constexpr int32_t w = kWidth<Lanes>;
    // Every lane starts from the incoming peak, so a quieter block never lowers it.
    Lanes partial;
    for (int32_t l = 0; l < w; ++l)
        partial[l] = peak;
    int32_t i = 0;
    for (; i + w <= count; i += w)
    {
        // Clearing the sign bit gives each lane's magnitude, as fabs does for the tail below.
        const Lanes magnitude = (Lanes)((LaneBits)loadAt<Lanes>(samples + i) & 0x7fffffff);
        partial = magnitude > partial ? magnitude : partial;
    }
    float result = peak;
    for (int32_t l = 0; l < w; ++l)
        result = larger(partial[l], result);
    for (; i < count; ++i)
        result = larger(std::fabs(samples[i]), result);
    peak = result;
}

#ifdef MORLUNE_WIDE_LANES
// flatten inlines every call within the function, so the templates are generated here under the
// AVX2 target instead of being called as copies built without it.
__attribute__((target("avx2"), flatten)) void sumAllWide(const TapWindow* taps, int32_t tapCount,
                                                         bool weighted, const float* dry,
                                                         const RunGains& gains, float* output,
                                                         int32_t frames)
{
    sumAll<Lanes8>(taps, tapCount, weighted, dry, gains, output, frames);
}

__attribute__((target("avx2"), flatten)) void peakOfWide(float& peak, const float* samples,
                                                         int32_t count)
{
    peakOf<Lanes8, LaneBits8>(peak, samples, count);
}

// Evaluated once during static initialisation; the comma operator makes __builtin_cpu_init run
// before the feature query.
const bool kWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

} // namespace

void sumTapsAndMix(const TapWindow* taps, int32_t tapCount, bool weighted, const float* dry,
                   const RunGains& gains, float* output, int32_t frames)
{
#ifdef MORLUNE_WIDE_LANES
    if (kWide)
        return sumAllWide(taps, tapCount, weighted, dry, gains, output, frames);
#endif
    sumAll<Lanes4>(taps, tapCount, weighted, dry, gains, output, frames);
}

void takePeak(float& peak, const float* samples, int32_t count)
{
#ifdef MORLUNE_WIDE_LANES
    if (kWide)
        return peakOfWide(peak, samples, count);
#endif
    peakOf<Lanes4, LaneBits4>(peak, samples, count);
}

} // namespace Morlune2

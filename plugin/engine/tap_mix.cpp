#include "tap_mix.h"

#include <cmath>
#include <cstring>

// Where the platform can pick a routine at load time, the loops are also
// built for AVX2 (no fused multiply-add: the build keeps every product
// rounded) and the wider one runs where the processor has it.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define MORLUNE_WIDE_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#else
#define MORLUNE_WIDE_CLONES
#endif

// Eight-lane values pass only between inlined functions of this file; the
// ABI a call with them would have does not matter.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace
{

typedef float Lanes __attribute__((vector_size(32)));
typedef int32_t LaneBits __attribute__((vector_size(32)));

template <typename T> constexpr int32_t kWidth = sizeof(T) / sizeof(float);

template <typename T> T loadAt(const float* p);
template <> inline float loadAt<float>(const float* p)
{
    return *p;
}
template <> inline Lanes loadAt<Lanes>(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeAt(float* p, float v)
{
    *p = v;
}
inline void storeAt(float* p, Lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename T, bool Constant> T mix(T dry, T sum, const RunGains& g, int32_t i)
{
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

template <bool Weighted, bool Constant>
inline void sumRun(const TapWindow* taps, int32_t tapCount, const float* dry, const RunGains& g,
                   float* output, int32_t frames)
{
    constexpr int32_t w = kWidth<Lanes>;
    int32_t i = 0;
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

} // namespace

MORLUNE_WIDE_CLONES
void sumTapsAndMix(const TapWindow* taps, int32_t tapCount, bool weighted, const float* dry,
                   const RunGains& gains, float* output, int32_t frames)
{
    if (weighted && gains.constant)
        sumRun<true, true>(taps, tapCount, dry, gains, output, frames);
    else if (weighted)
        sumRun<true, false>(taps, tapCount, dry, gains, output, frames);
    else if (gains.constant)
        sumRun<false, true>(taps, tapCount, dry, gains, output, frames);
    else
        sumRun<false, false>(taps, tapCount, dry, gains, output, frames);
}

MORLUNE_WIDE_CLONES
void takePeak(float& peak, const float* samples, int32_t count)
{
    constexpr int32_t w = kWidth<Lanes>;
    Lanes partial;
    for (int32_t l = 0; l < w; ++l)
        partial[l] = peak;
    int32_t i = 0;
    for (; i + w <= count; i += w)
    {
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

// Repeatable white noise for the engine's tests and benchmarks.
#pragma once

#include <cstdint>

// Samples in -0.5 .. 0.5 from a linear congruential generator; the same
// seed gives the same sequence on every platform.
class WhiteNoise
{
public:
    explicit WhiteNoise(uint32_t seed) : state(seed) {}

    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }

private:
    uint32_t state;
};

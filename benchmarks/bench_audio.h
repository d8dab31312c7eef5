// Stereo noise in and a buffer out, one block long, for the engine benchmarks.
#pragma once

#include <cstdint>
#include <vector>

template <int32_t Frames> struct BenchAudio
{
    static constexpr int32_t kChannels = 2;

    BenchAudio()
    {
        uint32_t state = 12345;
        for (int32_t c = 0; c < kChannels; ++c)
        {
            input[c].resize(Frames);
            output[c].resize(Frames);
            for (float& sample : input[c])
            {
                state = state * 1664525u + 1013904223u;
                sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
            }
            inputs[c] = input[c].data();
            outputs[c] = output[c].data();
        }
    }

    std::vector<float> input[kChannels];
    std::vector<float> output[kChannels];
    const float* inputs[kChannels];
    float* outputs[kChannels];
};

// Stereo noise in and a buffer out, one block long, for the engine benchmarks.
#pragma once

#include "white_noise.h"

#include <cstdint>
#include <vector>

template <int32_t Frames> struct BenchAudio
{
    static constexpr int32_t kChannels = 2;

    BenchAudio()
    {
        WhiteNoise noise(12345);
        for (int32_t c = 0; c < kChannels; ++c)
        {
            input[c].resize(Frames);
            output[c].resize(Frames);
            for (float& sample : input[c])
                sample = noise.next();
            inputs[c] = input[c].data();
            outputs[c] = output[c].data();
        }
    }

    std::vector<float> input[kChannels];
    std::vector<float> output[kChannels];
    const float* inputs[kChannels];
    float* outputs[kChannels];
};

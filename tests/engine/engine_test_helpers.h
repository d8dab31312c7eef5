#pragma once

#include "tap_delay_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// An engine set up as its owner sets it up: rate, channels, mix, reset.
// Dry/wet 0.5 and 0 dB make the dry and the wet gain 1 (the wet 0.99999994).
inline void prepareEngine(TapDelayEngine& engine, float sampleRate, int32_t inputs, int32_t outputs,
                          float dryWet = 0.5f, float gainDb = 0.0f)
{
    engine.setSampleRate(sampleRate);
    engine.setInputChannels(inputs);
    engine.setAuxChannels(0);
    engine.setOutputChannels(outputs);
    engine.setDryWet(dryWet);
    engine.setOutputGain(gainDb);
    engine.reset();
}

// The positions that sound, in ascending order.
inline std::vector<int> activePositions(const TapSet& set)
{
    std::vector<int> positions;
    for (int k = 0; k < kNumTapPositions; ++k)
        if (set.active[k])
            positions.push_back(k);
    return positions;
}

inline bool sameTapSet(const TapSet& a, const TapSet& b)
{
    return std::memcmp(&a, &b, sizeof(TapSet)) == 0;
}

struct Tap
{
    int32_t position;
    float gain;
};

// Writes a pattern straight into the newest tap set and makes it sound at once.
inline void setPattern(TapDelayEngine& engine, int32_t spacingSamples, int32_t predelaySamples,
                       std::initializer_list<Tap> taps)
{
    TapSet& set = *engine.editSet;
    set = TapSet{};
    set.spacingSamples = spacingSamples;
    set.predelaySamples = predelaySamples;
    for (const Tap& tap : taps)
    {
        set.active[tap.position] = 1;
        set.gain[tap.position] = tap.gain;
    }
    engine.reset();
}

// Channel buffers of one length, with the pointer tables processBlock takes.
struct Buffers
{
    Buffers(int32_t channels, int32_t frames)
        : data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), 0.0f))
    {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }

    float* const* out() { return pointers.data(); }
    const float* const* in() const { return pointers.data(); }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// The sample that a read `delay` samples back from the write position gets.
inline float sampleAtDelay(const TapDelayEngine& engine, int32_t row, int32_t delay)
{
    return engine.delayLines.sampleAt(row, engine.delayLines.now() - delay);
}

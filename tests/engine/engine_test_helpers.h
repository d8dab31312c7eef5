#pragma once

#include "tap_delay_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace Morlune2
{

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

// A time in ms that the engine turns into `samples` samples at `sampleRate`:
// half a sample more, so that the truncation lands on it.
inline float msForSamples(int32_t samples, float sampleRate)
{
    return (static_cast<float>(samples) + 0.5f) * 1000.0f / sampleRate;
}

struct Tap
{
    int32_t position;
    float levelDb;
};

// Sets a pattern through the setters, free timing in samples (a predelay
// equal to the spacing as "auto"), and makes it sound at once.
inline void setPattern(TapDelayEngine& engine, float sampleRate, int32_t spacingSamples,
                       int32_t predelaySamples, std::initializer_list<Tap> taps)
{
    engine.setDelaySync(false);
    engine.setPredelaySync(false);
    engine.setDelayTime(msForSamples(spacingSamples, sampleRate));
    engine.setPredelayTime(
        predelaySamples == spacingSamples ? 0.0f : msForSamples(predelaySamples, sampleRate));
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        engine.setTapActive(k, false);
    for (const Tap& tap : taps)
    {
        engine.setTapLevel(tap.position, tap.levelDb);
        engine.setTapActive(tap.position, true);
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

} // namespace Morlune2

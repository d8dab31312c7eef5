#pragma once

#include "tap_delay_engine.h"

#include <cstdint>
#include <vector>

// The delay lines as documented, literally: one row of `length` samples per
// input channel and a write position; every change of length or row count
// fades the oldest samples (on growth) and copies the newest history into new
// rows; the tempo fade sets every sample to 0.
struct ReferenceLines
{
    // After an engine call that may resize: lays the rows out for the
    // engine's new length and channel count, as the documented resize does,
    // when either differs from the rows'.
    void follow(const TapDelayEngine& engine);
    float atDelay(int32_t row, int32_t delay) const;

    std::vector<std::vector<float>> rows;
    int32_t length = 0;
    int32_t writeIndex = 0;
};

// Block processing written frame by frame, step by step in the documented
// order (main fade, tempo fade, smoothing, input peaks, render and crossfade
// step, output peaks; then the meters), on the engine's own tap sets, fades
// and gains and on the reference lines. The engine renders runs of frames at
// once from lines it never re-lays; its samples and published values must
// equal these bit for bit. Inputs and outputs must not share buffers here.
void processBlockPerFrame(TapDelayEngine& engine, ReferenceLines& lines, const float* const* inputs,
                          float* const* outputs, int32_t numSamples);

#pragma once

#include "tap_delay_engine.h"

#include <cstdint>

// Block processing written frame by frame, step by step in the documented
// order (main fade, tempo fade, smoothing, input peaks, render and crossfade
// step, output peaks; then the meters), on the engine's own state. The engine
// renders runs of frames at once; its samples and published values must equal
// these bit for bit. Inputs and outputs must not share buffers here.
void processBlockPerFrame(TapDelayEngine& engine, const float* const* inputs, float* const* outputs,
                          int32_t numSamples);

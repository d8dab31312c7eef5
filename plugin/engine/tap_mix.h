#pragma once

#include <cstdint>

namespace Morlune2
{

// The inner loop of rendering: one output's taps summed over a run of frames
// and mixed against the dry signal,
//   sum = 0; for each tap in order: sum = sum + sample * gain
//            (with a weight: sum = sum + (sample * gain) * weight)
//   output = ((dry * dryGain) - ((sum * wet) * tempoFade)) * outputGain * fade
// evaluated as bracketed for every frame, so each sample is the one a frame
// by frame loop gives. Several frames are summed at once with the sums held
// in registers across the taps.

// The samples a tap reads for the frames of a run, one array each.
struct TapWindow
{
    const float* samples;
    float gain;
    const float* weight; // per frame, or nullptr for none
};

// The gains of a run: one value for every frame, or an array per gain.
struct RunGains
{
    bool constant;
    float dry, wet, tempoFade, output, fade;
    const float* dryFrames;
    const float* wetFrames;
    const float* tempoFadeFrames;
    const float* outputFrames;
    const float* fadeFrames;
};

// `taps` in summing order; a weighted tap list has a weight on every tap.
void sumTapsAndMix(const TapWindow* taps, int32_t tapCount, bool weighted, const float* dry,
                   const RunGains& gains, float* output, int32_t frames);

// The running peak over samples: the largest magnitude, whatever the order.
void takePeak(float& peak, const float* samples, int32_t count);

} // namespace Morlune2

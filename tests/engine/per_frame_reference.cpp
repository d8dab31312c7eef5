#include "per_frame_reference.h"

#include <cmath>

namespace
{

void chooseRoutine(TapDelayEngine& e)
{
    if (e.bypass)
        e.renderRoutine = &TapDelayEngine::renderBypass;
    else if (e.playingIndex == e.editIndex)
        e.renderRoutine = &TapDelayEngine::renderSample;
    else
        e.renderRoutine = &TapDelayEngine::renderCrossfade;
}

void mainFadeStep(TapDelayEngine& e)
{
    if (e.fadeState == -1)
    {
        e.fadeGain = e.fadeGain * e.fadeFactor;
        if (e.fadeGain < e.fadeFloor)
        {
            e.fadeState = 1;
            chooseRoutine(e);
        }
    }
    else if (e.fadeState == 1)
    {
        e.fadeGain = e.fadeFactor * e.fadeGain + (1.0f - e.fadeFactor);
        if (e.fadeGain >= 1.0f - e.fadeFloor)
        {
            e.fadeGain = 1.0f;
            e.fadeState = 0;
        }
    }
}

void tempoFadeStep(TapDelayEngine& e)
{
    if (e.tempoFadeState == -1)
    {
        e.tempoFadeGain = e.tempoFadeFactor * e.tempoFadeGain;
        if (e.tempoFadeGain < e.tempoFadeFloor)
        {
            e.tempoFadeState = 1;
            for (int32_t row = 0; row < e.inputChannels; ++row)
                for (int32_t i = 0; i < e.lineLength; ++i)
                    e.delayLines[row][i] = 0.0f;
            e.recomputeDelay();
        }
    }
    else if (e.tempoFadeState == 1)
    {
        e.tempoFadeGain = e.tempoFadeFactor * e.tempoFadeGain + (1.0f - e.tempoFadeFactor);
        if (e.tempoFadeGain >= 1.0f - e.tempoFadeFloor)
        {
            e.tempoFadeGain = 1.0f;
            e.tempoFadeState = 0;
        }
    }
}

void smooth(float& value, float target, const TapDelayEngine& e)
{
    if (value != target)
    {
        value = (1.0f - e.fadeFactor) * target + e.fadeFactor * value;
        if (std::fabs(1.0f - value / target) < e.fadeFloor)
            value = target;
    }
}

void advance(TapDelayEngine& e)
{
    if (e.nextIndex == e.playingIndex)
        return;
    float x = e.crossfadePosition;
    if (x >= 1.0f)
        x = 1.0f - e.tempoFadeFloor / e.tempoFadeFactor;
    else if (x > 0.5f)
        x = 1.0f - (1.0f - x) / e.tempoFadeFactor;
    else
        x = e.tempoFadeFactor * x;
    e.crossfadePosition = x;
    if (x > e.tempoFadeFloor)
        return;
    e.crossfadePosition = 1.0f;
    e.playingIndex = e.nextIndex;
    if (e.nextIndex == e.editIndex)
    {
        e.renderRoutine = &TapDelayEngine::renderSample;
    }
    else
    {
        e.nextIndex = e.editIndex;
        e.resizeDelayLines();
    }
}

int32_t tapPosition(const TapDelayEngine& e, const TapSet& set, int32_t k)
{
    int32_t position = e.writeIndex - k * set.spacingSamples - set.predelaySamples;
    if (position < 0)
        position += e.lineLength;
    return position;
}

void render(TapDelayEngine& e, const float* const* inputs, float* const* outputs, int32_t s)
{
    const bool bypassing = e.renderRoutine == &TapDelayEngine::renderBypass;
    const bool crossfading = e.renderRoutine == &TapDelayEngine::renderCrossfade;
    for (int32_t j = 0; j < e.inputChannels; ++j)
        e.delayLines[j][e.writeIndex] = inputs[j][s];
    if (bypassing)
    {
        for (int32_t o = 0; o < e.outputChannels; ++o)
            outputs[o][s] = o < e.inputChannels ? inputs[o][s] * e.fadeGain : 0.0f;
        return;
    }
    const TapSet& p = e.tapSets[e.playingIndex];
    const TapSet& n = e.tapSets[e.nextIndex];
    const float x = e.crossfadePosition;
    for (int32_t o = 0; o < e.outputChannels; ++o)
    {
        if (e.inputChannels == 0)
        {
            outputs[o][s] = 0.0f;
            continue;
        }
        const int32_t c = o % e.inputChannels;
        const float* row = e.delayLines[c];
        float sum = 0.0f;
        for (int32_t k = 0; k < kNumTapPositions; ++k)
        {
            if (!crossfading)
            {
                if (p.active[k])
                    sum = sum + row[tapPosition(e, p, k)] * p.gain[k];
                continue;
            }
            if (p.active[k])
                sum = sum + (row[tapPosition(e, p, k)] * p.gain[k]) * x;
            if (n.active[k])
                sum = sum + (row[tapPosition(e, n, k)] * n.gain[k]) * (1.0f - x);
        }
        outputs[o][s] = ((inputs[c][s] * e.dry) - ((sum * e.wet) * e.tempoFadeGain)) *
                        e.outputGain * e.fadeGain;
    }
    e.writeIndex = e.writeIndex + 1;
    if (e.writeIndex == e.lineLength)
        e.writeIndex = 0;
    advance(e);
}

} // namespace

void processBlockPerFrame(TapDelayEngine& e, const float* const* inputs, float* const* outputs,
                          int32_t numSamples)
{
    for (int32_t s = 0; s < numSamples; ++s)
    {
        mainFadeStep(e);
        tempoFadeStep(e);
        smooth(e.outputGain, e.outputGainTarget, e);
        smooth(e.wet, e.wetTarget, e);
        smooth(e.dry, e.dryTarget, e);
        for (int32_t j = 0; j < e.inputChannels; ++j)
            if (std::fabs(inputs[j][s]) > e.inputPeaks[j])
                e.inputPeaks[j] = std::fabs(inputs[j][s]);
        render(e, inputs, outputs, s);
        for (int32_t j = 0; j < e.outputChannels; ++j)
            if (std::fabs(outputs[j][s]) > e.outputPeaks[j])
                e.outputPeaks[j] = std::fabs(outputs[j][s]);
    }
    e.updateMeters(numSamples);
}

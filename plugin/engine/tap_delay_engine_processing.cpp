#include "tap_delay_engine.h"

#include <cmath>

namespace {

void takePeak(float& peak, float sample)
{
    const float magnitude = std::fabs(sample);
    if (magnitude > peak)
        peak = magnitude;
}

void smoothTowards(float& value, float target, float factor, float floor)
{
    if (value == target)
        return;
    value = (1.0f - factor) * target + factor * value;
    if (std::fabs(1.0f - value / target) < floor)
        value = target;
}

// Two channels publish left and right; any other count publishes the smallest
// and the largest peak, and no channel at all publishes 0 and 0.
void publishPeaks(const float* peaks, int32_t count, float& left, float& right)
{
    if (count == 2)
    {
        left = peaks[0];
        right = peaks[1];
        return;
    }
    left = right = 0.0f;
    for (int32_t j = 0; j < count; ++j)
    {
        if (j == 0 || peaks[j] < left)
            left = peaks[j];
        if (j == 0 || peaks[j] > right)
            right = peaks[j];
    }
}

} // namespace

void TapDelayEngine::processBlock(const float* const* /*auxInputs*/, const float* const* inputs,
                                  float* const* outputs, int32_t numSamples)
{
    for (int32_t s = 0; s < numSamples; ++s)
    {
        stepFade();
        stepTempoFade();
        smoothTowards(outputGain, outputGainTarget, fadeFactor, fadeFloor);
        smoothTowards(wet, wetTarget, fadeFactor, fadeFloor);
        smoothTowards(dry, dryTarget, fadeFactor, fadeFloor);
        for (int32_t j = 0; j < inputChannels; ++j)
            takePeak(inputPeaks[j], inputs[j][s]);
        (this->*renderRoutine)(inputs, outputs, s);
        for (int32_t j = 0; j < outputChannels; ++j)
            takePeak(outputPeaks[j], outputs[j][s]);
    }
    updateMeters(numSamples);
}

void TapDelayEngine::stepFade()
{
    if (fadeState < 0)
    {
        fadeGain = fadeGain * fadeFactor;
        if (fadeGain < fadeFloor)
        {
            fadeState = 1;
            chooseRenderRoutine();
        }
    }
    else if (fadeState > 0)
    {
        fadeGain = fadeFactor * fadeGain + (1.0f - fadeFactor);
        if (fadeGain >= 1.0f - fadeFloor)
        {
            fadeGain = 1.0f;
            fadeState = 0;
        }
    }
}

void TapDelayEngine::stepTempoFade()
{
    if (tempoFadeState < 0)
    {
        tempoFadeGain = tempoFadeFactor * tempoFadeGain;
        if (tempoFadeGain < tempoFadeFloor)
        {
            tempoFadeState = 1;
            for (int32_t row = 0; row < inputChannels; ++row)
                for (int32_t i = 0; i < lineLength; ++i)
                    delayLines[row][i] = 0.0f;
            recomputeDelay();
        }
    }
    else if (tempoFadeState > 0)
    {
        tempoFadeGain = tempoFadeFactor * tempoFadeGain + (1.0f - tempoFadeFactor);
        if (tempoFadeGain >= 1.0f - tempoFadeFloor)
        {
            tempoFadeGain = 1.0f;
            tempoFadeState = 0;
        }
    }
}

// The dry term reads the row at the write position, which holds this frame's
// input: the same value, and still right when the host processes in place.
void TapDelayEngine::renderSample(const float* const* inputs, float* const* outputs, int32_t frame)
{
    const TapSet& playing = tapSets[playingIndex];
    for (int32_t j = 0; j < inputChannels; ++j)
        delayLines[j][writeIndex] = inputs[j][frame];
    for (int32_t o = 0; o < outputChannels; ++o)
    {
        if (inputChannels == 0)
        {
            outputs[o][frame] = 0.0f;
            continue;
        }
        const float* row = delayLines[o < inputChannels ? o : o % inputChannels];
        float sum = 0.0f;
        for (int32_t k = 0; k < kNumTapPositions; ++k)
        {
            if (!playing.active[k])
                continue;
            int32_t position = writeIndex - k * playing.spacingSamples - playing.predelaySamples;
            if (position < 0)
                position += lineLength;
            sum = sum + row[position] * playing.gain[k];
        }
        outputs[o][frame] = ((row[writeIndex] * dry) - ((sum * wet) * tempoFadeGain)) * outputGain * fadeGain;
    }
    if (++writeIndex == lineLength)
        writeIndex = 0;
    advanceCrossfade();
}

void TapDelayEngine::renderCrossfade(const float* const* inputs, float* const* outputs, int32_t frame)
{
    const TapSet& playing = tapSets[playingIndex];
    const TapSet& next = tapSets[nextIndex];
    const float x = crossfadePosition;
    for (int32_t j = 0; j < inputChannels; ++j)
        delayLines[j][writeIndex] = inputs[j][frame];
    for (int32_t o = 0; o < outputChannels; ++o)
    {
        if (inputChannels == 0)
        {
            outputs[o][frame] = 0.0f;
            continue;
        }
        const float* row = delayLines[o < inputChannels ? o : o % inputChannels];
        float sum = 0.0f;
        for (int32_t k = 0; k < kNumTapPositions; ++k)
        {
            if (playing.active[k])
            {
                int32_t position = writeIndex - k * playing.spacingSamples - playing.predelaySamples;
                if (position < 0)
                    position += lineLength;
                sum = sum + (row[position] * playing.gain[k]) * x;
            }
            if (next.active[k])
            {
                int32_t position = writeIndex - k * next.spacingSamples - next.predelaySamples;
                if (position < 0)
                    position += lineLength;
                sum = sum + (row[position] * next.gain[k]) * (1.0f - x);
            }
        }
        outputs[o][frame] = ((row[writeIndex] * dry) - ((sum * wet) * tempoFadeGain)) * outputGain * fadeGain;
    }
    if (++writeIndex == lineLength)
        writeIndex = 0;
    advanceCrossfade();
}

void TapDelayEngine::renderBypass(const float* const* inputs, float* const* outputs, int32_t frame)
{
    for (int32_t j = 0; j < inputChannels; ++j)
        delayLines[j][writeIndex] = inputs[j][frame];
    for (int32_t o = 0; o < outputChannels; ++o)
        outputs[o][frame] = o < inputChannels ? delayLines[o][writeIndex] * fadeGain : 0.0f;
}

void TapDelayEngine::chooseRenderRoutine()
{
    if (bypass)
        renderRoutine = &TapDelayEngine::renderBypass;
    else if (playingIndex == editIndex)
        renderRoutine = &TapDelayEngine::renderSample;
    else
        renderRoutine = &TapDelayEngine::renderCrossfade;
}

void TapDelayEngine::beginTapSetChange()
{
    const int32_t previousEdit = editIndex;
    if (playingIndex == nextIndex)
        nextIndex = editIndex = (playingIndex + 1) % 3;
    else if (crossfadePosition < 1.0f)
        editIndex = (nextIndex + 1) % 3;
    if (editIndex != previousEdit)
        tapSets[editIndex] = tapSets[previousEdit];
    editSet = &tapSets[editIndex];
    if (renderRoutine != &TapDelayEngine::renderBypass)
        renderRoutine = &TapDelayEngine::renderCrossfade;
}

// The playing set's weight leaves 1 along an exponential until one half, then
// falls by the same factor per frame to the floor: an S-shaped crossfade.
void TapDelayEngine::advanceCrossfade()
{
    if (nextIndex == playingIndex)
        return;
    float x = crossfadePosition;
    if (x >= 1.0f)
        x = 1.0f - tempoFadeFloor / tempoFadeFactor;
    else if (x > 0.5f)
        x = 1.0f - (1.0f - x) / tempoFadeFactor;
    else
        x = tempoFadeFactor * x;
    crossfadePosition = x;
    if (x > tempoFadeFloor)
        return;
    crossfadePosition = 1.0f;
    playingIndex = nextIndex;
    if (nextIndex == editIndex)
    {
        renderRoutine = &TapDelayEngine::renderSample;
    }
    else
    {
        nextIndex = editIndex;
        resizeDelayLines();
    }
}

void TapDelayEngine::updateMeters(int32_t numSamples)
{
    meterCounter = meterCounter + numSamples;
    elapsedSeconds = elapsedSeconds + static_cast<float>(numSamples) / sampleRate;
    if (meterCounter <= meterInterval)
        return;
    meterCounter = 0;
    metersReady = true;
    publishPeaks(inputPeaks, inputChannels, inputPeakL, inputPeakR);
    publishPeaks(outputPeaks, outputChannels, outputPeakL, outputPeakR);
    for (int32_t j = 0; j < inputChannels; ++j)
        inputPeaks[j] = 1e-25f;
    for (int32_t j = 0; j < outputChannels; ++j)
        outputPeaks[j] = 1e-25f;
}

void TapDelayEngine::reset()
{
    playingIndex = nextIndex = editIndex;
    renderRoutine = bypass ? &TapDelayEngine::renderBypass : &TapDelayEngine::renderSample;
    wet = wetTarget;
    dry = dryTarget;
    outputGain = outputGainTarget;
    crossfadePosition = 1.0f;
    fadeState = tempoFadeState = 0;
    fadeGain = tempoFadeGain = 1.0f;
    resizeDelayLines();
}

void TapDelayEngine::setDryWet(float mix)
{
    if (mix > 0.5f)
    {
        wetTarget = 1.0f;
        dryTarget = std::cos(mix * 1.5707964f) * 1.4142135f;
    }
    else
    {
        wetTarget = std::sin(mix * 1.5707964f) * 1.4142135f;
        dryTarget = 1.0f;
    }
}

void TapDelayEngine::setOutputGain(float gainDb)
{
    outputGainTarget = std::pow(10.0f, gainDb * 0.05f);
}

void TapDelayEngine::setBypass(bool on)
{
    if (on == bypass)
        return;
    bypass = on;
    fadeState = -1;
}

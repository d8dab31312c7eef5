#include "tap_delay_engine.h"

#include "array_helpers.h"
#include "tap_mix.h"

#include <algorithm>
#include <cmath>

namespace Morlune2
{

namespace
{

// Frame that tap k of a set reads while frame `now` is written.
DelayLines::Frame tapFrame(const TapSet& set, int32_t k, DelayLines::Frame now)
{
    return now - k * set.spacingSamples - set.predelaySamples;
}

// The playing set's weight leaves 1 along an exponential until one half, then
// falls by the same factor per frame to the floor: an S-shaped crossfade.
float crossfadeStep(float x, float floor, float factor)
{
    if (x >= 1.0f)
        return 1.0f - floor / factor;
    if (x > 0.5f)
        return 1.0f - (1.0f - x) / factor;
    return factor * x;
}

// Snaps once within the floor of the target: relative to it, or, for a
// target of 0, absolute (a relative distance to 0 is never within a floor).
void smoothTowards(float& value, float target, float factor, float floor)
{
    if (value == target)
        return;
    value = (1.0f - factor) * target + factor * value;
    const float distance = target == 0.0f ? std::fabs(value) : std::fabs(1.0f - value / target);
    if (distance < floor)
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

// One step of a fade (state -1 out, +1 in, 0 steady); true when a fade-out
// reached its floor and turned into a fade-in.
bool stepFadeState(int8_t& state, float& gain, float factor, float floor)
{
    if (state < 0)
    {
        gain = factor * gain;
        if (gain < floor)
        {
            state = 1;
            return true;
        }
    }
    else if (state > 0)
    {
        gain = factor * gain + (1.0f - factor);
        if (gain >= 1.0f - floor)
        {
            gain = 1.0f;
            state = 0;
        }
    }
    return false;
}
} // namespace

void TapDelayEngine::processBlock(const float* const* /*auxInputs*/, const float* const* inputs,
                                  float* const* outputs, int32_t numSamples)
{
    int32_t first = 0;
    int32_t count = 0;
    int32_t limit = runLimit();
    for (int32_t s = 0; s < numSamples;)
    {
        if (count == 0)
        {
            const int32_t settled =
                renderSettledRun(inputs, outputs, s, std::min(limit, numSamples - s));
            if (settled > 0)
            {
                s += settled;
                first = s;
                limit = runLimit();
                continue;
            }
        }
        const bool fadeSwitches = stepFade();
        const bool tempoFadeClears = stepTempoFade();
        if (fadeSwitches || tempoFadeClears)
        {
            renderRun(inputs, outputs, first, count);
            first = s;
            count = 0;
            if (fadeSwitches)
                chooseRenderRoutine();
            if (tempoFadeClears)
            {
                delayLines.silenceAll();
                recomputeDelay();
            }
            limit = runLimit();
        }
        smoothTowards(outputGain, outputGainTarget, fadeFactor, fadeFloor);
        smoothTowards(wet, wetTarget, fadeFactor, fadeFloor);
        smoothTowards(dry, dryTarget, fadeFactor, fadeFloor);

        runDry[count] = dry;
        runWet[count] = wet;
        runOutputGain[count] = outputGain;
        runFadeGain[count] = fadeGain;
        runTempoFadeGain[count] = tempoFadeGain;
        runPlayingWeight[count] = crossfadePosition;
        runNextWeight[count] = 1.0f - crossfadePosition;
        ++count;

        // The crossfade advances after each rendered frame; its end changes
        // the sets, so the run is rendered first.
        bool crossfadeEnds = false;
        if (crossfadeAdvances())
        {
            const float x = nextCrossfadePosition();
            if (x > tempoFadeFloor)
            {
                crossfadePosition = x;
                ++crossfadeSteps;
            }
            else
            {
                crossfadeEnds = true;
            }
        }
        ++s;
        if (crossfadeEnds || count == limit)
        {
            renderRun(inputs, outputs, first, count);
            first = s;
            count = 0;
            if (crossfadeEnds)
                advanceCrossfade();
            limit = runLimit();
        }
    }
    renderRun(inputs, outputs, first, count);
    updateMeters(numSamples);
    delayLines.recycle(inputChannels, lineLength, numSamples);
}

bool TapDelayEngine::crossfadeAdvances() const
{
    return renderRoutine != &TapDelayEngine::renderBypass && nextIndex != playingIndex;
}

// With both fades at rest and the gains on their targets, a frame's steps
// change nothing but the crossfade position, whose steps the curve holds:
// up to maxFrames frames are rendered at once with the gains as they are.
// Returns the frames rendered, 0 when the frames need their steps.
int32_t TapDelayEngine::renderSettledRun(const float* const* inputs, float* const* outputs,
                                         int32_t firstFrame, int32_t maxFrames)
{
    if (fadeState != 0 || tempoFadeState != 0 || outputGain != outputGainTarget ||
        wet != wetTarget || dry != dryTarget)
        return 0;
    const bool crossfading = crossfadeAdvances();
    int32_t numFrames = maxFrames;
    bool crossfadeEnds = false;
    if (crossfading)
    {
        const int32_t steps = crossfadeSteps;
        if (steps >= crossfadeCurveLength)
            return 0;
        numFrames = std::min(numFrames, crossfadeCurveLength - steps);
        runPlayingWeight[0] = crossfadePosition;
        for (int32_t i = 1; i < numFrames; ++i)
            runPlayingWeight[i] = crossfadeCurve[steps + i - 1];
        for (int32_t i = 0; i < numFrames; ++i)
            runNextWeight[i] = 1.0f - runPlayingWeight[i];
        // Only the curve's last step reaches the floor.
        crossfadeEnds = !(crossfadeCurve[steps + numFrames - 1] > tempoFadeFloor);
    }
    constantGains = true;
    renderRun(inputs, outputs, firstFrame, numFrames);
    constantGains = false;
    if (crossfading)
    {
        if (crossfadeEnds)
        {
            crossfadePosition = runPlayingWeight[numFrames - 1];
            crossfadeSteps += numFrames - 1;
            advanceCrossfade();
        }
        else
        {
            crossfadePosition = crossfadeCurve[crossfadeSteps + numFrames - 1];
            crossfadeSteps += numFrames;
        }
    }
    return numFrames;
}

// A run may hold no more frames than the headroom: no tap of the playing or
// the next set then reads a position that a later frame of the run writes.
int32_t TapDelayEngine::runLimit() const
{
    int32_t limit = static_cast<int32_t>(sampleRate * kHeadroomSeconds);
    if (limit > lineLength)
        limit = lineLength;
    if (limit > kMaxRunFrames)
        limit = kMaxRunFrames;
    return limit > 1 ? limit : 1;
}

void TapDelayEngine::renderRun(const float* const* inputs, float* const* outputs,
                               int32_t firstFrame, int32_t numFrames)
{
    if (numFrames == 0)
        return;
    const int32_t meteredInputs = std::min(inputChannels, inputPeakRoom);
    for (int32_t j = 0; j < meteredInputs; ++j)
        takePeak(inputPeaks[j], inputs[j] + firstFrame, numFrames);
    (this->*renderRoutine)(inputs, outputs, firstFrame, numFrames);
    const int32_t meteredOutputs = std::min(outputChannels, outputPeakRoom);
    for (int32_t j = 0; j < meteredOutputs; ++j)
        takePeak(outputPeaks[j], outputs[j] + firstFrame, numFrames);
}

bool TapDelayEngine::stepFade()
{
    return stepFadeState(fadeState, fadeGain, fadeFactor, fadeFloor);
}

bool TapDelayEngine::stepTempoFade()
{
    return stepFadeState(tempoFadeState, tempoFadeGain, tempoFadeFactor, tempoFadeFloor);
}

// The taps that each output sums for the run, in summing order, with the
// frames their windows start at; returns their number.
int32_t TapDelayEngine::listTaps(bool crossfading, TapWindow* taps, DelayLines::Frame* frames) const
{
    const TapSet& playing = tapSets[playingIndex];
    const TapSet& next = tapSets[nextIndex];
    const DelayLines::Frame now = delayLines.now();
    int32_t count = 0;
    auto add = [&](const TapSet& set, int32_t k, const float* weight)
    {
        frames[count] = tapFrame(set, k, now);
        taps[count++] = TapWindow{nullptr, set.gain[k], weight};
    };
    for (int32_t k = 0; k < kNumTapPositions; ++k)
    {
        if (playing.active[k])
            add(playing, k, crossfading ? runPlayingWeight : nullptr);
        if (crossfading && next.active[k])
            add(next, k, runNextWeight);
    }
    return count;
}

// The tap sum enters with inverted sign. The dry term reads the row at the
// frames just written, which hold the run's input: the same values, and still
// right when the host processes in place. Frames the lines had no memory for
// read as silence, their input too.
void TapDelayEngine::renderTaps(const float* const* inputs, float* const* outputs,
                                int32_t firstFrame, int32_t numFrames, bool crossfading)
{
    delayLines.write(inputChannels, inputs, firstFrame, numFrames);
    const RunGains gains{constantGains,    dry,           wet,        tempoFadeGain,
                         outputGain,       fadeGain,      runDry,     runWet,
                         runTempoFadeGain, runOutputGain, runFadeGain};
    TapWindow taps[kMaxTapWindows];
    DelayLines::Frame frames[kMaxTapWindows];
    const int32_t count = listTaps(crossfading, taps, frames);
    for (int32_t o = 0; o < outputChannels; ++o)
    {
        float* output = outputs[o] + firstFrame;
        if (inputChannels == 0)
        {
            for (int32_t i = 0; i < numFrames; ++i)
                output[i] = 0.0f;
            continue;
        }
        const int32_t row = o < inputChannels ? o : o % inputChannels;
        for (int32_t t = 0; t < count; ++t)
            taps[t].samples =
                delayLines.window(row, frames[t], numFrames, windowScratch + t * kMaxRunFrames);
        const float* dryWindow = delayLines.window(row, delayLines.now(), numFrames,
                                                   windowScratch + kMaxTapWindows * kMaxRunFrames);
        sumTapsAndMix(taps, count, crossfading, dryWindow, gains, output, numFrames);
    }
    delayLines.advance(numFrames, lineLength);
}

void TapDelayEngine::renderSample(const float* const* inputs, float* const* outputs,
                                  int32_t firstFrame, int32_t numFrames)
{
    renderTaps(inputs, outputs, firstFrame, numFrames, false);
}

void TapDelayEngine::renderCrossfade(const float* const* inputs, float* const* outputs,
                                     int32_t firstFrame, int32_t numFrames)
{
    renderTaps(inputs, outputs, firstFrame, numFrames, true);
}

// The write position holds still: only its sample is written, again and
// again, so the last frame's input is what stays.
void TapDelayEngine::renderBypass(const float* const* inputs, float* const* outputs,
                                  int32_t firstFrame, int32_t numFrames)
{
    delayLines.holdWrite(inputChannels, inputs, firstFrame + numFrames - 1, lineLength);
    for (int32_t o = 0; o < outputChannels; ++o)
    {
        float* output = outputs[o] + firstFrame;
        if (o < inputChannels && constantGains)
        {
            const float* input = inputs[o] + firstFrame;
            for (int32_t i = 0; i < numFrames; ++i)
                output[i] = input[i] * fadeGain;
        }
        else if (o < inputChannels)
        {
            const float* input = inputs[o] + firstFrame;
            for (int32_t i = 0; i < numFrames; ++i)
                output[i] = input[i] * runFadeGain[i];
        }
        else
        {
            for (int32_t i = 0; i < numFrames; ++i)
                output[i] = 0.0f;
        }
    }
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

float TapDelayEngine::nextCrossfadePosition() const
{
    if (crossfadeSteps < crossfadeCurveLength)
        return crossfadeCurve[crossfadeSteps];
    return crossfadeStep(crossfadePosition, tempoFadeFloor, tempoFadeFactor);
}

void TapDelayEngine::buildCrossfadeCurve()
{
    constexpr int32_t kMaxCurveLength = 1 << 20;
    freeArray1D(&crossfadeCurve);
    crossfadeCurveLength = 0;
    int32_t length = 0;
    float x = 1.0f;
    do
    {
        x = crossfadeStep(x, tempoFadeFloor, tempoFadeFactor);
        ++length;
    } while (x > tempoFadeFloor && length < kMaxCurveLength);
    crossfadeCurve = allocArray1D(length);
    if (crossfadeCurve == nullptr)
        return;
    x = 1.0f;
    for (int32_t n = 0; n < length; ++n)
        crossfadeCurve[n] = x = crossfadeStep(x, tempoFadeFloor, tempoFadeFactor);
    crossfadeCurveLength = length;
}

void TapDelayEngine::advanceCrossfade()
{
    if (nextIndex == playingIndex)
        return;
    crossfadePosition = nextCrossfadePosition();
    ++crossfadeSteps;
    if (crossfadePosition > tempoFadeFloor)
        return;
    crossfadePosition = 1.0f;
    crossfadeSteps = 0;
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
    // Channels without a peak entry go unmetered; a side without any
    // publishes 0 and 0.
    const int32_t meteredInputs = std::min(inputChannels, inputPeakRoom);
    const int32_t meteredOutputs = std::min(outputChannels, outputPeakRoom);
    publishPeaks(inputPeaks, meteredInputs, inputPeakL, inputPeakR);
    publishPeaks(outputPeaks, meteredOutputs, outputPeakL, outputPeakR);
    for (int32_t j = 0; j < meteredInputs; ++j)
        inputPeaks[j] = kPeakFloor;
    for (int32_t j = 0; j < meteredOutputs; ++j)
        outputPeaks[j] = kPeakFloor;
}

void TapDelayEngine::reset()
{
    playingIndex = nextIndex = editIndex;
    renderRoutine = bypass ? &TapDelayEngine::renderBypass : &TapDelayEngine::renderSample;
    wet = wetTarget;
    dry = dryTarget;
    outputGain = outputGainTarget;
    crossfadePosition = 1.0f;
    crossfadeSteps = 0;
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

} // namespace Morlune2

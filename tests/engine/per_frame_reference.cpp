/*
 * Reproduces TapDelayEngine's rendering one frame at a time, reading and writing the engine's
 * private fields directly. ReferenceLines keeps its own delay rows, which follow re-lays whenever
 * the engine's line length or input channel count changes. processBlock runs, for each frame, the
 * main fade, the tempo fade, smoothing of output gain, wet and dry, input peaks, render and output
 * peaks, then updates the meters once per block. render writes the input into the rows, mixes the
 * taps of the playing and next sets, and calls advance to step the crossfade. inner and
 * sampleAtDelay read back the engine's state.
 */
#include "per_frame_reference.h"

#include <algorithm>
#include <cmath>

namespace Morlune2
{

void ReferenceLines::follow(const TapDelayEngine& engine)
{
    PerFrameReference::follow(*this, engine);
}

void PerFrameReference::follow(ReferenceLines& lines, const TapDelayEngine& e)
{
    // Headroom in whole samples, truncated: at 48 kHz and 0.1 s it is 4800.
    const int32_t headroom = static_cast<int32_t>(e.sampleRate * TapDelayEngine::kHeadroomSeconds);
    const int32_t newLength = e.lineLength;
    const auto oldRows = static_cast<int32_t>(lines.rows.size());
    const int32_t newRows = e.inputChannels;
    const int32_t oldLength = lines.length;
    if (newLength == oldLength && newRows == oldRows)
        return;

    // When an already-laid line grows, the oldest headroom samples, starting at writeIndex, are
    // ramped from 0.001 up toward 1 before being copied. ratio is 1000^(1/headroom), so with
    // headroom 3 the gains are 0.001, 0.01 and 0.1.
    if (newLength > oldLength && headroom >= 1 && oldLength > 0)
    {
        const float ratio = std::pow(0.001f, -1.0f / static_cast<float>(headroom));
        for (auto& row : lines.rows)
        {
            float g = 0.001f;
            for (int32_t i = 0; i < headroom; ++i)
            {
                row[(lines.writeIndex + i) % oldLength] *= g;
                g = g * ratio;
            }
        }
    }

    std::vector<std::vector<float>> laid(static_cast<size_t>(newRows),
                                         std::vector<float>(static_cast<size_t>(newLength), 0.0f));
    if (oldRows > 0 && oldLength > 0 && newRows > 0)
    {
        // Only the newest min(old, new) samples survive; the rest of a longer row stays zero.
        const int32_t keep = oldLength < newLength ? oldLength : newLength;
        for (int32_t r = 0; r < newRows; ++r)
        {
            // Added rows copy old row r % oldRows, so going from one row to two gives both the
            // same history.
            const std::vector<float>& source = lines.rows[static_cast<size_t>(r % oldRows)];
            int32_t from = lines.writeIndex;
            // Walks back from the newest sample (just before writeIndex) and lays it at the end of
            // the new row, so that with writeIndex 0 delay 1 finds it. With oldLength 4,
            // writeIndex 1 and newLength 6: positions 5, 4, 3 and 2 get old 0, 3, 2 and 1, and 0
            // and 1 stay zero.
            for (int32_t to = newLength - 1; to >= newLength - keep; --to)
            {
                from = from == 0 ? oldLength - 1 : from - 1;
                laid[static_cast<size_t>(r)][static_cast<size_t>(to)] =
                    source[static_cast<size_t>(from)];
            }
        }
    }
    lines.rows = std::move(laid);
    lines.length = newLength;
    lines.writeIndex = 0;
}

float ReferenceLines::atDelay(int32_t row, int32_t delay) const
{
    // C++ % keeps the sign, so a negative remainder is wrapped once; length must be above 0.
    int32_t position = (writeIndex - delay) % length;
    if (position < 0)
        position += length;
    return rows[static_cast<size_t>(row)][static_cast<size_t>(position)];
}

namespace
{

int32_t tapPosition(const ReferenceLines& lines, const TapSet& set, int32_t k)
{
    // Adds the length once only, so the tap offset k·spacing + predelay must not exceed writeIndex
    // + length.
    int32_t position = lines.writeIndex - k * set.spacingSamples - set.predelaySamples;
    if (position < 0)
        position += lines.length;
    return position;
}

} // namespace

void PerFrameReference::chooseRoutine(TapDelayEngine& e)
{
    // Bypass wins; otherwise a crossfade runs only while the edit set differs from the playing
    // one.
    if (e.bypass)
        e.renderRoutine = &TapDelayEngine::renderBypass;
    else if (e.playingIndex == e.editIndex)
        e.renderRoutine = &TapDelayEngine::renderSample;
    else
        e.renderRoutine = &TapDelayEngine::renderCrossfade;
}

void PerFrameReference::mainFadeStep(TapDelayEngine& e)
{
    // Fading out multiplies the gain by fadeFactor each frame; at the floor the routine is
    // re-chosen and fading in starts.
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
        // Fading in closes (1 − factor) of the gap to 1 each frame and snaps to 1 once within the
        // floor.
        e.fadeGain = e.fadeFactor * e.fadeGain + (1.0f - e.fadeFactor);
        if (e.fadeGain >= 1.0f - e.fadeFloor)
        {
            e.fadeGain = 1.0f;
            e.fadeState = 0;
        }
    }
}

void PerFrameReference::tempoFadeStep(TapDelayEngine& e, ReferenceLines& lines)
{
    if (e.tempoFadeState == -1)
    {
        e.tempoFadeGain = e.tempoFadeFactor * e.tempoFadeGain;
        // At the bottom of the tempo fade the rows are cleared before recomputeDelay and follow,
        // so the re-laid lines carry only zeros.
        if (e.tempoFadeGain < e.tempoFadeFloor)
        {
            e.tempoFadeState = 1;
            for (auto& row : lines.rows)
                std::fill(row.begin(), row.end(), 0.0f);
            e.recomputeDelay();
            lines.follow(e);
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

// A target of 0 snaps once the value is within the floor of it.
void PerFrameReference::smooth(float& value, float target, const TapDelayEngine& e)
{
    if (value != target)
    {
        value = (1.0f - e.fadeFactor) * target + e.fadeFactor * value;
        // Distance is relative to the target, e.g. factor 0.9 from 0 toward 1 gives 0.1, 0.19,
        // 0.271 and stops once within the floor.
        const float distance = target == 0.0f ? std::fabs(value) : std::fabs(1.0f - value / target);
        if (distance < e.fadeFloor)
            value = target;
    }
}

void PerFrameReference::advance(TapDelayEngine& e, ReferenceLines& lines)
{
    if (e.nextIndex == e.playingIndex)
        return;
    // x is the playing set's weight. A start at 1 sets it to 1 − floor/factor; above 0.5 the gap
    // to 1 grows by 1/factor, at or below 0.5 x shrinks by factor. Factor 0.5 and floor 0.01 give
    // 0.98, 0.96, 0.92, 0.84, 0.68, 0.36, 0.18, …, 0.005625, which ends it.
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
    // If the edit set changed again during the fade it becomes the next set at once, with the
    // lines resized and re-laid for its timing.
    if (e.nextIndex == e.editIndex)
    {
        e.renderRoutine = &TapDelayEngine::renderSample;
    }
    else
    {
        e.nextIndex = e.editIndex;
        e.resizeDelayLines();
        lines.follow(e);
    }
}

void PerFrameReference::render(TapDelayEngine& e, ReferenceLines& lines, const float* const* inputs,
                               float* const* outputs, int32_t s)
{
    const bool bypassing = e.renderRoutine == &TapDelayEngine::renderBypass;
    const bool crossfading = e.renderRoutine == &TapDelayEngine::renderCrossfade;
    // Input is written before the taps are read, and in bypass as well.
    for (int32_t j = 0; j < e.inputChannels; ++j)
        lines.rows[static_cast<size_t>(j)][static_cast<size_t>(lines.writeIndex)] = inputs[j][s];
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
        // Output o reads row o % inputChannels, so a mono input feeds both outputs of a stereo
        // pair.
        const int32_t c = o % e.inputChannels;
        const std::vector<float>& row = lines.rows[static_cast<size_t>(c)];
        float sum = 0.0f;
        for (int32_t k = 0; k < kNumTapPositions; ++k)
        {
            if (!crossfading)
            {
                if (p.active[k])
                    sum = sum + row[tapPosition(lines, p, k)] * p.gain[k];
                continue;
            }
            if (p.active[k])
                sum = sum + (row[tapPosition(lines, p, k)] * p.gain[k]) * x;
            if (n.active[k])
                sum = sum + (row[tapPosition(lines, n, k)] * n.gain[k]) * (1.0f - x);
        }
        // The tempo fade scales only the tap sum; output gain and the main fade scale the whole
        // frame.
        outputs[o][s] = ((inputs[c][s] * e.dry) - ((sum * e.wet) * e.tempoFadeGain)) *
                        e.outputGain * e.fadeGain;
    }
    // The write index moves only after every output is made, then advance steps the crossfade.
    lines.writeIndex = lines.writeIndex + 1;
    if (lines.writeIndex == lines.length)
        lines.writeIndex = 0;
    advance(e, lines);
}

void PerFrameReference::processBlock(TapDelayEngine& e, ReferenceLines& lines,
                                     const float* const* inputs, float* const* outputs,
                                     int32_t numSamples)
{
    // The fades and smoothing run before render so that this frame already uses the updated gains.
    for (int32_t s = 0; s < numSamples; ++s)
    {
        mainFadeStep(e);
        tempoFadeStep(e, lines);
        smooth(e.outputGain, e.outputGainTarget, e);
        smooth(e.wet, e.wetTarget, e);
        smooth(e.dry, e.dryTarget, e);
        for (int32_t j = 0; j < e.inputChannels; ++j)
            if (std::fabs(inputs[j][s]) > e.inputPeaks[j])
                e.inputPeaks[j] = std::fabs(inputs[j][s]);
        render(e, lines, inputs, outputs, s);
        for (int32_t j = 0; j < e.outputChannels; ++j)
            if (std::fabs(outputs[j][s]) > e.outputPeaks[j])
                e.outputPeaks[j] = std::fabs(outputs[j][s]);
    }
    e.updateMeters(numSamples);
}

InnerState PerFrameReference::inner(const TapDelayEngine& e)
{
    InnerState state{};
    state.lineLength = e.lineLength;
    state.inputRows = e.inputChannels;
    state.playingIndex = e.playingIndex;
    state.nextIndex = e.nextIndex;
    state.editIndex = e.editIndex;
    state.playingSet = e.tapSets[e.playingIndex];
    state.nextSet = e.tapSets[e.nextIndex];
    state.crossfadePosition = e.crossfadePosition;
    if (e.renderRoutine == &TapDelayEngine::renderBypass)
        state.rendering = Rendering::Bypass;
    else if (e.renderRoutine == &TapDelayEngine::renderCrossfade)
        state.rendering = Rendering::Crossfade;
    else
        state.rendering = Rendering::Sample;
    state.bypass = e.bypass;
    state.fadeState = e.fadeState;
    state.fadeGain = e.fadeGain;
    state.fadeFactor = e.fadeFactor;
    state.tempoFadeState = e.tempoFadeState;
    state.tempoFadeGain = e.tempoFadeGain;
    state.dry = e.dry;
    state.wet = e.wet;
    state.outputGain = e.outputGain;
    state.dryTarget = e.dryTarget;
    state.wetTarget = e.wetTarget;
    state.outputGainTarget = e.outputGainTarget;
    state.timingSeed = e.timingSeed;
    state.levelSeed = e.levelSeed;
    state.tempo = e.tempo;
    state.timeSigNumerator = e.timeSigNumerator;
    state.timeSigDenominator = e.timeSigDenominator;
    // Peaks are copied only as far as the room the engine has for them.
    const int32_t inputs = std::min(e.inputChannels, e.inputPeakRoom);
    const int32_t outputs = std::min(e.outputChannels, e.outputPeakRoom);
    state.inputPeaks.assign(e.inputPeaks, e.inputPeaks + inputs);
    state.outputPeaks.assign(e.outputPeaks, e.outputPeaks + outputs);
    state.linesFrame = e.delayLines.now();
    state.silentUntil = e.delayLines.silentUntil();
    // The lines hand out their pool to non-const callers only; held() just reads.
    state.heldChunks = const_cast<DelayLines&>(e.delayLines).pool().held();
    return state;
}

float PerFrameReference::sampleAtDelay(const TapDelayEngine& e, int32_t row, int32_t delay)
{
    // Reads the engine's own lines by absolute frame, now() minus the delay.
    return e.delayLines.sampleAt(row, e.delayLines.now() - delay);
}

} // namespace Morlune2

#include "tap_delay_engine.h"

#include "array_helpers.h"
#include "line_chunk_supplier.h"
#include "note_values.h"

#include <algorithm>
#include <cmath>

namespace Morlune2
{

namespace
{

// Each of spacing and predelay is bounded to this time: the longest note
// value (16 dotted sixteenths, 6 beats) at 20 bpm. Every tempo from 20 bpm up
// gives every note value its full time; only slower ones are held.
constexpr float kMaxTapTimeMs = 18000.0f;

// Realtime, the lines keep memory ready for what a host that processes this
// many times faster than real time writes while the supplier is at its
// longest gap.
constexpr float kRealtimeSpeedLimit = 10.0f;

int32_t spareFramesAt(float sampleRate)
{
    const float gapSeconds = static_cast<float>(LineChunkSupplier::kLongestGap.count()) * 0.001f;
    return static_cast<int32_t>(sampleRate * (kRealtimeSpeedLimit * gapSeconds));
}

// Truncates a plain list index, clamping it (and NaN) to 0..limit first.
int32_t truncIndex(float index, int32_t limit)
{
    if (!(index > 0.0f))
        return 0;
    if (index >= static_cast<float>(limit))
        return limit;
    return static_cast<int32_t>(index);
}

// Bounds a time to 0..kMaxTapTimeMs; NaN gives 0.
float boundedTimeMs(float ms)
{
    if (!(ms > 0.0f))
        return 0.0f;
    return ms < kMaxTapTimeMs ? ms : kMaxTapTimeMs;
}

int32_t msToSamples(float ms, float sampleRate)
{
    return static_cast<int32_t>((ms * 0.001f) * sampleRate);
}

bool isPositiveFinite(float value)
{
    return value > 0.0f && std::isfinite(value);
}

int32_t tapSetNeed(const TapSet& set)
{
    return 16 * set.spacingSamples + set.predelaySamples;
}

// Pulls a tap set's timing in so that its furthest read stays below `need`;
// only timings written straight into a set can reach past the bound.
void fitTimingTo(TapSet& set, int32_t need)
{
    if (tapSetNeed(set) <= need)
        return;
    if (set.predelaySamples > need)
        set.predelaySamples = need;
    const int32_t spacing = (need - set.predelaySamples) / 16;
    if (set.spacingSamples > spacing)
        set.spacingSamples = spacing;
}

} // namespace

TapDelayEngine::~TapDelayEngine()
{
    freeArray1D(&inputPeaks);
    freeArray1D(&outputPeaks);
    freeArray1D(&crossfadeCurve);
    freeArray1D(&fadeRamp);
}

float TapDelayEngine::denominatorFactor(int32_t index)
{
    return noteValueAt(kDenominatorFactors, index).value;
}

float TapDelayEngine::numeratorValue(int32_t index)
{
    return noteValueAt(kNumeratorValues, index).value;
}

float TapDelayEngine::predelayNumeratorValue(int32_t index)
{
    return noteValueAt(kPredelayNumeratorValues, index).value;
}

void TapDelayEngine::setSampleRate(float rate)
{
    if (!isPositiveFinite(rate))
        return;
    const bool rateChanged = rate != sampleRate;
    fadeFloor = 3.1622778e-5f;
    sampleRate = rate;
    meterInterval = static_cast<int32_t>(rate * 0.016666668f);
    fadeFactor = std::pow(3.1622778e-5f, (1.0f / rate) * 19.999998f);
    tempoFadeFloor = 0.001f;
    tempoFadeFactor = std::pow(0.001f, (1.0f / rate) * 6.666666f);
    buildCrossfadeCurve();
    buildFadeRamp();
    if (!delayLines.pool().live())
        delayLines.reserve(inputChannels, maxLineLength(), spareFramesAt(sampleRate));
    if (rateChanged)
    {
        // Spacing and predelay were derived at the old rate. A rate changes only
        // while the host sets up processing, so the newest set takes the new
        // timing in place and sounds at once.
        playingIndex = nextIndex = editIndex;
        crossfadePosition = 1.0f;
        crossfadeSteps = 0;
        deriveSpacing();
        derivePredelay();
        chooseRenderRoutine();
    }
    resizeDelayLines();
}

void TapDelayEngine::setTempo(float bpm, int32_t numerator, int32_t denominator)
{
    // Values a host should never send keep the present ones.
    const float newTempo = isPositiveFinite(bpm) ? bpm : tempo;
    const float newNumerator = numerator > 0 ? static_cast<float>(numerator) : timeSigNumerator;
    const float newDenominator =
        denominator > 0 ? static_cast<float>(denominator) : timeSigDenominator;
    if (newTempo == tempo && newNumerator == timeSigNumerator &&
        newDenominator == timeSigDenominator)
        return;
    tempo = newTempo;
    timeSigNumerator = newNumerator;
    timeSigDenominator = newDenominator;
    tempoFadeState = -1;
}

void TapDelayEngine::setRealtime(bool on)
{
    delayLines.recycle(inputChannels, lineLength, 0);
    delayLines.pool().setLive(on);
}

// Peak entries for `count` channels, restarting at 0. Beyond the room there
// is, new room is made only while not realtime; without it the side goes
// unmetered.
void TapDelayEngine::reservePeaks(float*& peaks, int32_t& room, int32_t count)
{
    if (count > room && !delayLines.pool().live())
    {
        freeArray1D(&peaks);
        room = 0;
        peaks = allocArray1D(count);
        if (peaks != nullptr)
            room = count;
    }
    for (int32_t j = 0; j < room; ++j)
        peaks[j] = 0.0f;
}

void TapDelayEngine::setInputChannels(int32_t count)
{
    requestedInputChannels = count > 0 ? count : 0;
    reservePeaks(inputPeaks, inputPeakRoom, requestedInputChannels);
    if (requestedInputChannels > delayLines.reservedRows() && !delayLines.pool().live())
        delayLines.reserve(requestedInputChannels, maxLineLength(), spareFramesAt(sampleRate));
    resizeDelayLines();
}

void TapDelayEngine::setAuxChannels(int32_t count)
{
    requestedAuxChannels = auxChannels = count;
}

void TapDelayEngine::setOutputChannels(int32_t count)
{
    requestedOutputChannels = count > 0 ? count : 0;
    reservePeaks(outputPeaks, outputPeakRoom, requestedOutputChannels);
    outputChannels = requestedOutputChannels;
}

float TapDelayEngine::syncedDelayMs() const
{
    return (60000.0f / tempo) *
           (denominatorFactor(truncIndex(delayDenominatorIndex, kNumDenominatorFactors - 1)) *
            numeratorValue(truncIndex(delayNumeratorIndex, kNumNumeratorValues - 1)));
}

float TapDelayEngine::syncedPredelayMs() const
{
    return (60000.0f / tempo) *
           (denominatorFactor(truncIndex(predelayDenominatorIndex, kNumDenominatorFactors - 1)) *
            predelayNumeratorValue(
                truncIndex(predelayNumeratorIndex, kNumPredelayNumeratorValues - 1)));
}

void TapDelayEngine::deriveSpacing()
{
    const float ms = boundedTimeMs(delaySync ? syncedDelayMs() : delayTimeMs);
    editSet->spacingSamples = msToSamples(ms, sampleRate);
}

void TapDelayEngine::derivePredelay()
{
    const float ms = boundedTimeMs(predelaySync ? syncedPredelayMs() : predelayTimeMs);
    editSet->predelaySamples = ms == 0.0f ? editSet->spacingSamples : msToSamples(ms, sampleRate);
}

void TapDelayEngine::recomputeDelay()
{
    beginTapSetChange();
    deriveSpacing();
    recomputePredelay();
    resizeDelayLines();
}

void TapDelayEngine::recomputePredelay()
{
    beginTapSetChange();
    derivePredelay();
    resizeDelayLines();
}

int32_t TapDelayEngine::maxLineLength() const
{
    const int32_t headroom = static_cast<int32_t>(sampleRate * kHeadroomSeconds);
    return headroom + 17 * msToSamples(kMaxTapTimeMs, sampleRate);
}

void TapDelayEngine::resizeDelayLines()
{
    const int32_t headroom = static_cast<int32_t>(sampleRate * kHeadroomSeconds);
    // Timings are bounded so that no line exceeds maxLineLength; the lines
    // hold less only where their room could not be had.
    const int32_t room = std::min(maxLineLength(), delayLines.maxLength());
    const int32_t maxNeed = room > headroom ? room - headroom : 0;
    int32_t playingNeed = tapSetNeed(tapSets[playingIndex]);
    int32_t nextNeed = tapSetNeed(tapSets[nextIndex]);
    if (playingNeed > maxNeed || nextNeed > maxNeed)
    {
        for (TapSet& set : tapSets)
            fitTimingTo(set, maxNeed);
        playingNeed = tapSetNeed(tapSets[playingIndex]);
        nextNeed = tapSetNeed(tapSets[nextIndex]);
    }
    const int32_t need = playingNeed > nextNeed ? playingNeed : nextNeed;
    const int32_t oldLength = lineLength;
    // A line always holds the sample being written.
    const int32_t newLength = headroom + need > 0 ? headroom + need : 1;

    if (newLength > oldLength)
        delayLines.fadeOldest(inputChannels, oldLength, fadeRamp, fadeRampLength);
    // Rows beyond those reserved while not realtime are not made.
    const int32_t rows = requestedInputChannels < delayLines.reservedRows()
                             ? requestedInputChannels
                             : delayLines.reservedRows();
    if (rows != inputChannels)
    {
        delayLines.setRows(inputChannels, rows, oldLength);
        inputChannels = rows;
    }
    lineLength = newLength;
    updateReadOuts();
}

// From -60 dB up to about 0 dB over the headroom, one factor per sample.
void TapDelayEngine::buildFadeRamp()
{
    const int32_t count = static_cast<int32_t>(sampleRate * kHeadroomSeconds);
    freeArray1D(&fadeRamp);
    fadeRampLength = 0;
    if (count < 1)
        return;
    fadeRamp = allocArray1D(count);
    if (fadeRamp == nullptr)
        return;
    const float ratio = std::pow(0.001f, -1.0f / static_cast<float>(count));
    float g = 0.001f;
    for (int32_t n = 0; n < count; ++n)
    {
        fadeRamp[n] = g;
        g = g * ratio;
    }
    fadeRampLength = count;
}

void TapDelayEngine::updateReadOuts()
{
    int32_t last = -1;
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        if (editSet->active[k])
            last = k;
    tailSamples = last < 0 ? 0 : last * editSet->spacingSamples + editSet->predelaySamples;
    maxDelayMs = (static_cast<float>(tailSamples) * 1000.0f) / sampleRate;
    const float barSeconds = ((timeSigNumerator * 4.0f) / timeSigDenominator) * (60.0f / tempo);
    maxDelayBars = (maxDelayMs * 0.001f) / barSeconds;
}

} // namespace Morlune2

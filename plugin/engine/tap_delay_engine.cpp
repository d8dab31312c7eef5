#include "tap_delay_engine.h"

#include "array_helpers.h"
#include "note_values.h"

#include <cmath>

namespace
{

// Each of spacing and predelay is bounded to this time, so that a low tempo
// cannot push a line past kMaxLineSeconds (headroom + 16 spacings + predelay).
constexpr float kMaxTapTimeMs = 10000.0f;

constexpr float kHeadroomSeconds = 0.15f;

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

// Pulls a tap set's timing in so that its furthest read stays below `need`.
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
    freeArray2D(&delayLines, inputChannels);
    freeArray1D(&crossfadeCurve);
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

void TapDelayEngine::setInputChannels(int32_t count)
{
    requestedInputChannels = count > 0 ? count : 0;
    freeArray1D(&inputPeaks);
    inputPeaks = allocArray1D(requestedInputChannels); // without it the side goes unmetered
    resizeDelayLines();
}

void TapDelayEngine::setAuxChannels(int32_t count)
{
    requestedAuxChannels = auxChannels = count;
}

void TapDelayEngine::setOutputChannels(int32_t count)
{
    requestedOutputChannels = count > 0 ? count : 0;
    freeArray1D(&outputPeaks);
    outputPeaks = allocArray1D(requestedOutputChannels); // without it the side goes unmetered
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

void TapDelayEngine::resizeDelayLines()
{
    const int32_t headroom = static_cast<int32_t>(sampleRate * kHeadroomSeconds);
    const int32_t playingNeed = tapSetNeed(tapSets[playingIndex]);
    const int32_t nextNeed = tapSetNeed(tapSets[nextIndex]);
    const int32_t need = playingNeed > nextNeed ? playingNeed : nextNeed;
    const int32_t oldLength = lineLength;
    // A line always holds the sample being written.
    const int32_t newLength = headroom + need > 0 ? headroom + need : 1;

    if (newLength != oldLength || requestedInputChannels != inputChannels)
    {
        if (newLength > oldLength)
            fadeOldestSamples(delayLines, inputChannels, oldLength, writeIndex, headroom);
        float** rows = relayDelayLines(writeIndex, delayLines, requestedInputChannels, newLength,
                                       inputChannels, oldLength);
        if (rows != nullptr)
        {
            freeArray2D(&delayLines, inputChannels);
            delayLines = rows;
            inputChannels = requestedInputChannels;
            lineLength = newLength;
            writeIndex = 0;
        }
        else
        {
            keepPresentLines();
        }
    }
    updateReadOuts();
}

void TapDelayEngine::keepPresentLines()
{
    // Out of memory: render from the rows there are. Never more rows than the
    // owner has buffers, and no tap reads past the line.
    if (inputChannels > requestedInputChannels)
    {
        for (int32_t row = requestedInputChannels; row < inputChannels; ++row)
            freeArray1D(&delayLines[row]);
        inputChannels = requestedInputChannels;
    }
    const int32_t headroom = static_cast<int32_t>(sampleRate * kHeadroomSeconds);
    int32_t need = lineLength - headroom;
    if (need < 0)
        need = 0;
    for (TapSet& set : tapSets)
        fitTimingTo(set, need);
}

void TapDelayEngine::fadeOldestSamples(float* const* rows, int32_t rowCount, int32_t length,
                                       int32_t start, int32_t count)
{
    if (count < 1 || length == 0)
        return;
    const float ratio = std::pow(0.001f, -1.0f / static_cast<float>(count));
    for (int32_t row = 0; row < rowCount; ++row)
    {
        float g = 0.001f;
        int32_t position = start % length;
        for (int32_t n = 0; n < count; ++n)
        {
            rows[row][position] *= g;
            g = g * ratio;
            if (++position == length)
                position = 0;
        }
    }
}

float** TapDelayEngine::relayDelayLines(int32_t writePosition, const float* const* rows,
                                        int32_t newRowCount, int32_t newLength, int32_t oldRowCount,
                                        int32_t oldLength)
{
    float** newRows = allocArray2D(newRowCount, newLength);
    if (newRows == nullptr)
        return nullptr;
    if (oldRowCount > 0 && oldLength > 0 && newRowCount > 0)
    {
        const int32_t keep = oldLength < newLength ? oldLength : newLength;
        for (int32_t row = 0; row < newRowCount; ++row)
        {
            const float* source = rows[row % oldRowCount];
            float* target = newRows[row];
            int32_t from = writePosition;
            for (int32_t to = newLength - 1; to >= newLength - keep; --to)
            {
                from = from == 0 ? oldLength - 1 : from - 1;
                target[to] = source[from];
            }
        }
    }
    return newRows;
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

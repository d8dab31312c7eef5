#pragma once

#include "tap_delay_engine.h"
#include "tap_set.h"

#include <cstdint>
#include <vector>

namespace Morlune2
{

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

// Which render routine the engine runs.
enum class Rendering
{
    Sample,
    Crossfade,
    Bypass,
};

// A copy of the engine's inner state: what the reference compares, and what
// the checks of the crossfade, the fades and the lines look at where no
// published value shows it.
struct InnerState
{
    int32_t lineLength;
    int32_t inputRows;
    int32_t playingIndex;
    int32_t nextIndex;
    int32_t editIndex;
    TapSet playingSet;
    TapSet nextSet;
    float crossfadePosition;
    Rendering rendering;
    bool bypass;
    int8_t fadeState;
    float fadeGain;
    float fadeFactor;
    int8_t tempoFadeState;
    float tempoFadeGain;
    float dry;
    float wet;
    float outputGain;
    float dryTarget;
    float wetTarget;
    float outputGainTarget;
    int32_t timingSeed;
    int32_t levelSeed;
    float tempo;
    float timeSigNumerator;
    float timeSigDenominator;
    std::vector<float> inputPeaks;  // running peaks of the metered inputs
    std::vector<float> outputPeaks; // running peaks of the metered outputs
    int64_t linesFrame;             // frame the lines write next
    int64_t silentUntil;            // frames before it read as silence
    int32_t heldChunks;             // chunks of line memory the pool holds
};

// The engine's block processing written frame by frame, step by step in the
// documented order, on the engine's own tap sets, fades and gains and on
// reference lines; and the one read-only view of the engine's inner state.
// The engine befriends this struct and no other.
struct PerFrameReference
{
    // Main fade, tempo fade, smoothing, input peaks, render and crossfade
    // step, output peaks; then the meters. The engine renders runs of frames
    // at once from lines it never re-lays; its samples and published values
    // must equal these bit for bit. Inputs and outputs must not share buffers
    // here.
    static void processBlock(TapDelayEngine& engine, ReferenceLines& lines,
                             const float* const* inputs, float* const* outputs, int32_t numSamples);

    static InnerState inner(const TapDelayEngine& engine);
    // The sample that a read `delay` samples back from the write position gets.
    static float sampleAtDelay(const TapDelayEngine& engine, int32_t row, int32_t delay);

private:
    friend struct ReferenceLines;
    static void follow(ReferenceLines& lines, const TapDelayEngine& engine);
    static void chooseRoutine(TapDelayEngine& e);
    static void mainFadeStep(TapDelayEngine& e);
    static void tempoFadeStep(TapDelayEngine& e, ReferenceLines& lines);
    static void smooth(float& value, float target, const TapDelayEngine& e);
    static void advance(TapDelayEngine& e, ReferenceLines& lines);
    static void render(TapDelayEngine& e, ReferenceLines& lines, const float* const* inputs,
                       float* const* outputs, int32_t s);
};

} // namespace Morlune2

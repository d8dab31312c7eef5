#pragma once

#include "delay_lines.h"
#include "tap_set.h"

#include <cstdint>

namespace Morlune2
{

struct TapWindow;

// Sixteen-tap delay: one delay line per input channel, taps on a regular grid
// (tap k at predelay + k * spacing samples), the tap sum mixed against the dry
// signal with inverted sign.
//
// Its owner drives it through the set-up calls, the setters and processBlock,
// and reads the published values; it calls one operation at a time, and
// nothing here locks.
//
// The delay lines keep every sample at the frame it was written at (see
// DelayLines): a change of length or of the channel count and the clearing
// at the bottom of a tempo fade move no sample, so that every call here does
// work bounded by the block and the rows, never by the length of a line.
//
// Three tap sets rotate. `playingIndex` sounds, `nextIndex` is being faded in,
// `editIndex` is the newest one and the only one edits change. A change that
// arrives while a crossfade runs goes into a third set, which becomes the next
// set as soon as the running crossfade ends; so at most two sets sound together
// and any number of edits during one crossfade makes one pending set.
class TapDelayEngine
{
    // Renders frames firstFrame .. firstFrame + numFrames - 1, a run in which
    // the tap sets and the lines change only by the run's own writes.
    using RenderRoutine = void (TapDelayEngine::*)(const float* const* inputs,
                                                   float* const* outputs, int32_t firstFrame,
                                                   int32_t numFrames);

public:
    TapDelayEngine() = default;
    ~TapDelayEngine();
    TapDelayEngine(const TapDelayEngine&) = delete;
    TapDelayEngine& operator=(const TapDelayEngine&) = delete;

    // Set-up and timing.
    void setSampleRate(float rate);
    void setTempo(float bpm, int32_t numerator, int32_t denominator);
    void setInputChannels(int32_t count);
    void setAuxChannels(int32_t count);
    void setOutputChannels(int32_t count);
    float syncedDelayMs() const;
    float syncedPredelayMs() const;

    // While on, the engine runs on an audio thread: no call allocates, frees
    // or waits, and the delay lines take their memory from a background
    // supplier, which keeps ahead of up to ten times real time; channel
    // counts beyond those set while off are limited to them. Off, calls
    // allocate what they need where they are, so the lines never lack memory:
    // the mode for a render not bound to real time. The owner switches it
    // while no block runs (the processor: when it is activated and
    // deactivated); switching on fills the lines' spare memory first.
    void setRealtime(bool on);

    // Note-value tables; an index outside its table is clamped to it.
    static float denominatorFactor(int32_t index);
    static float numeratorValue(int32_t index);
    static float predelayNumeratorValue(int32_t index);

    // Block processing. `auxInputs` is accepted and never read; `inputs` and
    // `outputs` hold as many buffers as the channel setters were last given.
    // Inputs and outputs may share buffers.
    void processBlock(const float* const* auxInputs, const float* const* inputs,
                      float* const* outputs, int32_t numSamples);
    // The newest tap set sounds at once, the gains stand at their targets and
    // the fades are steady.
    void reset();

    // Mix.
    void setDryWet(float mix);
    void setOutputGain(float gainDb);
    void setBypass(bool on);

    // Tap patterns, on the edit set.
    // The linear gain setTapLevel gives a tap for a level in dB.
    static float tapGain(float levelDb);
    void setTapActive(int32_t index, bool on);
    void setTapLevel(int32_t index, float levelDb);
    void setTapRange(float rangeDb);
    void rearrangeTapTimings(float value);
    void rearrangeTapLevels(float value);
    void rearrangeTaps(float value);

    // Parameter setters, each acting only on a changed value.
    void setDelaySync(bool on);
    void setDelayTime(float timeMs);
    void setDelayNumerator(float index);
    void setDelayDenominator(float index);
    void setPredelaySync(bool on);
    void setPredelayTime(float timeMs);
    void setPredelayNumerator(float index);
    void setPredelayDenominator(float index);
    void setNumberOfTaps(float count);
    void setNumberOfSkips(float count);

    // Routes a parameter's plain value to its setter; other ids do nothing.
    void applyParameter(uint32_t id, float plain);

    // The newest tap set, the one edits change and the read-outs describe:
    // its timing and its pattern.
    const TapSet& editedTapSet() const { return *editSet; }

    // Published meters and read-outs. The owner clears `metersReady` and
    // `tapsChanged` and sets `elapsedSeconds` to 0 when it takes them.
    float inputPeakL = 0.0f;
    float inputPeakR = 0.0f;
    float outputPeakL = 0.0f;
    float outputPeakR = 0.0f;
    float maxDelayMs = 0.0f;
    float maxDelayBars = 0.0f;
    float elapsedSeconds = 0.0f;
    int32_t numTaps = 0;
    int32_t numSkips = 0;
    int32_t tailSamples = 0;
    bool tapsChanged = false;
    bool metersReady = false;
    float tapRangeDb = 0.0f;

    // The level a running peak restarts from after each publication, well
    // below any meter's range; the controller adds it before taking a log.
    static constexpr float kPeakFloor = 1e-25f;

private:
    void deriveSpacing();
    void derivePredelay();
    int32_t maxLineLength() const;
    void reservePeaks(float*& peaks, int32_t& room, int32_t count);
    void updateReadOuts();
    void chooseRenderRoutine();

    // Block processing runs in two passes over runs of frames: the fades, the
    // smoothing and the crossfade position step frame by frame and record their
    // values; then the render routine sums the taps for the whole run. A run
    // ends before any frame whose steps change the routine, the tap sets or the
    // lines, and after a frame that ends a crossfade, so every sample comes out
    // as the frame-by-frame order makes it.
    static constexpr int32_t kMaxRunFrames = DelayLines::kMaxWindowFrames;
    int32_t runLimit() const;
    void renderRun(const float* const* inputs, float* const* outputs, int32_t firstFrame,
                   int32_t numFrames);
    bool stepFade();      // true when the fade-out reached its floor
    bool stepTempoFade(); // true when the tempo fade-out reached its floor
    float nextCrossfadePosition() const;
    bool crossfadeAdvances() const;
    int32_t renderSettledRun(const float* const* inputs, float* const* outputs, int32_t firstFrame,
                             int32_t maxFrames);

    // The gains that a growing line ramps its oldest samples up with, one per
    // sample of headroom, from -60 dB.
    void buildFadeRamp();
    float* fadeRamp = nullptr;
    int32_t fadeRampLength = 0;

    // A crossfade always starts at 1, so its position after n steps depends on
    // n alone. The curve holds every step at the present rate; frames then need
    // not wait for one another's division. Without a curve, each step is
    // computed.
    void buildCrossfadeCurve();
    float* crossfadeCurve = nullptr;
    int32_t crossfadeCurveLength = 0;
    int32_t crossfadeSteps = 0; // steps taken by the running crossfade
    // Writes the run into the lines, sums each output's taps and mixes it;
    // outputs without an input channel stay silent.
    void renderTaps(const float* const* inputs, float* const* outputs, int32_t firstFrame,
                    int32_t numFrames, bool crossfading);
    int32_t listTaps(bool crossfading, TapWindow* taps, DelayLines::Frame* frames) const;

    // The gains of the run are the values in use, not the run arrays.
    bool constantGains = false;
    float runDry[kMaxRunFrames] = {};
    float runWet[kMaxRunFrames] = {};
    float runOutputGain[kMaxRunFrames] = {};
    float runFadeGain[kMaxRunFrames] = {};
    float runTempoFadeGain[kMaxRunFrames] = {};
    float runPlayingWeight[kMaxRunFrames] = {};
    float runNextWeight[kMaxRunFrames] = {};
    // Copies of the tap windows that the lines cannot give in one piece,
    // and of the dry one.
    static constexpr int32_t kMaxTapWindows = 2 * kNumTapPositions;
    float windowScratch[(kMaxTapWindows + 1) * kMaxRunFrames] = {};

    // Steps of the setters and of block processing.
    void recomputeDelay();
    void recomputePredelay();
    void resizeDelayLines();
    void renderSample(const float* const* inputs, float* const* outputs, int32_t firstFrame,
                      int32_t numFrames);
    void renderCrossfade(const float* const* inputs, float* const* outputs, int32_t firstFrame,
                         int32_t numFrames);
    void renderBypass(const float* const* inputs, float* const* outputs, int32_t firstFrame,
                      int32_t numFrames);
    void beginTapSetChange();
    void advanceCrossfade();
    void updateMeters(int32_t numSamples);
    void regenerateTaps();
    void updateTapRange();
    // Closing steps of every pattern change: tell the owner, re-derive the
    // lines and the read-outs from the new pattern.
    void finishPatternChange();

    // Seconds of line beyond the furthest tap. A run of frames is no longer
    // than this, so no tap reads a frame that the same run writes later.
    static constexpr float kHeadroomSeconds = 0.15f;

    float sampleRate = 44100.0f;
    TapSet* editSet = &tapSets[0];
    float delayTimeMs = 0.0f;
    float predelayTimeMs = 0.0f; // 0 is auto
    int32_t meterCounter = 0;
    int32_t meterInterval = 1000000000; // no meters before a sample rate is set

    // One row of lineLength samples per input channel.
    DelayLines delayLines;
    int32_t lineLength = 0;

    // Plain list indices, truncated when a table is read.
    float delayNumeratorIndex = 1.0f;
    float delayDenominatorIndex = 0.0f;
    float predelayNumeratorIndex = 1.0f;
    float predelayDenominatorIndex = 0.0f;
    int32_t timingSeed = 732;
    int32_t levelSeed = 560;
    float tempo = 100.0f; // quarter notes per minute
    float timeSigNumerator = 4.0f;
    float timeSigDenominator = 4.0f;
    bool delaySync = false;
    bool predelaySync = false;

    TapSet tapSets[3] = {};
    int32_t playingIndex = 0;
    int32_t nextIndex = 0;
    int32_t editIndex = 0;
    float crossfadePosition = 1.0f; // weight of the playing set

    // Fade constants, from setSampleRate.
    float tempoFadeFloor = 0.0f;
    float tempoFadeFactor = 0.0f;
    float fadeFloor = 0.0f;
    float fadeFactor = 0.0f;
    int8_t fadeState = 0; // -1 fading out, 0 steady, +1 fading in
    int8_t tempoFadeState = 0;
    float fadeGain = 1.0f;
    float tempoFadeGain = 1.0f;

    // Linear mix targets and the smoothed values in use.
    float wetTarget = 0.0f;
    float dryTarget = 0.0f;
    float outputGainTarget = 0.0f;
    float outputGain = 0.0f;
    float wet = 0.0f;
    float dry = 0.0f;

    int32_t requestedAuxChannels = 0;
    int32_t requestedInputChannels = 0;
    int32_t requestedOutputChannels = 0;
    int32_t auxChannels = 0;
    int32_t inputChannels = 0; // rows of delayLines
    int32_t outputChannels = 0;

    bool bypass = false;
    RenderRoutine renderRoutine = &TapDelayEngine::renderSample;
    float* inputPeaks = nullptr;  // running peak per input channel
    float* outputPeaks = nullptr; // running peak per output channel
    int32_t inputPeakRoom = 0;    // entries of inputPeaks
    int32_t outputPeakRoom = 0;   // entries of outputPeaks

    // The tests' per-frame reference steps this state itself, frame by frame
    // in the documented order, to compare the block processing against.
    friend struct PerFrameReference;
};

} // namespace Morlune2

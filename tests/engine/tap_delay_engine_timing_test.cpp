/*
 * Checks how the engine turns tempo, meter, note-value indices and free times into tap spacing and
 * predelay in samples, and how those timings size the delay lines. Most tests drive a freshly
 * prepared engine through setters and read the derived values back through editedTapSet(), the
 * public read-outs, or PerFrameReference::inner for internal state such as line length, row count
 * and fade state. The DelayLineTest fixture fills the lines with distinct values so that each
 * sample can be followed by its delay through growing, shrinking and channel-count changes. The
 * final tests make the heap refuse allocations and check that rows, audio and meters degrade
 * without the output becoming non-finite.
 */
#include "allocation_hooks.h"
#include "engine_test_helpers.h"
#include "note_values.h"
#include "per_frame_reference.h"
#include "tap_delay_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Morlune2
{
namespace
{

// One row of the timing table: the tempo, both sync switches, the free times in milliseconds and
// the raw note-value indices, plus the spacing and predelay in samples expected at 44.1 kHz.
struct TimingCase
{
    const char* name;
    float tempo;
    bool delaySync;
    float delayTimeMs;
    // Kept as float so that out-of-range, negative and NaN indices can be passed unchanged to the
    // setters.
    float delayNumeratorIndex;
    float delayDenominatorIndex;
    bool predelaySync;
    float predelayTimeMs;
    float predelayNumeratorIndex;
    float predelayDenominatorIndex;
    int32_t spacingSamples;
    int32_t predelaySamples;
};

// Used both as a note-value index and as a tempo to check that it is rejected or clamped.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

const TimingCase kTimingCases[] = {
    {"Free100msAutoPredelay", 100, false, 100, 1, 0, false, 0, 1, 0, 4410, 4410},
    {"FreeWithFreePredelay", 100, false, 100, 1, 0, false, 50, 1, 0, 4410, 2205},
    {"PredelayBelowOneSampleIsNotAuto", 100, false, 100, 1, 0, false, 0.01f, 1, 0, 4410, 0},
    {"SyncQuarterAt120", 120, true, 100, 4, 1, false, 0, 1, 0, 22050, 22050},
    {"SyncHalfDottedSixteenth", 120, true, 100, 0, 0, false, 0, 1, 0, 4134, 4134},
    {"SyncTripletSixteenthsAt100", 100, true, 100, 3, 4, false, 0, 1, 0, 13230, 13230},
    {"SyncedPredelay", 120, true, 100, 4, 1, true, 0, 1, 1, 22050, 2756},
    {"SyncedPredelayAutoFollowsSpacing", 120, true, 100, 4, 1, true, 300, 0, 3, 22050, 22050},
    {"FreeSpacingSyncedPredelay", 120, false, 100, 1, 0, true, 0, 2, 1, 4410, 5512},
    // Indices outside their tables read the nearest row.
    {"IndexAboveTableIsClamped", 120, true, 100, 40, 9, false, 0, 1, 0, 58800, 58800},
    {"NegativeAndNaNIndicesReadRowZero", 120, true, 100, kNaN, -3, true, 0, -1, kNaN, 4134, 4134},
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimingTest : public testing::TestWithParam<TimingCase>
{
};

// The prepared rate is fixed at 44100 Hz, so every expected sample count in the table assumes that
// rate.
TEST_P(TimingTest, SpacingAndPredelayAt44100)
{
    const TimingCase& c = GetParam();
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setTempo(c.tempo, 4, 4);
    // Every case changes the delay time, so the spacing is derived once all
    // four delay settings hold; each predelay change derives the predelay anew.
    engine.setDelaySync(c.delaySync);
    engine.setDelayNumerator(c.delayNumeratorIndex);
    engine.setDelayDenominator(c.delayDenominatorIndex);
    engine.setDelayTime(c.delayTimeMs);
    engine.setPredelaySync(c.predelaySync);
    engine.setPredelayTime(c.predelayTimeMs);
    engine.setPredelayNumerator(c.predelayNumeratorIndex);
    engine.setPredelayDenominator(c.predelayDenominatorIndex);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, c.spacingSamples);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, c.predelaySamples);
}

INSTANTIATE_TEST_SUITE_P(TapDelayEngine, TimingTest, testing::ValuesIn(kTimingCases),
                         [](const testing::TestParamInfo<TimingCase>& info)
                         { return std::string(info.param.name); });

// The synced times are computed from the tempo and indices even with both sync switches off. At
// 120 bpm a beat is 500 ms; predelay numerator 1 is worth 0.5, giving 62.5 ms, and predelay
// numerator 0 is auto and reads 0 ms.
TEST(TapDelayEngineTiming, SyncedTimesIgnoreTheSyncSwitches)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setTempo(120.0f, 4, 4);
    engine.setDelayNumerator(4.0f);
    engine.setDelayDenominator(1.0f);
    engine.setPredelayNumerator(0.0f);
    engine.setPredelayDenominator(1.0f);
    EXPECT_EQ(engine.syncedDelayMs(), 500.0f);
    EXPECT_EQ(engine.syncedPredelayMs(), 0.0f);
    engine.setPredelayNumerator(1.0f);
    EXPECT_EQ(engine.syncedPredelayMs(), 62.5f);
}

// The first half runs in free mode, where 0 ms of predelay follows each new spacing. The second
// half sets the predelay index to auto and switches sync on last, so the spacing moves to 22050
// and the predelay follows it.
TEST(TapDelayEngineTiming, AutoPredelayFollowsEveryChangeOfTheSpacing)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setDelayTime(100.0f);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 4410);
    engine.setDelayTime(200.0f);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 8820);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 8820);

    engine.setPredelayNumerator(0.0f);
    engine.setPredelaySync(true);
    engine.setTempo(120.0f, 4, 4);
    engine.setDelayNumerator(4.0f);
    engine.setDelayDenominator(1.0f);
    engine.setDelaySync(true);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 22050);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 22050);
}

// 6615 samples is the 0.15 s headroom at 44.1 kHz; the line then holds 16 spacings plus the
// predelay.
TEST(TapDelayEngineTiming, LineLengthIsHeadroomPlusSixteenSpacingsAndPredelay)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    auto lineLength = [&] { return PerFrameReference::inner(engine).lineLength; };
    EXPECT_EQ(lineLength(), 6615);
    engine.setDelayTime(100.0f);
    EXPECT_EQ(lineLength(), 6615 + 16 * 4410 + 4410);

    // A set waiting behind a running crossfade does not enter the length
    // until it becomes the next set.
    Buffers in(2, 1);
    Buffers out(2, 1);
    // One processed frame starts a crossfade to the 100 ms set, so the 200 ms set that follows has
    // to wait.
    engine.processBlock(nullptr, in.in(), out.out(), 1);
    engine.setDelayTime(200.0f);
    EXPECT_EQ(lineLength(), 6615 + 16 * 4410 + 4410);
    // The reset makes the waiting set current at once, and only then does the length grow to its
    // spacing.
    engine.reset();
    EXPECT_EQ(lineLength(), 6615 + 16 * 8820 + 8820);
}

// The tail is the position of the last active tap, here tap 4: predelay 4410 plus 4 spacings of
// 4410 is 22050 samples, 500 ms, a quarter of a 2000 ms bar at 120 bpm in 4/4.
TEST(TapDelayEngineTiming, ReadOutsDescribeTheLastActiveTapOfTheEditSet)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setTempo(120.0f, 4, 4);
    for (int32_t k = 0; k <= 4; ++k)
        engine.setTapActive(k, true);
    engine.setDelayTime(100.0f);
    EXPECT_EQ(engine.tailSamples, 22050);
    EXPECT_EQ(engine.maxDelayMs, 500.0f);
    EXPECT_EQ(engine.maxDelayBars, 0.25f);

    // A new meter takes effect at the bottom of the tempo fade, 0.15 s on.
    engine.setTempo(120.0f, 3, 4);
    // 6615 frames is the 0.15 s at 44.1 kHz that the new meter waits for; after it a 1500 ms bar
    // of 3/4 makes the same 500 ms one third of a bar.
    Buffers in(2, 6615);
    Buffers out(2, 6615);
    engine.processBlock(nullptr, in.in(), out.out(), 6615);
    EXPECT_FLOAT_EQ(engine.maxDelayBars, 1.0f / 3.0f);

    for (int32_t k = 0; k <= 4; ++k)
        engine.setTapActive(k, false);
    EXPECT_EQ(engine.tailSamples, 0);
    EXPECT_EQ(engine.maxDelayMs, 0.0f);
    EXPECT_EQ(engine.maxDelayBars, 0.0f);
}

// One setTempo call and whether it should start the tempo fade, which PerFrameReference reports as
// a tempoFadeState of -1.
struct TempoCase
{
    float bpm;
    int32_t numerator;
    int32_t denominator;
    bool fades;
};

TEST(TapDelayEngineTiming, OnlyARealTempoOrMeterChangeStartsTheTempoFade)
{
    // A freshly prepared engine evidently starts at 100 bpm in 4/4, since that call does not fade
    // while one float step above it does.
    const TempoCase cases[] = {
        {100.0f, 4, 4, false},
        {std::nextafter(100.0f, 200.0f), 4, 4, true},
        {120.0f, 4, 4, true},
        {100.0f, 3, 4, true},
        {100.0f, 4, 8, true},
        // Values no host should send keep the present tempo and meter.
        {0.0f, 4, 4, false},
        {-120.0f, 4, 4, false},
        {kNaN, 4, 4, false},
        {std::numeric_limits<float>::infinity(), 4, 4, false},
        {100.0f, 0, -4, false},
    };
    for (const TempoCase& c : cases)
    {
        TapDelayEngine engine;
        prepareEngine(engine, 44100.0f, 2, 2);
        // Each case runs on its own engine, so earlier calls cannot affect whether this one fades.
        engine.setTempo(c.bpm, c.numerator, c.denominator);
        const InnerState state = PerFrameReference::inner(engine);
        EXPECT_EQ(state.tempoFadeState, c.fades ? -1 : 0)
            << c.bpm << " " << c.numerator << "/" << c.denominator;
        // Whether or not a call is accepted, the stored tempo and meter must stay positive.
        EXPECT_GT(state.tempo, 0.0f);
        EXPECT_GT(state.timeSigNumerator, 0.0f);
        EXPECT_GT(state.timeSigDenominator, 0.0f);
    }
}

// From 20 bpm up every note value gets the time the tempo gives it, spacing
// and predelay alike: 6 beats at 30 bpm are 12 s, 529200 samples at 44.1 kHz.
TEST(TapDelayEngineTiming, EveryNoteValueFollowsTheTempoDownTo20Bpm)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 1, 1);
    engine.setDelaySync(true);
    engine.setPredelaySync(true);
    for (const float bpm : {20.0f, 23.5f, 30.0f, 40.0f, 120.0f})
    {
        engine.setTempo(bpm, 4, 4);
        // Delay Time moves nothing in sync mode; its change derives the
        // spacing and the predelay at the tempo that now holds.
        engine.setDelayTime(bpm);
        // n runs over the 18 predelay numerators; the delay numerator table has 17 rows, so past
        // its end the delay numerator falls back to index 0.
        for (int32_t d = 0; d < kNumDenominatorFactors; ++d)
            for (int32_t n = 0; n < kNumPredelayNumeratorValues; ++n)
            {
                engine.setDelayDenominator(static_cast<float>(d));
                engine.setDelayNumerator(static_cast<float>(n < kNumNumeratorValues ? n : 0));
                engine.setPredelayDenominator(static_cast<float>(d));
                engine.setPredelayNumerator(static_cast<float>(n));
                const float beat = 60000.0f / bpm;
                const float delayMs =
                    beat * (kDenominatorFactors[d].value *
                            kNumeratorValues[n < kNumNumeratorValues ? n : 0].value);
                const float predelayMs =
                    beat * (kDenominatorFactors[d].value * kPredelayNumeratorValues[n].value);
                // Truncation toward zero mirrors how the engine is expected to round times to
                // whole samples.
                const auto samples = [](float ms)
                { return static_cast<int32_t>((ms * 0.001f) * 44100.0f); };
                ASSERT_EQ(engine.editedTapSet().spacingSamples, samples(delayMs))
                    << bpm << " " << d << " " << n;
                // Predelay index 0 is auto, so the predelay is expected to equal the spacing.
                ASSERT_EQ(engine.editedTapSet().predelaySamples,
                          n == 0 ? samples(delayMs) : samples(predelayMs))
                    << bpm << " " << d << " " << n;
            }
    }
    engine.setTempo(30.0f, 4, 4);
    engine.setDelayNumerator(16.0f);
    engine.setDelayDenominator(0.0f);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 529200);
}

// Below 20 bpm the times that would pass 18 s stop there, and the lines with
// them; shorter note values still follow the tempo.
TEST(TapDelayEngineTiming, LowTempoKeepsEveryLineWithinItsBound)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 1, 1);
    // At 0.01 bpm every synced time passes the 18 s bound and is held at 793800 samples, 18 s at
    // 44.1 kHz.
    engine.setTempo(0.01f, 4, 4);
    engine.setDelayNumerator(16.0f);
    engine.setDelayDenominator(0.0f);
    engine.setPredelaySync(true);
    engine.setPredelayNumerator(17.0f);
    engine.setDelaySync(true);
    // The reset makes the edited set the playing one, so the line length reflects it: headroom
    // plus 16 spacings plus the predelay.
    engine.reset();
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 793800);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 793800);
    EXPECT_EQ(PerFrameReference::inner(engine).lineLength, 6615 + 17 * 793800);
    // The bars read-out divides by a bar length that is huge at this tempo and must still come out
    // finite.
    EXPECT_TRUE(std::isfinite(engine.maxDelayBars));

    engine.setTempo(10.0f, 4, 4);
    engine.setDelayNumerator(1.0f); // a sixteenth: 1.5 s
    engine.setDelayDenominator(1.0f);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 66150);
    // The predelay still uses numerator 17, worth 16, which stays clamped at the 18 s bound.
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 793800);
}

TEST(TapDelayEngineTiming, SampleRateChangeRederivesTheTimingInPlace)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setDelayTime(100.0f);
    engine.reset();
    // At 48 kHz, 100 ms becomes 4800 samples and the headroom 0.15 s becomes 7200 samples.
    engine.setSampleRate(48000.0f);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 4800);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 4800);
    const InnerState state = PerFrameReference::inner(engine);
    // All three set indices match, so the re-derivation leaves no crossfade pending.
    EXPECT_EQ(state.playingIndex, state.editIndex);
    EXPECT_EQ(state.nextIndex, state.editIndex);
    EXPECT_EQ(state.lineLength, 7200 + 17 * 4800);
    // No tap is active, so the read-out stays 0 even though the timing changed.
    EXPECT_EQ(engine.maxDelayMs, 0.0f);
    // Meters once more than 800 frames have passed.
    Buffers in(2, 800);
    Buffers out(2, 800);
    engine.processBlock(nullptr, in.in(), out.out(), 800);
    EXPECT_FALSE(engine.metersReady);
    engine.processBlock(nullptr, in.in(), out.out(), 1);
    EXPECT_TRUE(engine.metersReady);
}

TEST(TapDelayEngineTiming, NoteValueTablesCarryTheirListTexts)
{
    EXPECT_EQ(kNumDenominatorFactors, 5);
    EXPECT_EQ(kNumNumeratorValues, 17);
    EXPECT_EQ(kNumPredelayNumeratorValues, 18);
    EXPECT_STREQ(kDenominatorFactors[4].text, "16T");
    EXPECT_EQ(TapDelayEngine::denominatorFactor(3), 0.1875f);
    EXPECT_STREQ(kNumeratorValues[0].text, "0.5");
    EXPECT_EQ(TapDelayEngine::numeratorValue(16), 16.0f);
    EXPECT_STREQ(kPredelayNumeratorValues[0].text, "auto");
    EXPECT_EQ(TapDelayEngine::predelayNumeratorValue(1), 0.5f);
    EXPECT_EQ(TapDelayEngine::predelayNumeratorValue(17), 16.0f);
    EXPECT_EQ(TapDelayEngine::predelayNumeratorValue(99), 16.0f);
    EXPECT_EQ(TapDelayEngine::numeratorValue(-1), 0.5f);
    for (int32_t i = 2; i < kNumNumeratorValues; ++i)
        EXPECT_EQ(std::to_string(static_cast<int>(kNumeratorValues[i].value)),
                  kNumeratorValues[i].text);
}

// Delay lines filled with distinct values, to follow samples through a re-lay.
class DelayLineTest : public testing::Test
{
protected:
    // Stores the channel counts so that fill can size its buffers to match the engine.
    void prepare(int32_t inputs, int32_t outputs)
    {
        inputChannels = inputs;
        outputChannels = outputs;
        prepareEngine(engine, 44100.0f, inputs, outputs);
    }

    // Keeps the stored input count in step with the engine so later fills feed the right number of
    // rows.
    void setInputChannels(int32_t count)
    {
        inputChannels = count;
        engine.setInputChannels(count);
    }

    // Processes `frames` frames of distinct values through the lines.
    void fill(int32_t frames)
    {
        Buffers in(inputChannels, frames);
        Buffers out(outputChannels, frames);
        // Each row gets values 1 + i + row * 1000000, which are never zero and differ between
        // rows, so any sample can be traced and divided by.
        for (int32_t row = 0; row < inputChannels; ++row)
            for (int32_t i = 0; i < frames; ++i)
                in.data[row][i] = static_cast<float>(1 + i + row * 1000000);
        engine.processBlock(nullptr, in.in(), out.out(), frames);
    }

    int32_t lineLength() const { return PerFrameReference::inner(engine).lineLength; }
    int32_t rows() const { return PerFrameReference::inner(engine).inputRows; }
    float sampleAtDelay(int32_t row, int32_t delay) const
    {
        return PerFrameReference::sampleAtDelay(engine, row, delay);
    }

    // Samples by delay 1..lineLength (lineLength is the sample at the write position).
    std::vector<float> byDelay(int32_t row) const
    {
        const int32_t length = lineLength();
        std::vector<float> samples(static_cast<size_t>(length) + 1, 0.0f);
        for (int32_t d = 1; d <= length; ++d)
            samples[d] = sampleAtDelay(row, d);
        return samples;
    }

    TapDelayEngine engine;
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
};

TEST_F(DelayLineTest, GrowingKeepsEverySampleAtItsDelayAndFadesTheOldestHeadroomIn)
{
    prepare(1, 1);
    // A spacing and predelay of 1000 samples give 6615 + 16 * 1000 + 1000.
    setPattern(engine, 44100.0f, 1000, 1000, {{0, 0.0f}});
    const int32_t oldLength = lineLength();
    ASSERT_EQ(oldLength, 6615 + 17000);
    fill(30000);
    const std::vector<float> before = byDelay(0);

    // Growing happens at once on the setter, with no processing in between.
    engine.setDelayTime(100.0f);
    ASSERT_EQ(lineLength(), 6615 + 17 * 4410);

    const int32_t headroom = 6615;
    // Samples newer than the old headroom must come through unchanged.
    for (int32_t d = 1; d <= oldLength - headroom; ++d)
        ASSERT_EQ(sampleAtDelay(0, d), before[d]) << "delay " << d;
    // The oldest headroom samples are scaled by a gain that rises from 0.001 (-60 dB) at the old
    // end, n = 0, towards unity at the newer end.
    for (int32_t n = 0; n < headroom; ++n)
    {
        const int32_t d = oldLength - n;
        const float expectedGain = std::pow(10.0f, -3.0f + 3.0f * static_cast<float>(n) / headroom);
        ASSERT_NEAR(sampleAtDelay(0, d) / before[d], expectedGain, expectedGain * 1e-3f)
            << "delay " << d;
    }
    EXPECT_EQ(sampleAtDelay(0, oldLength) / before[oldLength], 0.001f);
    // The delays added by growing must be silent.
    for (int32_t d = oldLength + 1; d <= lineLength(); ++d)
        ASSERT_EQ(sampleAtDelay(0, d), 0.0f) << "delay " << d;
}

TEST_F(DelayLineTest, ShrinkingKeepsTheNewestSamples)
{
    prepare(2, 2);
    setPattern(engine, 44100.0f, 4410, 4410, {{0, 0.0f}});
    // 90000 frames is more than the line length, so every delay holds a written sample before the
    // shrink.
    fill(90000);
    const std::vector<float> before0 = byDelay(0);
    const std::vector<float> before1 = byDelay(1);

    // The shorter timing sounds at once, and the lines shrink with it.
    engine.setDelayTime(msForSamples(1000, 44100.0f));
    // The reset is what applies the shorter timing and its line length before the comparison.
    engine.reset();
    ASSERT_EQ(lineLength(), 6615 + 17000);
    // After the shrink every remaining delay holds the sample it held before, in both rows, so
    // only the oldest samples are dropped.
    for (int32_t d = 1; d <= lineLength(); ++d)
    {
        ASSERT_EQ(sampleAtDelay(0, d), before0[d]) << "delay " << d;
        ASSERT_EQ(sampleAtDelay(1, d), before1[d]) << "delay " << d;
    }
}

TEST_F(DelayLineTest, OneRowToTwoCopiesTheHistoryAndTwoToOneKeepsTheFirst)
{
    prepare(1, 2);
    setPattern(engine, 44100.0f, 1000, 1000, {{0, 0.0f}});
    fill(30000);
    const std::vector<float> single = byDelay(0);
    // The new second row starts as a copy of the single row's history.
    setInputChannels(2);
    ASSERT_EQ(rows(), 2);
    for (int32_t d = 1; d <= lineLength(); ++d)
    {
        ASSERT_EQ(sampleAtDelay(0, d), single[d]) << "delay " << d;
        ASSERT_EQ(sampleAtDelay(1, d), single[d]) << "delay " << d;
    }

    fill(12345);
    const std::vector<float> first = byDelay(0);
    // After this fill the rows differ because of the row offset in fill, so the next check can
    // tell which row was kept.
    ASSERT_NE(first[1], byDelay(1)[1]);
    setInputChannels(1);
    ASSERT_EQ(rows(), 1);
    for (int32_t d = 1; d <= lineLength(); ++d)
        ASSERT_EQ(sampleAtDelay(0, d), first[d]) << "delay " << d;
}

TEST_F(DelayLineTest, SameChannelCountRestartsThePeaksAndKeepsTheLines)
{
    prepare(2, 2);
    // With values up to 1000017 the peaks are far above 1; fewer than 800 frames have passed, so
    // nothing is published yet.
    fill(17); // peaks far above 1, not yet published
    const std::vector<float> before = byDelay(1);
    const int64_t frame = PerFrameReference::inner(engine).linesFrame;
    // Setting the same counts again must not re-lay the lines: the samples and linesFrame stay as
    // they were.
    engine.setInputChannels(2);
    engine.setOutputChannels(2);
    EXPECT_EQ(byDelay(1), before);
    EXPECT_EQ(PerFrameReference::inner(engine).linesFrame, frame);

    // Silence up to the next publication: the peaks restarted at 0.
    Buffers in(2, 800);
    Buffers out(2, 800);
    // 800 more silent frames go past the publication point, so metersReady turns true and the
    // peaks read the restarted 0.
    engine.processBlock(nullptr, in.in(), out.out(), 800);
    ASSERT_TRUE(engine.metersReady);
    EXPECT_EQ(engine.inputPeakL, 0.0f);
    EXPECT_EQ(engine.outputPeakR, 0.0f);
}

// A heap that refuses everything: more rows than there are cannot be had, and
// the lines, short of memory, let their oldest samples fall silent; the audio
// goes on. With memory again the next change lays the lines out as asked.
TEST_F(DelayLineTest, RefusedMemoryKeepsThePresentRowsAndTheAudio)
{
    prepare(1, 2);
    // Tap 15 at -6 dB lies 1000 + 15 * 1000 samples back, inside the line that fits 6615 + 17000.
    setPattern(engine, 44100.0f, 1000, 1000, {{0, 0.0f}, {15, -6.0f}});
    Buffers in(2, 512);
    Buffers out(2, 512);
    for (int block = 0; block < 100; ++block)
        engine.processBlock(nullptr, in.in(), out.out(), 512);

    // From here on the allocation hooks refuse requests, so neither the second row nor the longer
    // line can be had.
    allocation_hooks::refuseFrom(1);
    engine.setInputChannels(2);
    engine.setDelayTime(100.0f);
    for (int block = 0; block < 400; ++block)
    {
        // An impulse on the first sample of every seventh block checks that the dry path keeps
        // working.
        in.data[0][0] = block % 7 == 0 ? 1.0f : 0.0f;
        engine.processBlock(nullptr, in.in(), out.out(), 512);
        for (int32_t s = 0; s < 512; ++s)
        {
            ASSERT_TRUE(std::isfinite(out.data[0][s]));
            // Both outputs come from the one existing row, so they must match sample for sample.
            ASSERT_EQ(out.data[0][s], out.data[1][s]);
        }
        if (block % 7 == 0)
            ASSERT_EQ(out.data[0][0], 1.0f); // the dry signal passes
    }
    allocation_hooks::refuseNone();
    EXPECT_EQ(rows(), 1);
    // The input peaks could not be had: a loud input stays unmetered.
    engine.metersReady = false;
    in.data[0][0] = in.data[1][0] = 1.0f;
    engine.processBlock(nullptr, in.in(), out.out(), 512);
    // Two 512-frame blocks, 1024 frames, pass 800, so a publication is due.
    engine.processBlock(nullptr, in.in(), out.out(), 512);
    ASSERT_TRUE(engine.metersReady);
    EXPECT_EQ(engine.inputPeakL, 0.0f);
    EXPECT_EQ(engine.inputPeakR, 0.0f);

    engine.setInputChannels(2);
    // 99 ms at 44.1 kHz is 4365.9 samples, truncated to 4365.
    engine.setDelayTime(99.0f);
    // With allocation allowed again, the reset lays out both rows and the full length.
    engine.reset();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(lineLength(), 6615 + 17 * 4365);
}

// Without peak arrays the audio goes on and the meters read 0; an input row
// that could not be had either leaves the outputs on the rows there are.
TEST(TapDelayEngineAllocationFailure, RefusedPeakArraysLeaveTheSideUnmetered)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 1, 1);
    setPattern(engine, 44100.0f, 100, 100, {{0, 0.0f}});
    // Allocation is refused while the channel counts grow, so the engine keeps one input row and
    // gets no peak arrays.
    allocation_hooks::refuseFrom(1);
    engine.setInputChannels(2);
    engine.setOutputChannels(2);
    allocation_hooks::refuseNone();
    const InnerState state = PerFrameReference::inner(engine);
    EXPECT_TRUE(state.inputPeaks.empty());
    EXPECT_TRUE(state.outputPeaks.empty());
    EXPECT_EQ(state.inputRows, 1);

    // Both outputs are rendered, the second from the one row there is.
    Buffers in(2, 1024);
    Buffers out(2, 1024);
    // The two inputs differ so that the output can show which row it is rendered from.
    in.data[0][0] = 1.0f;
    in.data[1][0] = 0.5f;
    engine.processBlock(nullptr, in.in(), out.out(), 1024);
    EXPECT_EQ(out.data[0][0], 1.0f);
    // The second output carries the dry 1.0 of the first input rather than the 0.5 of the second,
    // because only the first row exists.
    EXPECT_EQ(out.data[1][0], 1.0f);
    EXPECT_EQ(out.data[1][100], -0.99999994f);
    ASSERT_TRUE(engine.metersReady);
    // With no peak arrays, every published peak is 0 even though the input and output were loud.
    EXPECT_EQ(engine.inputPeakL, 0.0f);
    EXPECT_EQ(engine.inputPeakR, 0.0f);
    EXPECT_EQ(engine.outputPeakL, 0.0f);
    EXPECT_EQ(engine.outputPeakR, 0.0f);
}

} // namespace
} // namespace Morlune2

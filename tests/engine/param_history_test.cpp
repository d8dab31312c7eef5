#include "param_history.h"

#include "param_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Morlune2
{

namespace
{

constexpr int32_t kInterval48k = 96000;

// A set of 46 values followed by a history at 48 kHz; the first value
// stands for "what the user changed".
class ParamHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        history.clear();
        history.setSampleRate(48000.0f);
        history.init(kHistorySnapshots, kSetSize, set);
    }

    // Changes the set and records it after `samples` more samples.
    void changeAndTick(float value, int32_t samples)
    {
        set[0] = value;
        history.tick(samples);
    }

    // Opens one new step holding `value`.
    void openStep(float value) { changeAndTick(value, kInterval48k + 1); }

    float undo()
    {
        history.undo();
        return set[0];
    }

    float redo()
    {
        history.redo();
        return set[0];
    }

    float set[kSetSize] = {};
    ParamHistory history;
};

TEST(ParamHistoryInterval, IsTwoSecondsOfSamples)
{
    struct Case
    {
        float sampleRate;
        int32_t interval;
    };
    const Case cases[] = {
        {44100.0f, 88200}, {48000.0f, 96000}, {96000.0f, 192000}, {22050.25f, 44101}};
    for (const Case& c : cases)
    {
        float set[kSetSize] = {};
        ParamHistory history;
        history.setSampleRate(c.sampleRate);
        history.init(kHistorySnapshots, kSetSize, set);
        set[0] = 1.0f;
        history.tick(1); // opens step 1: counting starts at the interval
        set[0] = 2.0f;
        history.tick(c.interval); // exactly the interval: joins step 1
        history.undo();
        EXPECT_EQ(set[0], 0.0f) << c.sampleRate;
        history.redo();
        set[0] = 3.0f;
        history.tick(1); // one more: opens step 2
        history.undo();
        EXPECT_EQ(set[0], 2.0f) << c.sampleRate;
    }
}

TEST_F(ParamHistoryTest, ExactlyTheIntervalJoinsAndOneSampleMoreOpens)
{
    openStep(1.0f);
    changeAndTick(2.0f, kInterval48k - 512);
    changeAndTick(3.0f, 512); // 96000 since step 1 was opened
    changeAndTick(4.0f, 1);   // 96001
    EXPECT_EQ(undo(), 3.0f);
    EXPECT_EQ(undo(), 0.0f);
}

TEST_F(ParamHistoryTest, TickWithoutSamplesRecordsIntoTheCurrentStep)
{
    changeAndTick(1.0f, 0); // elapsed equals the interval, not more
    EXPECT_EQ(undo(), 1.0f);
    history.tick(kInterval48k + 1); // unchanged set: nothing recorded
    changeAndTick(2.0f, 0);         // but the interval has passed: opens
    EXPECT_EQ(undo(), 1.0f);
}

// The interval counts from the opening of the current step, not from the
// last change: one change per 512-sample block opens a step every 188 blocks.
TEST_F(ParamHistoryTest, SteadyChangesOpenAStepAboutEveryTwoSeconds)
{
    const int32_t block = 512;
    const int32_t blocksPerStep = kInterval48k / block + 1;
    const int32_t numBlocks = 1000;
    for (int32_t b = 1; b <= numBlocks; ++b)
        changeAndTick(static_cast<float>(b), block);

    // Steps open at blocks 1, 1 + 188, ...; each keeps the last value before
    // the next one opened.
    std::vector<float> expected;
    for (int32_t opened = 1 + blocksPerStep; opened <= numBlocks; opened += blocksPerStep)
        expected.insert(expected.begin(), static_cast<float>(opened - 1));
    expected.push_back(0.0f);

    std::vector<float> undone;
    for (size_t i = 0; i < expected.size() + 2; ++i)
        undone.push_back(undo());
    undone.resize(expected.size());
    EXPECT_EQ(undone, expected);
    EXPECT_EQ(undo(), 0.0f);
}

TEST_F(ParamHistoryTest, SixtyFourStepsOverwriteTheFirstSnapshot)
{
    for (int32_t step = 1; step <= kHistorySnapshots; ++step)
        openStep(static_cast<float>(step));

    for (int32_t step = kHistorySnapshots - 1; step >= 1; --step)
        EXPECT_EQ(undo(), static_cast<float>(step));
    set[0] = 99.0f;
    EXPECT_EQ(undo(), 1.0f) << "undo at the oldest snapshot still copies it";

    for (int32_t step = 2; step <= kHistorySnapshots; ++step)
        EXPECT_EQ(redo(), static_cast<float>(step));
    set[0] = 99.0f;
    EXPECT_EQ(redo(), 64.0f) << "redo at the newest snapshot still copies it";
}

TEST_F(ParamHistoryTest, UndoRightAfterInitDiscardsAnUnrecordedChange)
{
    set[0] = 5.0f;
    set[kSetSize - 1] = 1.0f;
    history.undo();
    const float zeros[kSetSize] = {};
    EXPECT_EQ(std::memcmp(set, zeros, sizeof set), 0);
}

TEST_F(ParamHistoryTest, UndoThenAChangeBeforeOrAfterTheInterval)
{
    struct Case
    {
        int32_t samples; // since the newest step was opened
        float afterRedo;
        float afterUndo;
    };
    // Within the interval the change overwrites the step undo went back to
    // and redo still reaches step 3; past it a new step replaces step 3.
    const Case cases[] = {{100, 3.0f, 20.0f}, {kInterval48k + 1, 20.0f, 2.0f}};
    for (const Case& c : cases)
    {
        set[0] = 0.0f;
        SetUp();
        openStep(1.0f);
        openStep(2.0f);
        openStep(3.0f);
        EXPECT_EQ(undo(), 2.0f);
        changeAndTick(20.0f, c.samples);
        EXPECT_EQ(redo(), c.afterRedo) << c.samples;
        EXPECT_EQ(redo(), c.afterRedo) << c.samples;
        EXPECT_EQ(undo(), c.afterUndo) << c.samples;
        EXPECT_EQ(undo(), 1.0f) << c.samples;
    }
}

TEST_F(ParamHistoryTest, ComparesBytesNotFloats)
{
    changeAndTick(-0.0f, kInterval48k + 1); // equal as floats, differs in bits
    EXPECT_FALSE(std::signbit(undo()));
    EXPECT_TRUE(std::signbit(redo()));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    openStep(nan);
    history.tick(kInterval48k + 1); // same bits: no change, no new step
    EXPECT_TRUE(std::signbit(undo()));
}

TEST_F(ParamHistoryTest, ElapsedStopsCountingPastTheInterval)
{
    openStep(1.0f);
    const int32_t most = std::numeric_limits<int32_t>::max();
    history.tick(1);
    history.tick(most);
    history.tick(most);
    changeAndTick(2.0f, 0);
    EXPECT_EQ(undo(), 1.0f) << "the change opened a step";
}

// A second ring holds only the live set, so undo cannot reach zero-filled
// rows of it.
TEST_F(ParamHistoryTest, SecondInitStartsOverFromTheLiveSet)
{
    openStep(1.0f);
    openStep(2.0f);
    history.init(kHistorySnapshots, kSetSize, set);
    EXPECT_EQ(undo(), 2.0f);
    openStep(3.0f);
    EXPECT_EQ(undo(), 2.0f);
    EXPECT_EQ(undo(), 2.0f);
}

TEST(ParamHistoryWithoutRing, LeavesTheSetAlone)
{
    float set[kSetSize] = {};
    set[0] = 7.0f;
    ParamHistory history;
    history.clear();
    history.setSampleRate(48000.0f);
    auto exercise = [&]
    {
        history.tick(kInterval48k + 1);
        history.undo();
        history.redo();
        EXPECT_EQ(set[0], 7.0f);
    };
    exercise();
    history.init(0, kSetSize, set); // no snapshot fits: no ring
    exercise();
    history.init(kHistorySnapshots, kSetSize, set);
    history.release();
    exercise();
    history.release();
}

} // namespace

} // namespace Morlune2

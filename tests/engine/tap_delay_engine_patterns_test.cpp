/*
 * Checks how the engine builds, reshuffles, rescales and counts its tap pattern: which positions
 * sound, the level in dB at every position, the seeds, the tap and skip counts, the derived range
 * and the tail length. Each test starts from a fixture that holds the default pattern at
 * 4410-sample spacing, already settled. Each test makes one edit and then reads the edited tap set
 * and the inner state that PerFrameReference exposes. From that state it decides whether the edit
 * began a tap-set change: the edit index has moved away from the playing index, and tapsChanged is
 * raised.
 */
#include "engine_test_helpers.h"
#include "per_frame_reference.h"
#include "tap_delay_engine.h"
#include "tap_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Morlune2
{
namespace
{

// Absolute tolerance in dB for levels read back through toDb, which round-trips through log10.
constexpr float kDbTolerance = 1e-4f;

float toDb(float gain)
{
    // A gain of 0 gives minus infinity here, so only nonzero gains are compared in dB.
    return 20.0f * std::log10(gain);
}

// An engine holding the default easy pattern (4 taps, 1 skip, -12 dB, the
// initial seeds) at 100 ms spacing with auto predelay, settled: no
// crossfade, flag cleared as the processor would.
class PatternEngine : public ::testing::Test
{
protected:
    // A delay of 100 ms at 44100 Hz makes the spacing 4410 samples; every tail length in this file
    // is a multiple of that.
    PatternEngine()
    {
        engine.setSampleRate(44100.0f);
        engine.setDelayTime(100.0f);
        engine.setTapRange(-12.0f);
        engine.setNumberOfTaps(4.0f);
        engine.setNumberOfSkips(1.0f);
        // The setters above each begin a change, so the fixture resets once to start every test
        // with playing, next and edited sets equal.
        settle();
    }

    void settle()
    {
        engine.reset();
        // The engine never clears this flag itself; the test clears it so that a later true can
        // only come from the edit under test.
        engine.tapsChanged = false;
    }

    bool tapSetChangeBegun() const
    {
        const InnerState state = PerFrameReference::inner(engine);
        // An edit that changes anything is written into a set other than the one playing, so
        // differing indices mean a change has begun.
        return state.editIndex != state.playingIndex;
    }
    int32_t timingSeed() const { return PerFrameReference::inner(engine).timingSeed; }
    int32_t levelSeed() const { return PerFrameReference::inner(engine).levelSeed; }

    void expectLevelsDb(const std::vector<int>& positions, const std::vector<float>& levelsDb) const
    {
        // Pairs positions with levels one to one; a length mismatch stops the helper before any
        // out-of-range read.
        ASSERT_EQ(positions.size(), levelsDb.size());
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(toDb(engine.editedTapSet().gain[positions[i]]), levelsDb[i], kDbTolerance)
                << "position " << positions[i];
    }

    TapDelayEngine engine;
};

} // namespace

TEST_F(PatternEngine, DefaultPatternFromTheInitialSeeds)
{
    // The skip at position 2 lies inside the span; the tail checked below is 4 × 4410 plus one
    // spacing of auto predelay, 22050 samples.
    EXPECT_EQ(activePositions(engine.editedTapSet()), (std::vector<int>{0, 1, 3, 4}));
    expectLevelsDb({0, 1, 3, 4}, {-9, -6, -12, -3});
    // Silent positions also hold levels, and they keep them when a later edit switches them on.
    expectLevelsDb({2, 5, 6, 7, 8, 9, 15}, {-12, -6, -12, -3, -9, -6, -3});
    EXPECT_EQ(engine.numTaps, 4);
    EXPECT_EQ(engine.numSkips, 1);
    EXPECT_EQ(engine.tapRangeDb, -12.0f);
    // The lines follow the pattern: last tap at position 4 of 4410 samples.
    EXPECT_EQ(engine.tailSamples, 4 * 4410 + 4410);
}

TEST_F(PatternEngine, CountChangeDrawsThroughATapSetChange)
{
    const TapSet before = engine.editedTapSet();
    engine.setNumberOfSkips(4.0f);
    EXPECT_TRUE(tapSetChangeBegun());
    EXPECT_TRUE(engine.tapsChanged);
    // The draw goes only into the edited set; the set still playing keeps the old pattern until
    // the crossfade.
    EXPECT_TRUE(sameTapSet(PerFrameReference::inner(engine).playingSet, before));
    EXPECT_EQ(activePositions(engine.editedTapSet()).size(), 4u);
}

TEST_F(PatternEngine, RearrangeTapTimingsSeedZero)
{
    engine.rearrangeTapTimings(0.0f);
    // The k-th sounding tap keeps the k-th level: -9, -6, -12, -3 move onto positions 0, 1, 2, 4,
    // and the freed position 3 holds -12.
    EXPECT_EQ(activePositions(engine.editedTapSet()), (std::vector<int>{0, 1, 2, 4}));
    expectLevelsDb({0, 1, 2, 4, 3}, {-9, -6, -12, -3, -12});
    EXPECT_EQ(timingSeed(), 0);
    // Only the timing seed is replaced; the level seed keeps its initial 560.
    EXPECT_EQ(levelSeed(), 560);
    EXPECT_EQ(engine.numTaps, 4);
    EXPECT_EQ(engine.numSkips, 1);
    EXPECT_EQ(engine.tapRangeDb, -12.0f);
    EXPECT_TRUE(tapSetChangeBegun());
    EXPECT_TRUE(engine.tapsChanged);
}

TEST_F(PatternEngine, RearrangeTapLevelsSeedZero)
{
    engine.rearrangeTapLevels(0.0f);
    EXPECT_EQ(activePositions(engine.editedTapSet()), (std::vector<int>{0, 1, 3, 4}));
    // A new level order on the unchanged positions; the timing seed stays at its initial 732.
    expectLevelsDb({0, 1, 3, 4}, {-6, -3, -9, -12});
    EXPECT_EQ(levelSeed(), 0);
    EXPECT_EQ(timingSeed(), 732);
    EXPECT_TRUE(engine.tapsChanged);
}

TEST_F(PatternEngine, RearrangeTapLevelsReplacesCustomLevels)
{
    // The custom -40 dB tap becomes the range; the spread then runs down to
    // it in the order seed 0 gives (-6, -3, -9, -12 at -12 dB).
    engine.setTapLevel(0, -40.0f);
    engine.setTapLevel(4, -1.0f);
    engine.rearrangeTapLevels(0.0f);
    // The range becomes -40 dB, so the seed-0 spread is stretched by 40/12: -6, -3, -9, -12 become
    // -20, -10, -30, -40.
    expectLevelsDb({0, 1, 3, 4}, {-20, -10, -30, -40});
}

TEST_F(PatternEngine, FourTapsFourSkipsSeedZero)
{
    engine.setNumberOfSkips(4.0f);
    engine.rearrangeTapTimings(0.0f);
    EXPECT_EQ(activePositions(engine.editedTapSet()), (std::vector<int>{0, 2, 5, 6}));
    // The last sounding position is 6, so the tail is 6 × 4410 + 4410 = 30870 samples.
    EXPECT_EQ(engine.tailSamples, 6 * 4410 + 4410);
}

TEST_F(PatternEngine, RearrangeTapsEqualsRegenerateWithBothSeeds)
{
    // What a new count draws, with both seeds 7.
    TapSet regenerated = engine.editedTapSet();
    // Draws both the timing and the levels from seed 7 with 4 taps, 1 skip and a -12 dB range, as
    // the engine does for a new count.
    shuffleSkipPattern(regenerated.active, 7, 4, 1);
    shuffleTapLevels(regenerated.gain, regenerated.active, 7, 4, -12.0f);

    // The value 7.4 rounds to seed 7, and both seeds take it.
    engine.rearrangeTaps(7.4f);
    EXPECT_EQ(timingSeed(), 7);
    EXPECT_EQ(levelSeed(), 7);
    EXPECT_TRUE(sameTapSet(engine.editedTapSet(), regenerated));
}

struct UnchangedCase
{
    const char* name;
    // Applies the edit under test to the fixture's engine.
    void (*call)(TapDelayEngine&);
};

class PatternUnchanged : public PatternEngine, public ::testing::WithParamInterface<UnchangedCase>
{
};

TEST_P(PatternUnchanged, DoesNothing)
{
    const TapSet before = engine.editedTapSet();
    // Every case must leave the pattern, the counts, both seeds and the change flags as the
    // fixture set them.
    GetParam().call(engine);
    EXPECT_FALSE(tapSetChangeBegun());
    EXPECT_FALSE(engine.tapsChanged);
    EXPECT_TRUE(sameTapSet(engine.editedTapSet(), before));
    EXPECT_EQ(engine.numTaps, 4);
    EXPECT_EQ(engine.numSkips, 1);
    EXPECT_EQ(engine.tapRangeDb, -12.0f);
    EXPECT_EQ(timingSeed(), 732);
    EXPECT_EQ(levelSeed(), 560);
}

// Seeds round to the nearest integer (731.6 gives 732, 560.4 gives 560), while counts drop their
// fraction (4.7 gives 4, 1.2 gives 1), so each case repeats a value already held.
INSTANTIATE_TEST_SUITE_P(
    TapPatterns, PatternUnchanged,
    ::testing::Values(
        UnchangedCase{"SwitchOnAnActiveTap", [](TapDelayEngine& e) { e.setTapActive(0, true); }},
        UnchangedCase{"SwitchOffASkip", [](TapDelayEngine& e) { e.setTapActive(2, false); }},
        UnchangedCase{"SameRange", [](TapDelayEngine& e) { e.setTapRange(-12.0f); }},
        UnchangedCase{"SameTimingSeed", [](TapDelayEngine& e) { e.rearrangeTapTimings(731.6f); }},
        UnchangedCase{"SameLevelSeed", [](TapDelayEngine& e) { e.rearrangeTapLevels(560.4f); }},
        // Rearrange Taps compares with the level seed only.
        UnchangedCase{"BothWithLevelSeed", [](TapDelayEngine& e) { e.rearrangeTaps(560.0f); }},
        UnchangedCase{"SameTapCount", [](TapDelayEngine& e) { e.setNumberOfTaps(4.7f); }},
        UnchangedCase{"SameSkipCount", [](TapDelayEngine& e) { e.setNumberOfSkips(1.2f); }}),
    [](const ::testing::TestParamInfo<UnchangedCase>& info)
    { return std::string(info.param.name); });

TEST_F(PatternEngine, SameLevelAsStoredGainDoesNothing)
{
    engine.setTapLevel(5, -20.0f);
    settle();
    // The level is compared with the stored gain, so repeating it begins no change.
    engine.setTapLevel(5, -20.0f);
    EXPECT_FALSE(tapSetChangeBegun());
    EXPECT_FALSE(engine.tapsChanged);
}

struct BookkeepingCase
{
    int32_t taps;
    int32_t skips;
    int32_t index; // -1: the first sounding position
    bool on;
    int32_t expectedTaps;
    int32_t expectedSkips;
};

class TapBookkeeping : public PatternEngine, public ::testing::WithParamInterface<BookkeepingCase>
{
};

TEST_P(TapBookkeeping, CountsFollowTheSwitchedTap)
{
    const BookkeepingCase& c = GetParam();
    engine.setNumberOfTaps(static_cast<float>(c.taps));
    engine.setNumberOfSkips(static_cast<float>(c.skips));
    // The counts are changed first and then settled, so the edit under test is the only change
    // pending.
    settle();
    // Index -1 picks the first sounding position from whatever pattern the counts drew.
    const int32_t index = c.index >= 0 ? c.index : activePositions(engine.editedTapSet()).front();

    engine.setTapActive(index, c.on);
    EXPECT_EQ(engine.editedTapSet().active[index], c.on ? 1 : 0);
    EXPECT_EQ(engine.numTaps, c.expectedTaps);
    EXPECT_EQ(engine.numSkips, c.expectedSkips);
    EXPECT_EQ(static_cast<int32_t>(activePositions(engine.editedTapSet()).size()), c.expectedTaps);
    EXPECT_TRUE(tapSetChangeBegun());
    EXPECT_TRUE(engine.tapsChanged);
}

// In each case the skips equal the span up to the last sounding position minus the sounding taps;
// switching off position 3 of {0, 1, 3, 4} leaves {0, 1, 4}, a span of 5 with 3 taps, so 2 skips.
INSTANTIATE_TEST_SUITE_P(
    TapPatterns, TapBookkeeping,
    ::testing::Values(BookkeepingCase{4, 1, 9, true, 5, 5},     // beyond the pattern
                      BookkeepingCase{4, 1, 2, true, 5, 0},     // the skip becomes a tap
                      BookkeepingCase{4, 1, 5, true, 5, 1},     // just past the end
                      BookkeepingCase{4, 1, 3, false, 3, 2},    // a tap becomes a skip
                      BookkeepingCase{8, 16, -1, false, 7, 17}, // skips grow past 16
                      BookkeepingCase{16, 3, -1, false, 15, 4}));

TEST_F(PatternEngine, SwitchingTapsOffDerivesTheRange)
{
    engine.setTapActive(3, false); // the -12 dB tap
    // The range is the level of the quietest sounding tap: with -12 gone it is -9, and with
    // position 0 gone it is -6.
    EXPECT_NEAR(engine.tapRangeDb, -9.0f, kDbTolerance);
    engine.setTapActive(0, false);
    EXPECT_NEAR(engine.tapRangeDb, -6.0f, kDbTolerance);
    engine.setTapActive(1, false);
    engine.setTapActive(4, false);
    // With nothing sounding, the range falls back to 0 dB and the tail is empty.
    EXPECT_EQ(engine.tapRangeDb, 0.0f);
    EXPECT_EQ(engine.tailSamples, 0);
}

TEST_F(PatternEngine, LevelOfASilentPositionIsKeptAndLeavesTheRange)
{
    engine.setTapLevel(9, -50.0f);
    EXPECT_NEAR(toDb(engine.editedTapSet().gain[9]), -50.0f, kDbTolerance);
    // Position 9 is silent, so its -50 dB level is stored but leaves the range at -12.
    EXPECT_NEAR(engine.tapRangeDb, -12.0f, kDbTolerance);
    engine.setTapLevel(1, -30.0f);
    EXPECT_NEAR(engine.tapRangeDb, -30.0f, kDbTolerance);
    engine.setTapActive(9, true);
    // Once position 9 sounds, its stored level becomes the quietest and sets the range.
    EXPECT_NEAR(engine.tapRangeDb, -50.0f, kDbTolerance);
}

TEST_F(PatternEngine, RangeRescaleKeepsProportionsInDb)
{
    engine.setTapRange(-24.0f);
    EXPECT_EQ(engine.tapRangeDb, -24.0f);
    // Doubling the range from -12 to -24 dB doubles every level in dB: -9 becomes -18, -3 becomes
    // -6, and silent positions are rescaled too.
    expectLevelsDb({0, 1, 3, 4}, {-18, -12, -24, -6});
    expectLevelsDb({2, 5, 6, 7}, {-24, -12, -24, -6});
    EXPECT_TRUE(tapSetChangeBegun());
    EXPECT_TRUE(engine.tapsChanged);
}

TEST_F(PatternEngine, RangeWithEveryTapAtZeroDbSilencesTheRest)
{
    for (int k : {0, 1, 3, 4})
        engine.setTapLevel(k, 0.0f);
    EXPECT_EQ(engine.tapRangeDb, 0.0f);
    // With every sounding tap at 0 dB, there is no spread to stretch, so sounding taps stay at
    // gain 1 and every silent position is set to gain 0.
    engine.setTapRange(-20.0f);
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_EQ(engine.editedTapSet().gain[k], engine.editedTapSet().active[k] ? 1.0f : 0.0f)
            << "position " << k;

    // A silenced position switched on has no level in dB: the range stays
    // that of the sounding taps and a later rescale keeps every gain a number.
    engine.setTapActive(2, true);
    EXPECT_EQ(engine.tapRangeDb, 0.0f);
    engine.setTapRange(-6.0f);
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_FALSE(std::isnan(engine.editedTapSet().gain[k])) << "position " << k;
    // The zero gain of the newly sounding position 2 survives the rescale, and no position turns
    // into NaN.
    EXPECT_EQ(engine.editedTapSet().gain[2], 0.0f);
}

TEST_F(PatternEngine, SixteenTapsSoundWhateverTheSkips)
{
    engine.setNumberOfTaps(16.0f);
    engine.setNumberOfSkips(7.0f);
    // The positions are filled with taps before any skip fits, so all 16 sound, while the skip
    // count is still stored as 7.
    EXPECT_EQ(activePositions(engine.editedTapSet()).size(), 16u);
    EXPECT_EQ(engine.numSkips, 7);
}

TEST_F(PatternEngine, NoTapsKeepsEveryGain)
{
    const TapSet before = engine.editedTapSet();
    engine.setNumberOfTaps(0.0f);
    EXPECT_TRUE(activePositions(engine.editedTapSet()).empty());
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_EQ(engine.editedTapSet().gain[k], before.gain[k]);
    // No tap sounds, so the tail is empty; the gains at every position are left as they were.
    EXPECT_EQ(engine.tailSamples, 0);
}

TEST_F(PatternEngine, EditsWithinOneChangeShareOneTapSet)
{
    engine.setTapLevel(0, -20.0f);
    const int32_t edit = PerFrameReference::inner(engine).editIndex;
    engine.setTapActive(7, true);
    engine.rearrangeTapLevels(3.0f);
    const InnerState state = PerFrameReference::inner(engine);
    // Further edits reuse the set the first edit opened, and that set is the one queued as next.
    EXPECT_EQ(state.editIndex, edit);
    EXPECT_EQ(state.nextIndex, edit);
}

} // namespace Morlune2

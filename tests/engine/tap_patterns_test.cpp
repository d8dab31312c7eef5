/*
 * Tests that the seeded tap-pattern functions give repeatable results. shuffleSkipPattern picks
 * which tap positions sound, shuffleTapLevels sets their gains from a spread of decibel steps, and
 * shuffleTapTimings draws new positions and moves the levels along with them. DefaultPattern
 * builds the starting state. The tests compare the results with known position lists and with
 * decibel values read back from the gains.
 */
#include "tap_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Morlune2
{

namespace
{

// Gains are compared after a log10 conversion, so float rounding leaves a small error in decibels.
constexpr float kDbTolerance = 1e-4f;

float toDb(float gain)
{
    // Turns an amplitude into decibels; for example 10^(-12/20) ≈ 0.251 gives -12.
    return 20.0f * std::log10(gain);
}

std::vector<int> activePositions(const uint8_t* active)
{
    // Indices come out in ascending order, so they can be compared with sorted expected lists.
    std::vector<int> positions;
    for (int k = 0; k < kNumTapPositions; ++k)
        if (active[k])
            positions.push_back(k);
    return positions;
}

// The default easy pattern: 4 taps, 1 skip, range -12 dB, initial seeds.
struct DefaultPattern
{
    uint8_t active[kNumTapPositions] = {};
    float gain[kNumTapPositions] = {};

    DefaultPattern()
    {
        // The skip pattern is drawn first because the level shuffle is handed the active flags it
        // fills.
        shuffleSkipPattern(active, 732, 4, 1);
        shuffleTapLevels(gain, active, 560, 4, -12.0f);
    }
};

} // namespace

struct SkipPatternCase
{
    int32_t seed;
    int32_t taps;
    int32_t skips;
    std::vector<int> positions;
};

class SkipPatternTest : public ::testing::TestWithParam<SkipPatternCase>
{
};

TEST_P(SkipPatternTest, DrawsTheKnownPositions)
{
    const SkipPatternCase& c = GetParam();
    // Every flag starts at 1, so the expected lists also check that the shuffle clears positions
    // it does not pick; taps 0 must give an empty list.
    uint8_t active[kNumTapPositions];
    for (auto& a : active)
        a = 1;
    shuffleSkipPattern(active, c.seed, c.taps, c.skips);
    EXPECT_EQ(activePositions(active), c.positions);
}

// Taps 0 gives nothing whatever the skips. Taps 16 fills every position, even with 9 skips.
INSTANTIATE_TEST_SUITE_P(
    TapPatterns, SkipPatternTest,
    ::testing::Values(
        SkipPatternCase{732, 4, 1, {0, 1, 3, 4}}, SkipPatternCase{0, 4, 4, {0, 2, 5, 6}},
        SkipPatternCase{732, 0, 5, {}}, SkipPatternCase{732, 0, 0, {}},
        SkipPatternCase{732, 16, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        SkipPatternCase{5, 16, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        SkipPatternCase{732, 3, 0, {0, 1, 2}}));

TEST(TapPatterns, PatternLongerThanSixteenIsCappedAndKeepsEveryTap)
{
    // 5 taps plus 14 skips is 19 steps, more than the 16 positions; for every seed all 5 taps must
    // still land.
    for (int32_t seed = 0; seed < 50; ++seed)
    {
        uint8_t active[kNumTapPositions] = {};
        shuffleSkipPattern(active, seed, 5, 14);
        EXPECT_EQ(activePositions(active).size(), 5u) << "seed " << seed;
    }
    // Within the length: taps 3 and skips 2 never reach position 5.
    for (int32_t seed = 0; seed < 50; ++seed)
    {
        uint8_t active[kNumTapPositions] = {};
        // 3 taps plus 2 skips is 5 steps, so the last tap must fall below position 5.
        shuffleSkipPattern(active, seed, 3, 2);
        const std::vector<int> positions = activePositions(active);
        ASSERT_EQ(positions.size(), 3u);
        EXPECT_LT(positions.back(), 5) << "seed " << seed;
    }
}

TEST(TapPatterns, DefaultLevelsFromSeed560)
{
    const DefaultPattern p;
    // Sounding positions 0, 1, 3, 4, then the silent ones from the spread
    // -9, -6, -12, -3 repeated by position modulo 4.
    const float expectedDb[kNumTapPositions] = {-9, -6, -12, -12, -3, -6, -12, -3,
                                                -9, -6, -12, -3,  -9, -6, -12, -3};
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_NEAR(toDb(p.gain[k]), expectedDb[k], kDbTolerance) << "position " << k;
}

TEST(TapPatterns, SpreadReachesTheRangeExactlyAtItsLastStep)
{
    // Only position 0 is active. With one tap the spread has a single step, which is the full -24
    // dB, a gain of 10^(-1.2) ≈ 0.0631; every other position repeats it.
    uint8_t active[kNumTapPositions] = {1};
    float gain[kNumTapPositions] = {};
    shuffleTapLevels(gain, active, 560, 1, -24.0f);
    EXPECT_FLOAT_EQ(gain[0], std::pow(10.0f, -24.0f * 0.05f));
    for (int k = 1; k < kNumTapPositions; ++k)
        EXPECT_EQ(gain[k], gain[0]);
}

TEST(TapPatterns, NoTapsLeavesEveryGain)
{
    uint8_t active[kNumTapPositions] = {};
    // Gains are preset to 0, 0.1, … so the test can see whether any of them are touched.
    float gain[kNumTapPositions];
    for (int k = 0; k < kNumTapPositions; ++k)
        gain[k] = 0.1f * static_cast<float>(k);
    shuffleTapLevels(gain, active, 560, 0, -12.0f);
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_EQ(gain[k], 0.1f * static_cast<float>(k));
}

TEST(TapPatterns, CountAboveSixteenSpreadsAsSixteen)
{
    uint8_t active[kNumTapPositions];
    for (auto& a : active)
        a = 1;
    float sixteen[kNumTapPositions] = {};
    float tooMany[kNumTapPositions] = {};
    shuffleTapLevels(sixteen, active, 560, 16, -30.0f);
    // A count of 40 must give exactly the gains of a count of 16.
    shuffleTapLevels(tooMany, active, 560, 40, -30.0f);
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_EQ(tooMany[k], sixteen[k]);
}

TEST(TapPatterns, RearrangeLevelsWithSeedZero)
{
    DefaultPattern p;
    // Seed 0 reorders the same four levels, -9, -6, -12 and -3, over the unchanged active
    // positions.
    shuffleTapLevels(p.gain, p.active, 0, 4, -12.0f);
    EXPECT_EQ(activePositions(p.active), (std::vector<int>{0, 1, 3, 4}));
    const int positions[] = {0, 1, 3, 4};
    const float expectedDb[] = {-6, -3, -9, -12};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(toDb(p.gain[positions[i]]), expectedDb[i], kDbTolerance)
            << "position " << positions[i];
}

TEST(TapPatterns, RearrangeTimingsWithSeedZeroMovesLevelsAlong)
{
    DefaultPattern p;
    // With seed 0 the tap at position 3 moves to 2. The sounding levels keep their order, so -12
    // now sits at position 2.
    shuffleTapTimings(p.active, p.gain, 0, 4, 1);
    EXPECT_EQ(activePositions(p.active), (std::vector<int>{0, 1, 2, 4}));
    const float expectedDb[] = {-9, -6, -12, -12, -3};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(toDb(p.gain[k]), expectedDb[k], kDbTolerance) << "position " << k;
    // Silent positions keep what they had.
    const DefaultPattern before;
    for (int k = 5; k < kNumTapPositions; ++k)
        EXPECT_EQ(p.gain[k], before.gain[k]);
}

TEST(TapPatterns, TimingShuffleDrawsTheSkipPatternPositions)
{
    for (int32_t seed = 0; seed < 30; ++seed)
    {
        DefaultPattern p;
        uint8_t reference[kNumTapPositions] = {};
        shuffleSkipPattern(reference, seed, 4, 3);
        // The reference is drawn with the same seed, taps and skips, so the timing shuffle must
        // pick the skip shuffle's positions.
        shuffleTapTimings(p.active, p.gain, seed, 4, 3);
        EXPECT_EQ(activePositions(p.active), activePositions(reference)) << "seed " << seed;
    }
}

} // namespace Morlune2

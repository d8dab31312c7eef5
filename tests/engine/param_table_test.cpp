/*
 * Checks ParamTable's per-id conversions: default normalized values, the default tap pattern and
 * the tap and skip counts drawn from it, -1 for empty entries and ids outside the table,
 * truncation of whole-number entries, linear entries left unclamped, and plainOf reading a
 * normalized array by id.
 */
#include "param_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Morlune2
{

namespace
{

// One table built once and shared by every test in this file.
const ParamTable table;

TEST(ParamTable, DefaultNormalizedValues)
{
    struct Case
    {
        int32_t id;
        float expected;
    };
    // Defaults traced through the linear ranges found below: delay time is 5 + 995·n ms, so
    // 0.0954774 gives 100 ms; output gain spans -24..24 dB, so 0.5 is 0 dB; counts and numerators
    // step by 1/16, so 0.0625 is 1 and 0.25 is 4.
    const Case cases[] = {
        {kDelayTimeId, 0.0954774f},
        {kPredelayTimeId, 0.02f},
        {kOutputGainId, 0.5f},
        {kTapRangeId, 0.8000133f},
        {kTapLevelEditFirstId, 0.85f}, // -9 dB
        {kNumberOfSkipsId, 0.0625f},
        {kDelayNumeratorId, 0.0625f},
        {kPredelayDenominatorId, 0.25f},
        {kDelayDenominatorId, 0.25f},
        {kNumberOfTapsId, 0.25f},
        {kPredelayNumeratorId, 0.0f},
        {kPredelaySyncId, 1.0f},
        {kDelaySyncId, 1.0f},
        {kDryWetId, 0.5f},
        {kABId, 0.0f},
        {kMaxDelayTimeId, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(table.defaultNormalized(c.id), c.expected, 1e-7f) << "id " << c.id;
}

// Taps 0, 1, 3 and 4 sound at -9, -6, -12 and -3 dB, tap 2 is a skip; the
// levels repeat every five taps and every later tap is off.
TEST(ParamTable, DefaultTapPatternAndTheCountsDrawnFromIt)
{
    // Tap 2 is off by default but its level is still checked, -7.5 dB.
    const float levelDb[5] = {-9.0f, -6.0f, -7.5f, -12.0f, -3.0f};
    const float active[5] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    for (int32_t k = 0; k < kNumTapPositions; ++k)
    {
        const int32_t level = kTapLevelEditFirstId + k;
        const int32_t onOff = kTapActiveEditFirstId + k;
        EXPECT_FLOAT_EQ(table.toPlain(level, table.defaultNormalized(level)), levelDb[k % 5]) << k;
        // The on/off default is an exact 0 or 1, so EXPECT_EQ rather than a tolerance.
        EXPECT_EQ(table.defaultNormalized(onOff), k < 5 ? active[k] : 0.0f) << k;
    }
    EXPECT_FLOAT_EQ(table.toPlain(kTapRangeId, table.defaultNormalized(kTapRangeId)), -12.0f);
    EXPECT_EQ(table.toPlain(kNumberOfTapsId, table.defaultNormalized(kNumberOfTapsId)), 4.0f);
    EXPECT_EQ(table.toPlain(kNumberOfSkipsId, table.defaultNormalized(kNumberOfSkipsId)), 1.0f);
}

TEST(ParamTable, EmptyEntriesAndIdsOutsideTheTableGiveMinusOne)
{
    const float values[kNumTableEntries] = {};
    // 3 and 49 are empty slots inside the table, -1 and kNumTableEntries lie just outside it, and
    // kTapEzFirstId is a registered id with no table entry.
    for (int32_t id : {3, 49, -1, kNumTableEntries, kTapEzFirstId})
    {
        EXPECT_EQ(table.defaultNormalized(id), -1.0f) << id;
        for (float v : {0.0f, 0.5f, 1.0f, -3.0f})
        {
            EXPECT_EQ(table.toNormalized(id, v), -1.0f) << id;
            EXPECT_EQ(table.toPlain(id, v), -1.0f) << id;
        }
    }
    // plainOf gives -1 for an empty entry whatever the array holds there.
    EXPECT_EQ(table.plainOf(3, values), -1.0f);
    EXPECT_EQ(table.plainOf(49, values), -1.0f);
}

// Whole-number entries truncate toward zero and clamp nothing.
TEST(ParamTable, WholeNumberToPlainTruncates)
{
    struct Case
    {
        int32_t id;
        float normalized;
        float plain;
    };
    // Predelay numerator steps by 1/17 and predelay denominator by 1/4, so 0.5·17 = 8.5 truncates
    // to 8 and 0.9999·4 = 3.9996 to 3; delay numerator steps by 1/16, so 1.5 gives 24 with no
    // clamp to the top.
    const Case cases[] = {
        {kPredelayNumeratorId, 1.0f, 17.0f},
        {kPredelayNumeratorId, 0.5f, 8.0f},
        {kPredelayDenominatorId, 0.2499f, 0.0f}, // 0.9996
        {kPredelayDenominatorId, 0.9999f, 3.0f},
        {kPredelayDenominatorId, -0.2f, 0.0f}, // -0.8 toward zero, not -1
        {kPredelayDenominatorId, -0.25f, -1.0f},
        {kDelayNumeratorId, 1.5f, 24.0f},
    };
    for (const Case& c : cases)
    {
        const float plain = table.toPlain(c.id, c.normalized);
        EXPECT_EQ(plain, c.plain) << "id " << c.id << " at " << c.normalized;
        // Truncating -0.8 must give +0, not -0, since a later byte comparison or display would
        // tell them apart.
        EXPECT_FALSE(std::signbit(plain) && plain == 0.0f) << "negative zero";
    }
}

TEST(ParamTable, EveryStepOfTheWholeNumberEntriesRoundTrips)
{
    for (int32_t id : {kPredelayNumeratorId, kPredelayDenominatorId, kDelayNumeratorId,
                       kDelayDenominatorId, kNumberOfTapsId, kNumberOfSkipsId})
    {
        // The top plain value at normalized 1 bounds the loop, and every whole number from 0 up to
        // it, top included, must come back unchanged.
        const float top = table.toPlain(id, 1.0f);
        ASSERT_GE(top, 4.0f) << id;
        for (float k = 0.0f; k <= top; k += 1.0f)
            EXPECT_EQ(table.toPlain(id, table.toNormalized(id, k)), k) << "id " << id;
    }
}

TEST(ParamTable, LinearEntriesAreNotClamped)
{
    // Delay time is linear from 5 to 1000 ms, so 0 ms falls below the range at -5/995.
    EXPECT_NEAR(table.toNormalized(kDelayTimeId, 0.0f), -5.0f / 995.0f, 1e-7f);
    EXPECT_FLOAT_EQ(table.toPlain(kDelayTimeId, 2.0f), 1995.0f);
    EXPECT_FLOAT_EQ(table.toNormalized(kOutputGainId, 48.0f), 1.5f);
}

TEST(ParamTable, PlainOfReadsTheArrayAtTheId)
{
    float values[kNumTableEntries] = {};
    values[kDelayTimeId] = 1.0f;
    values[kOutputGainId] = 0.25f;
    // plainOf converts values[id] as a normalized value: 1.0 is 1000 ms, 0.25 of -24..24 dB is -12
    // dB.
    EXPECT_EQ(table.plainOf(kDelayTimeId, values), 1000.0f);
    EXPECT_EQ(table.plainOf(kOutputGainId, values), -12.0f);
}

} // namespace

} // namespace Morlune2

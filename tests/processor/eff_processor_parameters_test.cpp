/*
 * Drives an EffProcessor through TestHost, which runs blocks carrying parameter points, and reads
 * the results back two ways. saveState gives one normalized float per parameter id. nextMeterBlock
 * gives the reported values, a changedMask with one bit per id, and the tap spacing in samples.
 * The tests cover the host queries, the rule that the last point in a queue wins, the snapping of
 * tap counts, the sync switch carrying the synced time over, menu ids writing their target,
 * unknown ids being ignored, and tap levels staying inside the tap range.
 */
#include "test_host.h"

#include "eff_class_ids.h"
#include "param_ids.h"
#include "param_table.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

const ParamTable table;

// Counts the tap-active entries that hold exactly 1.0. The end iterator takes kTapActiveEditLastId
// + 1, so the last id is counted too.
int32 activeTaps(const std::vector<float>& state)
{
    return static_cast<int32>(std::count(state.begin() + kTapActiveEditFirstId,
                                         state.begin() + kTapActiveEditLastId + 1, 1.0f));
}

TEST(EffProcessorParameters, HostQueriesGetTheProcessorsAnswers)
{
    TestHost host;
    EffProcessor& processor = host.processor();
    EXPECT_EQ(processor.canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(processor.canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(processor.getLatencySamples(), 0u);

    TUID controller;
    ASSERT_EQ(processor.getControllerClassId(controller), kResultTrue);
    EXPECT_EQ(FUID::fromTUID(controller), EffControllerUID);
    EXPECT_NE(EffProcessorUID, EffControllerUID);

    ASSERT_EQ(processor.getBusCount(kAudio, kInput), 2);
    ASSERT_EQ(processor.getBusCount(kAudio, kOutput), 1);
    BusInfo aux{};
    ASSERT_EQ(processor.getBusInfo(kAudio, kInput, 1, aux), kResultTrue);
    EXPECT_EQ(aux.busType, kAux);
    EXPECT_EQ(aux.flags & BusInfo::kDefaultActive, 0u);
}

// Each id gets two points in one block, and only the second one may reach the saved state.
TEST(EffProcessorParameters, OnlyTheLastPointOfAQueueCounts)
{
    TestHost host;
    host.processBlock(
        512,
        {{kNumberOfTapsId, 0.5}, {kNumberOfTapsId, 0.125}, {kDryWetId, 0.9}, {kDryWetId, 0.3}});
    const std::vector<float> state = host.saveState();
    EXPECT_EQ(state[kNumberOfTapsId], 0.125f);
    // Per the 0.27 → 4.32 taps note below, 0.125 stands for 2 taps, so exactly two taps are
    // switched on.
    EXPECT_EQ(activeTaps(state), 2);
    EXPECT_EQ(state[kDryWetId], 0.3f);
}

TEST(EffProcessorParameters, CountsBetweenStepsAreSnappedAndNotReportedBack)
{
    TestHost host;
    // Drains the pending meter block, so the next one shows only what this block changed.
    ASSERT_TRUE(host.nextMeterBlock());
    host.processBlock(512, {{kNumberOfTapsId, 0.27}}); // 4.32 taps

    // The 4.32 taps are snapped to 4, which is saved as 0.25 (4 × 0.0625).
    EXPECT_EQ(host.saveState()[kNumberOfTapsId], 0.25f);
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->values[kNumberOfTapsId], 0.25f);
    // The snapped value is not flagged as changed, so the host is not told its value moved.
    EXPECT_EQ(block->changedMask & (uint64{1} << kNumberOfTapsId), 0u);
}

// At 120 bpm one sixteenth lasts 60000 / 120 / 4 = 125 ms. Switching sync off must write that time
// into the free delay time.
TEST(EffProcessorParameters, DelaySyncOffCarriesTheSyncedTimeOver)
{
    TestHost host;
    host.setTempo(120.0);
    // Delay Numerator 1 and Delay Denominator "16" are the defaults; the
    // tempo fade has ended and the spacing follows 120 bpm after a second.
    for (int32 block = 0; block < 90; ++block)
        host.processBlock(512);
    const auto synced = host.nextMeterBlock();
    ASSERT_TRUE(synced);

    host.processBlock(512, {{kDelaySyncId, 0.0}});
    const float delayTime = host.saveState()[kDelayTimeId];
    EXPECT_NEAR(table.toPlain(kDelayTimeId, delayTime), 125.0f, 1e-3f);
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    // The free time is reported as changed, but the sync switch the host itself sent is not.
    EXPECT_NE(block->changedMask & (uint64{1} << kDelayTimeId), 0u);
    EXPECT_EQ(block->changedMask & (uint64{1} << kDelaySyncId), 0u);
    EXPECT_EQ(block->values[kDelayTimeId], delayTime);
    // The tap spacing stays what it was while synced, so turning sync off does not move the
    // echoes.
    EXPECT_EQ(block->tapSpacingSamples, synced->tapSpacingSamples);

    host.processBlock(512, {{kDelaySyncId, 1.0}});
    // Switching sync back on leaves the saved free time as it was.
    EXPECT_EQ(host.saveState()[kDelayTimeId], delayTime);
}

TEST(EffProcessorParameters, NumeratorMenusSetTheirNumeratorAndAreReported)
{
    TestHost host;
    ASSERT_TRUE(host.nextMeterBlock());
    // The menu id takes the numerator's own normalized scale, so the value converts through
    // kDelayNumeratorId.
    const float numerator = table.toNormalized(kDelayNumeratorId, 3.0f);
    host.processBlock(512, {{kDelayNumeratorMenuId, numerator}});

    EXPECT_EQ(host.saveState()[kDelayNumeratorId], numerator);
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    // The menu writes kDelayNumeratorId and flags that id as changed. Three sixteenths at 100 bpm
    // are 3 × 150 ms.
    EXPECT_NE(block->changedMask & (uint64{1} << kDelayNumeratorId), 0u);
    // Three sixteenths at 100 bpm: 450 ms.
    EXPECT_EQ(block->tapSpacingSamples, static_cast<int32>((450.0f * 0.001f) * 44100.0f));
}

TEST(EffProcessorParameters, UnknownIdsAndEmptyQueuesAreIgnored)
{
    TestHost host;
    const std::vector<float> before = host.saveState();
    // Points for ids that are not applied this way, or that are out of range, leave every saved
    // value unchanged.
    host.processBlock(512, {{kMaxDelayTimeId, 0.5},
                            {kMeterFirstId, 0.5},
                            {kTapEzFirstId, 0.5},
                            {52, 0.5},
                            {55, 0.5},
                            {5000, 0.5}});
    EXPECT_EQ(host.saveState(), before);
}

TEST(EffProcessorParameters, WriteBackKeepsLevelsInsideTheirRange)
{
    TestHost host;
    // Every sounding tap (0, 1, 3, 4) at 0 dB: the derived range is 0 dB.
    host.processBlock(512, {{kTapLevelEditFirstId + 0, 1.0},
                            {kTapLevelEditFirstId + 1, 1.0},
                            {kTapLevelEditFirstId + 3, 1.0},
                            {kTapLevelEditFirstId + 4, 1.0}});
    // With every sounding tap at 0 dB, the range derived from them is 0 dB, which is saved as
    // normalized 1.0.
    EXPECT_EQ(host.saveState()[kTapRangeId], 1.0f);
    ASSERT_TRUE(host.nextMeterBlock());

    // A new range with every sounding tap at 0 dB silences the others.
    host.processBlock(512, {{kTapRangeId, table.toNormalized(kTapRangeId, -24.0f)}});
    const std::vector<float> state = host.saveState();
    // After the range change, the taps 0, 1, 3 and 4 keep 1.0 and every other position is written
    // back as 0.0.
    for (int32 k = 0; k < kNumTapPositions; ++k)
    {
        const bool sounding = k == 0 || k == 1 || k == 3 || k == 4;
        EXPECT_EQ(state[kTapLevelEditFirstId + k], sounding ? 1.0f : 0.0f) << "tap " << k;
    }
}

} // namespace

/*
 * Tests how the processor saves and loads its state, a vector of 95 normalized floats (380 bytes)
 * that TestHost streams. A fresh processor must save the defaults and the synced times. A loaded
 * state must come back through a save bit for bit and sound the same. Loads report only the values
 * that changed, and host echoes of the sync switches must not clobber the loaded free times.
 * Streams shorter than 380 bytes are refused without effect, longer ones are cut to 380 bytes, and
 * out-of-range values are repaired on load.
 */
#include "test_host.h"

#include "param_ids.h"
#include "param_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

// Converts between plain and normalized values, and supplies the defaults the saved values are
// compared with.
const ParamTable table;

// Output of blocks of 512 frames, left channel: first `stepBlocks` blocks at
// level 0.25, then silence.
std::vector<float> render(TestHost& host, int32 blocks, int32 stepBlocks)
{
    // Gathers the left output of every block, 512 frames each, so two renders can be compared
    // frame by frame.
    std::vector<float> out;
    for (int32 block = 0; block < blocks; ++block)
    {
        host.processBlock(512, {}, block < stepBlocks ? 0.25f : 0.0f);
        out.insert(out.end(), host.output(0), host.output(0) + 512);
    }
    return out;
}

TEST(EffProcessorState, FreshProcessorSavesDefaultsAndSyncedTimes)
{
    TestHost host;
    const std::vector<float> state = host.saveState();
    // 95 floats of 4 bytes make the 380 bytes the stream tests use as the limit.
    ASSERT_EQ(state.size(), 95u);

    EXPECT_EQ(state[kABId], 0.0f);
    EXPECT_EQ(state[kBypassId], table.defaultNormalized(kBypassId));
    EXPECT_EQ(state[kEditTapsId], table.defaultNormalized(kEditTapsId));
    // Ids 3 and 49 are saved as -1.0 by a fresh processor; the repair test shows that loading
    // keeps whatever they hold.
    EXPECT_EQ(state[3], -1.0f);
    EXPECT_EQ(state[49], -1.0f);
    // Both set A (offset 0) and set B (kSetBOffset) must hold the synced times. At 100 bpm one
    // sixteenth lasts 60000 / 100 / 4 = 150 ms.
    for (int32 offset : {0, kSetBOffset})
    {
        // One sixteenth at 100 beats per minute; predelay numerator "auto".
        EXPECT_NEAR(table.toPlain(kDelayTimeId, state[kDelayTimeId + offset]), 150.0f, 1e-3f);
        EXPECT_EQ(table.toPlain(kPredelayTimeId, state[kPredelayTimeId + offset]), 0.0f);
    }
    // Starts after kSetFirstId and skips the two times checked above. Set A gets a tolerance
    // because its pattern comes back from the engine, while set B must match exactly.
    for (int32 id = kSetFirstId + 1; id <= kSetLastId; ++id)
    {
        if (id == kDelayTimeId || id == kPredelayTimeId)
            continue;
        // Set A holds the pattern written back from the engine, which is the
        // default one; set B holds the table's defaults.
        EXPECT_NEAR(state[id], table.defaultNormalized(id), 1e-5f) << "set A, id " << id;
        EXPECT_EQ(state[id + kSetBOffset], table.defaultNormalized(id)) << "set B, id " << id;
    }
}

TEST(EffProcessorState, LoadRestoresSavedValuesAndSound)
{
    TestHost original;
    original.flush({{kABId, 1.0},
                    {kDryWetId, 0.8},
                    {kDelaySyncId, 0.0},
                    {kDelayTimeId, 0.2},
                    {kTapLevelEditFirstId + 1, 0.5},
                    {kTapActiveEditFirstId + 2, 1.0}});
    // 100 silent blocks let the fades and smoothing settle before the save.
    render(original, 100, 0);
    const std::vector<float> saved = original.saveState();

    TestHost restored;
    ASSERT_EQ(restored.loadState(saved), kResultOk);
    EXPECT_EQ(restored.saveState(), saved);

    // Both engines hold the same taps: the same step gives the same echoes.
    render(restored, 100, 0);
    const std::vector<float> expected = render(original, 200, 4);
    const std::vector<float> actual = render(restored, 200, 4);
    for (size_t frame = 0; frame < expected.size(); ++frame)
        ASSERT_NEAR(actual[frame], expected[frame], 1e-5f) << "frame " << frame;
}

// Save, load and save again give the first save's bytes: the tap pattern
// written back after the load is the one the state holds.
TEST(EffProcessorState, ASavedStateLoadsBackBitForBit)
{
    // Five edit lists, the first of them empty. They cover tiny tap levels, a new tap count with
    // skips and range, a range near 0 dB, and a tap switched on with a low level.
    const std::vector<std::vector<ParamPoint>> edits = {
        {},
        {{kTapLevelEditFirstId, 1e-4}, {kTapLevelEditFirstId + 3, 0.0123}},
        {{kNumberOfTapsId, table.toNormalized(kNumberOfTapsId, 7.0f)},
         {kNumberOfSkipsId, table.toNormalized(kNumberOfSkipsId, 3.0f)},
         {kTapRangeId, table.toNormalized(kTapRangeId, -59.5f)}},
        {{kTapRangeId, table.toNormalized(kTapRangeId, -0.5f)}},
        {{kTapActiveEditFirstId + 9, 1.0}, {kTapLevelEditFirstId + 9, 0.001}},
    };
    for (size_t index = 0; index < edits.size(); ++index)
    {
        TestHost original;
        original.processBlock(512, edits[index]);
        const std::vector<float> saved = original.saveState();

        TestHost restored;
        ASSERT_EQ(restored.loadState(saved), kResultOk);
        // One block runs after the load, so any pattern written back by the engine is included in
        // the second save.
        restored.processBlock(512);
        const std::vector<float> resaved = restored.saveState();
        // Compares one element at a time, so a failure names the edit and the value index.
        for (size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(resaved[i], saved[i]) << "edit " << index << ", value " << i;
    }
}

TEST(EffProcessorState, TapLevelsAreSavedAsTheHostSentThem)
{
    TestHost host;
    const std::vector<ParamPoint> levels = {{kTapLevelEditFirstId, 1e-4},
                                            {kTapLevelEditFirstId + 3, 0.0123},
                                            {kTapLevelEditFirstId + 9, 0.001}};
    // Levels this small must be saved exactly as sent, and not re-derived from the engine's
    // pattern.
    host.processBlock(512, levels);
    const std::vector<float> saved = host.saveState();
    for (const ParamPoint& point : levels)
        EXPECT_EQ(saved[point.id], static_cast<float>(point.value)) << "id " << point.id;
}

TEST(EffProcessorState, LoadReportsOnlyValuesThatDifferFromTheLastSent)
{
    TestHost host;
    // Drains the first meter block, so only the load's reports remain.
    ASSERT_TRUE(host.nextMeterBlock());
    std::vector<float> state = host.saveState();
    state[kDryWetId] = 0.125f;
    // The default A/B value is 0.0, so set A is active; a change to set B must not set any bit.
    state[kOutputGainId + kSetBOffset] = 0.25f; // inactive set: not reported

    ASSERT_EQ(host.loadState(state), kResultOk);
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    // The mask must hold the dry/wet bit alone, and no other id.
    EXPECT_EQ(block->changedMask, uint64{1} << kDryWetId);
    EXPECT_EQ(block->values[kDryWetId], 0.125f);
}

// Hosts send the loaded values back as parameter changes (the controller
// shows them after setComponentState); the sync switches that are off
// already must keep the free times of the state.
TEST(EffProcessorState, LoadedFreeTimesSurviveTheHostSendingTheSwitchesBack)
{
    TestHost host;
    // At 120 bpm the synced delay is 125 ms. The loaded free times of 100 ms and 40 ms differ from
    // the synced ones, so any overwrite would show.
    host.setTempo(120.0);
    std::vector<float> state = host.saveState();
    state[kDelaySyncId] = 0.0f;
    state[kDelayTimeId] = table.toNormalized(kDelayTimeId, 100.0f);
    state[kPredelaySyncId] = 0.0f;
    state[kPredelayTimeId] = table.toNormalized(kPredelayTimeId, 40.0f);
    ASSERT_EQ(host.loadState(state), kResultOk);

    // Sync-off points for switches that are already off must keep the loaded free times.
    host.flush({{kPredelaySyncId, 0.0}, {kDelaySyncId, 0.0}});
    const std::vector<float> saved = host.saveState();
    EXPECT_EQ(saved[kDelayTimeId], state[kDelayTimeId]);
    EXPECT_EQ(saved[kPredelayTimeId], state[kPredelayTimeId]);

    // Switched off from on, the synced times still carry over.
    host.flush({{kDelaySyncId, 1.0}, {kPredelaySyncId, 1.0}});
    host.flush({{kDelaySyncId, 0.0}, {kPredelaySyncId, 0.0}});
    // Switching on and then off again copies the synced 125 ms into the delay time.
    EXPECT_NEAR(table.toPlain(kDelayTimeId, host.saveState()[kDelayTimeId]), 125.0f, 1e-3f);
}

TEST(EffProcessorState, StreamsShorterThan380BytesAreRefusedAndChangeNothing)
{
    TestHost host;
    host.flush({{kDryWetId, 0.9}});
    const std::vector<float> before = host.saveState();

    // 0, 4 and 379 bytes are all below 95 × 4. Each is refused with kResultFalse, and the state
    // saved before stays unchanged.
    for (size_t size : {0u, 4u, 379u})
    {
        EXPECT_EQ(host.loadBytes(std::vector<char>(size, 0)), kResultFalse) << size << " bytes";
        EXPECT_EQ(host.saveState(), before) << size << " bytes";
    }
}

TEST(EffProcessorState, LongerStreamsGiveTheirFirst380Bytes)
{
    TestHost host;
    std::vector<float> state = host.saveState();
    state[kDryWetId] = 0.75f;
    std::vector<float> longer = state;
    // Appends one extra float. The load must succeed, and a save must give back only the first 95
    // values.
    longer.push_back(0.5f);

    ASSERT_EQ(host.loadState(longer), kResultOk);
    EXPECT_EQ(host.saveState(), state);
}

TEST(EffProcessorState, ABAtOneHalfInALoadedStateActivatesSetB)
{
    TestHost host;
    std::vector<float> state = host.saveState();
    // A/B at exactly 0.5 counts as set B, so the reported dry/wet is set B's 0.875.
    state[kABId] = 0.5f;
    state[kDryWetId] = 0.125f;
    state[kDryWetId + kSetBOffset] = 0.875f;

    ASSERT_EQ(host.loadState(state), kResultOk);
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->values[kABId], 0.5f);
    EXPECT_EQ(block->values[kDryWetId], 0.875f);
}

TEST(EffProcessorState, ValuesOutsideTheRangeAreRepairedOnLoad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TestHost host;
    std::vector<float> state = host.saveState();
    // Infinity clamps to 1.0, NaN falls back to the default, 1.5 clamps to 1.0, and -0.25 and
    // -infinity clamp to 0.0, in set A and set B alike.
    state[kBypassId] = inf;
    state[kDryWetId] = nan;
    state[kOutputGainId] = 1.5f;
    state[kTapRangeId] = -0.25f;
    state[kDelayTimeId + kSetBOffset] = nan;
    state[kTapLevelEditFirstId + kSetBOffset] = -inf;
    state[3] = 7.0f; // the unused id keeps what it holds
    state[49] = -3.0f;

    ASSERT_EQ(host.loadState(state), kResultOk);
    const std::vector<float> loaded = host.saveState();
    EXPECT_EQ(loaded[kBypassId], 1.0f);
    EXPECT_EQ(loaded[kDryWetId], table.defaultNormalized(kDryWetId));
    EXPECT_EQ(loaded[kOutputGainId], 1.0f);
    EXPECT_EQ(loaded[kTapRangeId], 0.0f);
    EXPECT_EQ(loaded[kDelayTimeId + kSetBOffset], table.defaultNormalized(kDelayTimeId));
    EXPECT_EQ(loaded[kTapLevelEditFirstId + kSetBOffset], 0.0f);
    EXPECT_EQ(loaded[3], 7.0f);
    EXPECT_EQ(loaded[49], -3.0f);

    // Activates set B, which holds the repaired values, and turns bypass off, so 20 processed
    // blocks can show that every output frame is finite.
    host.flush({{kABId, 1.0}, {kBypassId, 0.0}});
    for (int32 block = 0; block < 20; ++block)
    {
        host.processBlock(512);
        for (int32 frame = 0; frame < 512; ++frame)
            ASSERT_TRUE(std::isfinite(host.output(0)[frame])) << "block " << block;
    }
}

} // namespace

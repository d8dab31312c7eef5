/*
 * Tests how EffProcessor hands out its meter blocks and how it reports its own parameter values to
 * the host. Blocks go out either through the host's data-exchange queue or as messages answered
 * when the controller polls. Each test builds a TestHost, which activates the processor at 44100
 * Hz and 100 bpm. The test then drives process calls of 512 frames and checks what the exchange,
 * the controller peer or the reported points received. A meter interval is 1024 frames, so a free
 * block goes out every second call. Time and changed values that find no free block are carried
 * into the next block sent.
 */
#include "test_host.h"

#include "allocation_hooks.h"
#include "param_ids.h"

#include <gtest/gtest.h>

#include <map>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

// One 512-frame process call at the host's 44100 Hz, about 11.6 ms; every elapsed-time check
// counts in these.
constexpr float kBlockSeconds = 512.0f / 44100.0f;

// The queue holds exactly one MeterBlock, so while that block is locked or held by the host no
// other can be taken.
TEST(MeterBlock, ActivationOpensAQueueOfOneBlockOfTheBlockSize)
{
    TestHost host;
    EXPECT_TRUE(host.exchange().open);
    EXPECT_EQ(host.exchange().openedBlockSize, sizeof(MeterBlock));
    EXPECT_EQ(host.exchange().openedNumBlocks, 1u);
}

// The SDK's message fallback frees only the blocks it holds itself when its
// queue closes, so a block kept locked would be lost with every deactivation.
TEST(MeterBlock, DeactivationGivesTheHeldBlockBackUnsent)
{
    TestHost host;
    ASSERT_TRUE(host.nextMeterBlock()); // the next block is held from here on
    const int32 numSent = host.exchange().numSent;
    host.processor().setActive(false);
    // The held block is freed before the queue closes, and freed unsent, since numSent must not
    // move.
    EXPECT_FALSE(host.exchange().closedWithLockedBlock);
    EXPECT_EQ(host.exchange().numSent, numSent);
    host.processor().setActive(true);
    // After reactivation the processor locks and sends again, which needs the queue opened afresh.
    EXPECT_TRUE(host.nextMeterBlock());
}

TEST(MeterBlock, CarriesPeaksTimingAndTheActiveValues)
{
    TestHost host;
    host.processBlock(512, {}, 0.5f);
    host.processBlock(512, {}, 0.25f); // 1024 frames: one meter interval
    ASSERT_EQ(host.exchange().numSent, 1);
    const MeterBlock& block = host.exchange().lastSent;
    const std::vector<float> state = host.saveState();

    // The two calls make one interval: 2 × 512 / 44100 ≈ 23.2 ms.
    EXPECT_NEAR(block.elapsedSeconds, 2 * kBlockSeconds, 1e-6f);
    // The peak is the larger level of the interval, 0.5 from the first call, not the last call's
    // 0.25.
    EXPECT_EQ(block.inputPeakL, 0.5f);
    EXPECT_EQ(block.inputPeakR, 0.5f);
    EXPECT_GT(block.outputPeakL, 0.0f);
    // Default taps 0, 1, 3, 4 at 150 ms spacing, auto predelay: 750 ms.
    EXPECT_EQ(block.tapSpacingSamples, 6615);
    // 150 ms at 44100 Hz is 0.15 × 44100 = 6615 samples; the auto predelay equals one spacing
    // here.
    EXPECT_EQ(block.predelaySamples, 6615);
    EXPECT_NEAR(block.maxDelayMs, 750.0f, 0.01f);
    EXPECT_NEAR(block.maxDelayBars, 0.3125f, 1e-5f); // a 4/4 bar is 2.4 s at 100 bpm
    EXPECT_EQ(block.reserved, 0u);
    // No bit above the kNumValues ids may be set.
    EXPECT_EQ(block.changedMask >> MeterBlock::kNumValues, 0u);
    // The block's values follow the saved state's floats id by id, and each must match.
    for (int32 id = 0; id < MeterBlock::kNumValues; ++id)
        EXPECT_EQ(block.values[id], state[id]) << "id " << id;
}

// The first nextMeterBlock takes the block that carries the processor's own starting report, so
// the mask checked after the host's changes starts clean.
TEST(MeterBlock, ValuesFromTheHostAreNotReportedBack)
{
    TestHost host;
    ASSERT_TRUE(host.nextMeterBlock());
    host.processBlock(512, {{kDryWetId, 0.875}, {kBypassId, 1.0}, {kEditTapsId, 1.0}});
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    // Values set by the host show in values[] but are not flagged in the mask.
    EXPECT_EQ(block->changedMask, 0u);
    EXPECT_EQ(block->values[kDryWetId], 0.875f);
}

TEST(MeterBlock, WithoutAFreeBlockTimeAndChangesWaitForTheNextOne)
{
    TestHost host;
    ASSERT_TRUE(host.nextMeterBlock());
    // From here a sent block stays with the host, so the processor's next lockBlock fails.
    host.exchange().holdDelivery = true;
    ASSERT_TRUE(host.nextMeterBlock()); // stays with the host
    const int32 sent = host.exchange().numSent;

    int32 blocks = 0;
    // Ten calls find no free block; the paste in the fourth must reach the late block as a change
    // of kABId.
    for (; blocks < 10; ++blocks)
        host.processBlock(512, blocks == 3 ? std::vector<ParamPoint>{{kPasteId, 1.0}}
                                           : std::vector<ParamPoint>{});
    // Nothing went out while the block was held.
    EXPECT_EQ(host.exchange().numSent, sent);

    host.exchange().holdDelivery = false;
    host.exchange().deliver();
    // Calls go on until the processor manages to send; the cap of 100 keeps a failure from
    // hanging.
    for (; host.exchange().numSent == sent && blocks < 100; ++blocks)
        host.processBlock(512);
    ASSERT_EQ(host.exchange().numSent, sent + 1);
    const MeterBlock& late = host.exchange().lastSent;
    // The late block's time covers every call since the held block was sent, the ten without a
    // free block included, and blocks counts them all.
    EXPECT_NEAR(late.elapsedSeconds, blocks * kBlockSeconds, 1e-5f);
    EXPECT_EQ(late.changedMask, uint64{1} << kABId);

    // After the late block, time and changes start afresh: two calls and no flags.
    const auto next = host.nextMeterBlock();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->changedMask, 0u);
    EXPECT_NEAR(next->elapsedSeconds, 2 * kBlockSeconds, 1e-6f);
}

} // namespace

namespace
{

// Meter intervals of 1024 frames, as two blocks of 512.
void renderIntervals(TestHost& host, int32 numIntervals)
{
    // Each of the 2 × numIntervals calls puts level 0.5 on every input channel.
    for (int32 block = 0; block < 2 * numIntervals; ++block)
        host.processBlock(512, {}, 0.5f);
}

TEST(MeterBlockMessages, BlocksWaitInTheProcessorUntilTheControllerPolls)
{
    // The processor gets the plain host application instead of the exchange handler, so it keeps
    // its blocks itself until polled.
    TestHost host(BlockRoute::kMessages);
    host.processData().outputParameterChanges = nullptr; // the host's own allocations
    // Only the process calls are counted: keeping blocks and values must not allocate on the audio
    // thread.
    allocation_hooks::startCounting();
    renderIntervals(host, 3);
    EXPECT_EQ(allocation_hooks::stopCounting(), 0) << "allocations on the audio thread";
    EXPECT_TRUE(host.controllerSide().messageIds.empty()) << "a message from the audio thread";

    // One poll delivers every waiting block, each as its own "DataExchange" message.
    host.poll();
    ASSERT_EQ(host.controllerSide().blocks.size(), 3u);
    EXPECT_EQ(host.controllerSide().messageIds, std::vector<std::string>(3, "DataExchange"));
    const std::vector<float> state = host.saveState();
    for (const MeterBlock& block : host.controllerSide().blocks)
    {
        EXPECT_NEAR(block.elapsedSeconds, 2 * kBlockSeconds, 1e-6f);
        EXPECT_EQ(block.inputPeakL, 0.5f);
        EXPECT_EQ(block.values[kDelayTimeId], state[kDelayTimeId]);
    }
    // The processor's own values are reported once, in the first block.
    // (The blocks lie packed in the vector: the masks are read by value.)
    const uint64_t firstMask = host.controllerSide().blocks[0].changedMask;
    const uint64_t secondMask = host.controllerSide().blocks[1].changedMask;
    EXPECT_NE(firstMask, 0u);
    EXPECT_EQ(secondMask, 0u);

    // A second poll with nothing new must deliver nothing.
    host.poll();
    EXPECT_EQ(host.controllerSide().blocks.size(), 3u) << "a block sent twice";
}

TEST(MeterBlockMessages, AFullRingKeepsTimeAndChangesForTheNextBlock)
{
    TestHost host(BlockRoute::kMessages);
    // The number of blocks the processor can keep waiting for a poll.
    const auto ringBlocks = static_cast<int32>(MeterExchange::kRingBlocks);
    // Exactly fills the ring; the poll empties it.
    renderIntervals(host, ringBlocks);
    host.poll();
    ASSERT_EQ(host.controllerSide().blocks.size(), static_cast<size_t>(ringBlocks));

    // Fills the ring again, so the following calls find no room.
    renderIntervals(host, ringBlocks);
    // The paste call and the next one make a further interval, which finds the ring full.
    host.processBlock(512, {{kPasteId, 1.0}});
    host.processBlock(512);
    renderIntervals(host, 2); // no room for three intervals
    host.poll();
    host.poll();
    renderIntervals(host, 1);
    host.poll();

    const std::vector<MeterBlock>& blocks = host.controllerSide().blocks;
    ASSERT_EQ(blocks.size(), static_cast<size_t>(2 * ringBlocks + 1));
    const MeterBlock& late = blocks.back();
    // Six calls found the ring full (the paste, its partner and two intervals), and two more make
    // the late block's own interval: 8 × 512 frames.
    EXPECT_NEAR(late.elapsedSeconds, 8 * kBlockSeconds, 1e-5f);
    EXPECT_NE(late.changedMask & (uint64_t{1} << kABId), 0u) << "the paste was lost";
}

TEST(MeterBlockMessages, BlocksLeftAtDeactivationStillReachTheController)
{
    TestHost host(BlockRoute::kMessages);
    renderIntervals(host, 2);
    // Deactivation keeps the two waiting blocks, and the poll still delivers them.
    host.processor().setActive(false);
    host.poll();
    EXPECT_EQ(host.controllerSide().blocks.size(), 2u);
    host.processor().setActive(true);
    // After reactivation new blocks are made and delivered as before.
    renderIntervals(host, 1);
    host.poll();
    EXPECT_EQ(host.controllerSide().blocks.size(), 3u);
}

TEST(HostReport, TheFirstBlockTellsTheHostEveryValue)
{
    TestHost host;
    host.processBlock(512);
    const std::vector<float> state = host.saveState();
    std::vector<ParamID> ids;
    for (const ParamPoint& point : host.reported())
    {
        ids.push_back(point.id);
        // Each numerator menu is checked against the state entry of its numerator.
        const ParamID stateId =
            point.id == static_cast<ParamID>(kPredelayNumeratorMenuId) ? kPredelayNumeratorId
            : point.id == static_cast<ParamID>(kDelayNumeratorMenuId)  ? kDelayNumeratorId
                                                                       : point.id;
        EXPECT_EQ(static_cast<float>(point.value), state[stateId]) << "id " << point.id;
    }
    std::vector<ParamID> expected;
    // Expected: every id from 0 to kSetLastId in order, except kSetFirstId, then the two menus.
    for (ParamID id = 0; id <= static_cast<ParamID>(kSetLastId); ++id)
        if (id != static_cast<ParamID>(kSetFirstId)) // names no parameter
            expected.push_back(id);
    // each menu shows its numerator's entry
    expected.push_back(kPredelayNumeratorMenuId);
    expected.push_back(kDelayNumeratorMenuId);
    EXPECT_EQ(ids, expected);

    // Everything is reported only once; with nothing changed the next call reports nothing.
    host.processBlock(512);
    EXPECT_TRUE(host.reported().empty());
}

// With the editor closed some hosts give the controller no run loop, and no
// meter block arrives; the host still learns what the processor changed.
TEST(HostReport, ValuesTheProcessorChangesReachTheHostInTheSameBlock)
{
    TestHost host;
    host.processBlock(512);
    // The host sets the taps and skips, and the processor derives the tap pattern from them.
    host.processBlock(512, {{kNumberOfTapsId, 0.375}, {kNumberOfSkipsId, 0.125}});
    const std::vector<float> state = host.saveState();
    bool patternReported = false;
    for (const ParamPoint& point : host.reported())
    {
        EXPECT_NE(point.id, static_cast<ParamID>(kNumberOfTapsId)) << "the host's own value";
        EXPECT_NE(point.id, static_cast<ParamID>(kNumberOfSkipsId)) << "the host's own value";
        EXPECT_EQ(static_cast<float>(point.value), state[point.id]) << "id " << point.id;
        // Any id from kTapLevelEditFirstId up counts as a pattern value.
        patternReported = patternReported || point.id >= static_cast<ParamID>(kTapLevelEditFirstId);
    }
    EXPECT_TRUE(patternReported);

    // A block without a place for them keeps the changes for the next one.
    host.processData().outputParameterChanges = nullptr;
    host.processBlock(512, {{kPasteId, 1.0}});
    host.processData().outputParameterChanges = nullptr;
    host.processBlock(512);
    // With no output queue in either call, nothing could be reported.
    ASSERT_TRUE(host.reported().empty());
    // A flush with output changes back in place delivers what was kept: kABId set, and the paste
    // back at 0.
    host.flush({});
    ASSERT_EQ(host.reported().size(), 2u);
    EXPECT_EQ(host.reported()[0].id, static_cast<ParamID>(kABId));
    EXPECT_EQ(host.reported()[0].value, 1.0);
    EXPECT_EQ(host.reported()[1].id, static_cast<ParamID>(kPasteId)) << "back at rest";
    EXPECT_EQ(host.reported()[1].value, 0.0);
}

// A host saves every value it knows with its project and sends them all back
// when it loads it, after the state: the menus it heard of keep the numerators.
TEST(HostReport, NumeratorMenusFollowTheirNumeratorsThroughASaveAndALoad)
{
    TestHost host;
    // The map stands for a host's memory: both menus start at 0, and every value sent or reported
    // overwrites its entry.
    std::map<ParamID, double> known = {{kPredelayNumeratorMenuId, 0.}, {kDelayNumeratorMenuId, 0.}};
    auto send = [&](const std::vector<ParamPoint>& points)
    {
        for (const ParamPoint& point : points)
            known[point.id] = point.value;
        host.processBlock(512, points);
        for (const ParamPoint& point : host.reported())
            known[point.id] = point.value;
    };
    send({});
    send({{kPredelayNumeratorId, 3. / 17.}, {kDelayNumeratorId, 0.25}});
    // Picking the 0.5 entry of the delay menu sets the delay numerator, as the saved state
    // confirms.
    send({{kDelayNumeratorMenuId, 0.5}});
    const std::vector<float> saved = host.saveState();
    ASSERT_EQ(saved[kDelayNumeratorId], 0.5f);

    TestHost loaded;
    ASSERT_EQ(loaded.loadState(saved), kResultOk);
    std::vector<ParamPoint> sentBack;
    for (const auto& [id, value] : known)
        sentBack.push_back({id, value});
    // Every known value is sent back after the state, as a project load does; the stale menus must
    // not overwrite the loaded numerators.
    loaded.processBlock(512, sentBack);
    const std::vector<float> reloaded = loaded.saveState();
    EXPECT_EQ(reloaded[kPredelayNumeratorId], saved[kPredelayNumeratorId]);
    EXPECT_EQ(reloaded[kDelayNumeratorId], saved[kDelayNumeratorId]);
}

} // namespace

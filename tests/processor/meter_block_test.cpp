#include "test_host.h"

#include "param_ids.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

constexpr float kBlockSeconds = 512.0f / 44100.0f;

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
    EXPECT_FALSE(host.exchange().closedWithLockedBlock);
    EXPECT_EQ(host.exchange().numSent, numSent);
    host.processor().setActive(true);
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

    EXPECT_NEAR(block.elapsedSeconds, 2 * kBlockSeconds, 1e-6f);
    EXPECT_EQ(block.inputPeakL, 0.5f);
    EXPECT_EQ(block.inputPeakR, 0.5f);
    EXPECT_GT(block.outputPeakL, 0.0f);
    // Default taps 0, 1, 3, 4 at 150 ms spacing, auto predelay: 750 ms.
    EXPECT_EQ(block.tapSpacingSamples, 6615);
    EXPECT_EQ(block.predelaySamples, 6615);
    EXPECT_NEAR(block.maxDelayMs, 750.0f, 0.01f);
    EXPECT_NEAR(block.maxDelayBars, 0.3125f, 1e-5f); // a 4/4 bar is 2.4 s at 100 bpm
    EXPECT_EQ(block.reserved, 0u);
    EXPECT_EQ(block.changedMask >> MeterBlock::kNumValues, 0u);
    for (int32 id = 0; id < MeterBlock::kNumValues; ++id)
        EXPECT_EQ(block.values[id], state[id]) << "id " << id;
}

TEST(MeterBlock, ValuesFromTheHostAreNotReportedBack)
{
    TestHost host;
    ASSERT_TRUE(host.nextMeterBlock());
    host.processBlock(512, {{kDryWetId, 0.875}, {kBypassId, 1.0}, {kEditTapsId, 1.0}});
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->changedMask, 0u);
    EXPECT_EQ(block->values[kDryWetId], 0.875f);
}

TEST(MeterBlock, WithoutAFreeBlockTimeAndChangesWaitForTheNextOne)
{
    TestHost host;
    ASSERT_TRUE(host.nextMeterBlock());
    host.exchange().holdDelivery = true;
    ASSERT_TRUE(host.nextMeterBlock()); // stays with the host
    const int32 sent = host.exchange().numSent;

    int32 blocks = 0;
    for (; blocks < 10; ++blocks)
        host.processBlock(512, blocks == 3 ? std::vector<ParamPoint>{{kPasteId, 1.0}}
                                           : std::vector<ParamPoint>{});
    EXPECT_EQ(host.exchange().numSent, sent);

    host.exchange().holdDelivery = false;
    host.exchange().deliver();
    for (; host.exchange().numSent == sent && blocks < 100; ++blocks)
        host.processBlock(512);
    ASSERT_EQ(host.exchange().numSent, sent + 1);
    const MeterBlock& late = host.exchange().lastSent;
    EXPECT_NEAR(late.elapsedSeconds, blocks * kBlockSeconds, 1e-5f);
    EXPECT_EQ(late.changedMask, uint64{1} << kABId);

    const auto next = host.nextMeterBlock();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->changedMask, 0u);
    EXPECT_NEAR(next->elapsedSeconds, 2 * kBlockSeconds, 1e-6f);
}

} // namespace

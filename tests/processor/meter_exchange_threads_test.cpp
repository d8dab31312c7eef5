// The controller's polls come on the host's user-interface thread while the
// audio thread fills meter blocks. Every block sent must arrive whole, once,
// and no time may be lost; run under ThreadSanitizer, no access may race.

#include "test_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

TEST(EffProcessorThreads, MeterBlocksPolledDuringProcessingArriveWholeAndOnce)
{
    TestHost host(BlockRoute::kMessages);
    constexpr int32 kNumBlocks = 4000;
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            for (int32 block = 0; block < kNumBlocks; ++block)
                host.processBlock(512, {}, 0.5f);
            done.store(true);
        });
    while (!done.load())
        host.poll();
    audio.join();
    // When the poller fell behind, the time that waited behind the full ring
    // goes with the next block sent.
    constexpr int32 kExtraBlocks = 4;
    for (int32 block = 0; block < kExtraBlocks; ++block)
    {
        host.poll();
        host.processBlock(512, {}, 0.5f);
    }
    host.poll();

    const std::vector<MeterBlock>& blocks = host.controllerSide().blocks;
    ASSERT_FALSE(blocks.empty());
    double seconds = 0.0;
    for (const MeterBlock& block : blocks)
    {
        EXPECT_EQ(block.inputPeakL, 0.5f);
        EXPECT_EQ(block.reserved, 0u);
        seconds += block.elapsedSeconds;
    }
    // All but the frames after the last interval reached the controller.
    const double rendered = (kNumBlocks + kExtraBlocks) * 512 / TestHost::kSampleRate;
    EXPECT_NEAR(seconds, rendered, 2 * 512 / TestHost::kSampleRate);
}

} // namespace

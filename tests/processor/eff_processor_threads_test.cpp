#include "test_host.h"

#include "param_ids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

// Two states that blocks leave as they are: the same active pattern, and
// differences only in values that no block rewrites.
std::pair<std::vector<float>, std::vector<float>> twoSteadyStates(TestHost& host)
{
    host.processBlock(512);
    const std::vector<float> first = host.saveState();
    std::vector<float> second = first;
    second[kEditTapsId] = 1.0f;
    second[kDryWetId] = 0.25f;
    second[kOutputGainId] = 0.75f;
    for (int32 id = kSetFirstId + 1; id <= kSetLastId; ++id)
        second[id + kSetBOffset] = 1.0f - second[id + kSetBOffset];
    for (const std::vector<float>* state : {&std::as_const(second), &first})
    {
        EXPECT_EQ(host.loadState(*state), kResultOk);
        host.processBlock(512);
        EXPECT_EQ(host.saveState(), *state);
    }
    return {first, second};
}

// Hosts call setState and getState from their UI thread while the audio
// thread runs process. Every state loaded must arrive whole, and getState
// must give the newest one; run under ThreadSanitizer, no access may race.
TEST(EffProcessorThreads, StateCallsDuringProcessingKeepStatesWhole)
{
    TestHost host;
    const auto [first, second] = twoSteadyStates(host);
    ASSERT_FALSE(testing::Test::HasFailure());

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            while (!stop.load())
                host.processBlock(64);
        });
    int32 mismatches = 0;
    for (int32 round = 0; round < 2000; ++round)
    {
        const std::vector<float>& loaded = round % 2 ? second : first;
        host.loadState(loaded);
        if (host.saveState() != loaded)
            ++mismatches;
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(host.saveState(), second);
}

// A host may load and save on one thread while another deactivates, sets
// up and activates the processor, and the audio thread runs blocks in
// between: a state loaded at any moment arrives whole and is what getState
// gives back.
TEST(EffProcessorThreads, StateCallsWhileAnotherThreadSetsUpAndActivates)
{
    TestHost host;
    const auto [first, second] = twoSteadyStates(host);
    ASSERT_FALSE(testing::Test::HasFailure());
    EffProcessor& processor = host.processor();

    // The set-up thread hands the audio thread a number of blocks to run
    // while active, and waits until they have run.
    std::atomic<int32> blocksToRun{0};
    std::atomic<bool> setupDone{false};
    std::thread audio(
        [&]
        {
            while (!setupDone.load(std::memory_order_acquire))
            {
                const int32 blocks = blocksToRun.load(std::memory_order_acquire);
                for (int32 block = 0; block < blocks; ++block)
                    host.processBlock(64);
                if (blocks > 0)
                    blocksToRun.store(0, std::memory_order_release);
                else
                    std::this_thread::yield();
            }
        });
    std::thread setup(
        [&]
        {
            for (int32 round = 0; round < 100; ++round)
            {
                processor.setActive(false);
                ProcessSetup processSetup{kRealtime, kSample32, TestHost::kMaxBlockSamples,
                                          round % 2 ? 48000.0 : TestHost::kSampleRate};
                processor.setupProcessing(processSetup);
                processor.setActive(true);
                blocksToRun.store(round % 3, std::memory_order_release);
                while (blocksToRun.load(std::memory_order_acquire) != 0)
                    std::this_thread::yield();
            }
            setupDone.store(true, std::memory_order_release);
        });

    int32 rounds = 0;
    int32 mismatches = 0;
    while (!setupDone.load(std::memory_order_acquire))
    {
        const std::vector<float>& loaded = rounds++ % 2 ? second : first;
        host.loadState(loaded);
        if (host.saveState() != loaded)
            ++mismatches;
    }
    setup.join();
    audio.join();

    EXPECT_GT(rounds, 0);
    EXPECT_EQ(mismatches, 0);
    const std::vector<float>& last = rounds % 2 ? first : second;
    EXPECT_EQ(host.saveState(), last);
}

} // namespace

#include "test_host.h"

#include "param_ids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

// Hosts call setState and getState from their UI thread while the audio
// thread runs process. Every state loaded must arrive whole, and getState
// must give the newest one; run under ThreadSanitizer, no access may race.
TEST(EffProcessorThreads, StateCallsDuringProcessingKeepStatesWhole)
{
    TestHost host;
    host.processBlock(512);
    // Two states that blocks leave as they are: the same active pattern, and
    // differences only in values that no block rewrites.
    const std::vector<float> first = host.saveState();
    std::vector<float> second = first;
    second[kEditTapsId] = 1.0f;
    second[kDryWetId] = 0.25f;
    second[kOutputGainId] = 0.75f;
    for (int32 id = kSetFirstId + 1; id <= kSetLastId; ++id)
        second[id + kSetBOffset] = 1.0f - second[id + kSetBOffset];
    for (const std::vector<float>* state : {&std::as_const(second), &first})
    {
        ASSERT_EQ(host.loadState(*state), kResultOk);
        host.processBlock(512);
        ASSERT_EQ(host.saveState(), *state);
    }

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

} // namespace

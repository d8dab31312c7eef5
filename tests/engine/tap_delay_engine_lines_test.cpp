#include "engine_pair.h"
#include "engine_test_helpers.h"
#include "line_chunk_supplier.h"
#include "param_ids.h"
#include "per_frame_reference.h"
#include "tap_delay_engine.h"
#include "white_noise.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Morlune2
{
namespace
{

// Noise on every channel, a new stretch for every block.
class Noise
{
public:
    const Buffers& next(int32_t channels, int32_t frames)
    {
        buffers = Buffers(channels, frames);
        for (auto& channel : buffers.data)
            for (float& sample : channel)
                sample = noise.next();
        buffers.pointers.clear();
        for (auto& channel : buffers.data)
            buffers.pointers.push_back(channel.data());
        return buffers;
    }

private:
    Buffers buffers{0, 0};
    WhiteNoise noise{99};
};

// Sixteen taps, auto predelay, free or synced to 16 sixteenths.
void prepareSixteenTaps(TapDelayEngine& e, float sampleRate, int32_t channels, bool synced,
                        float delayMs, float bpm)
{
    prepareEngine(e, sampleRate, channels, channels);
    e.setTempo(bpm, 4, 4);
    e.applyParameter(kPredelaySyncId, 0.0f);
    e.applyParameter(kPredelayTimeId, 0.0f);
    e.applyParameter(kDelayNumeratorId, 16.0f);
    e.applyParameter(kDelayDenominatorId, 1.0f);
    e.applyParameter(kDelayTimeId, delayMs);
    e.applyParameter(kDelaySyncId, synced ? 1.0f : 0.0f);
    for (int32_t k = 0; k < kNumTapPositions; ++k)
    {
        e.applyParameter(kTapActiveEditFirstId + k, 1.0f);
        e.applyParameter(kTapLevelEditFirstId + k, -1.0f - static_cast<float>(k));
    }
    e.reset();
}

// A timed call on both engines before the block that starts at `frame`.
struct Step
{
    int64_t frame;
    std::function<void(TapDelayEngine&)> call;
};

// Runs `frames` frames in blocks of `block`, channels following the engine,
// with the steps applied before their blocks, and compares every block's
// output and, at the end, every sample of the lines.
void runScenario(EnginePair& pair, int32_t channels, int64_t frames, int32_t block,
                 const std::vector<Step>& steps)
{
    Noise noise;
    size_t next = 0;
    for (int64_t done = 0; done < frames; done += block)
    {
        for (; next < steps.size() && steps[next].frame <= done; ++next)
            pair.change(steps[next].call);
        pair.run(noise.next(channels, block), block, channels);
        if (testing::Test::HasFatalFailure())
            return;
    }
    expectSameLines(pair.blocks, pair.lines);
}

std::function<void(TapDelayEngine&)> setParameter(uint32_t id, float plain)
{
    return [=](TapDelayEngine& e) { e.applyParameter(id, plain); };
}

// 16 taps of 16 sixteenths, 120 -> 40 -> 120 bpm: the echoes fade out, the
// lines are cleared and laid out for 6 s spacings, the new echoes build up,
// and back. The output and the lines stay those of the documented order.
TEST(TapDelayEngineLines, TempoChangeKeepsTheDocumentedOutput)
{
    EnginePair pair;
    pair.change([](TapDelayEngine& e)
                { prepareSixteenTaps(e, 48000.0f, 2, true, 100.0f, 120.0f); });
    ASSERT_EQ(PerFrameReference::inner(pair.blocks).lineLength, 7200 + 17 * 96000);
    runScenario(pair, 2, 48000 * 9, 256,
                {{48000 * 5, [](TapDelayEngine& e) { e.setTempo(40.0f, 4, 4); }},
                 {48000 * 7, [](TapDelayEngine& e) { e.setTempo(120.0f, 4, 4); }}});
    // A crossfade that ends without a pending set lays nothing out: the lines
    // stay as long as the 40 bpm set needed.
    EXPECT_EQ(PerFrameReference::inner(pair.blocks).lineLength, 7200 + 17 * 288000);
}

// "Delay Time" automated from 100 to 1000 ms in free mode, a new value every
// block, and back down: growing and shrinking lines while crossfades run.
TEST(TapDelayEngineLines, DelayTimeSweepKeepsTheDocumentedOutput)
{
    EnginePair pair;
    pair.change([](TapDelayEngine& e)
                { prepareSixteenTaps(e, 48000.0f, 2, false, 100.0f, 120.0f); });
    std::vector<Step> steps;
    for (int32_t b = 0; b < 375; ++b)
    {
        const float ms = 100.0f + 900.0f * static_cast<float>(b) / 374.0f;
        steps.push_back({48000 + 256 * b, setParameter(kDelayTimeId, ms)});
        steps.push_back({48000 * 4 + 256 * b, setParameter(kDelayTimeId, 1100.0f - ms)});
    }
    runScenario(pair, 2, 48000 * 7, 256, steps);
}

// Channel counts as a host may hand them over, block by block: fewer rows,
// more again (the new row takes the first row's history), none at all.
TEST(TapDelayEngineLines, ChannelCountChangesKeepTheDocumentedOutput)
{
    EnginePair pair;
    pair.change([](TapDelayEngine& e)
                { prepareSixteenTaps(e, 48000.0f, 3, false, 200.0f, 120.0f); });
    auto channels = [](int32_t n) { return [n](TapDelayEngine& e) { e.setInputChannels(n); }; };
    runScenario(pair, 3, 48000 * 6, 256,
                {{48000, channels(1)},
                 {48000 + 2560, channels(3)},
                 {48000 * 2, setParameter(kDelayTimeId, 150.0f)},
                 {48000 * 2 + 512, channels(2)},
                 {48000 * 3, channels(0)},
                 {48000 * 3 + 256, channels(2)},
                 {48000 * 4, setParameter(kDelayTimeId, 300.0f)},
                 {48000 * 4, channels(3)}});
}

// A set re-applied (A/B switch, undo, a state load) changing all eight
// timing settings in one block, between a synced and a free set, idle and
// while a crossfade runs.
TEST(TapDelayEngineLines, TimingSetSwitchesKeepTheDocumentedOutput)
{
    EnginePair pair;
    pair.change([](TapDelayEngine& e) { prepareSixteenTaps(e, 44100.0f, 2, true, 100.0f, 90.0f); });
    auto timing = [](bool free)
    {
        return [free](TapDelayEngine& e)
        {
            const float sync = free ? 0.0f : 1.0f;
            e.applyParameter(kPredelaySyncId, sync);
            e.applyParameter(kPredelayTimeId, free ? 700.0f : 0.0f);
            e.applyParameter(kPredelayNumeratorId, free ? 2.0f : 5.0f);
            e.applyParameter(kPredelayDenominatorId, free ? 4.0f : 0.0f);
            e.applyParameter(kDelaySyncId, sync);
            e.applyParameter(kDelayTimeId, free ? 320.0f : 100.0f);
            e.applyParameter(kDelayNumeratorId, free ? 1.0f : 3.0f);
            e.applyParameter(kDelayDenominatorId, free ? 4.0f : 2.0f);
        };
    };
    runScenario(pair, 2, 44100 * 8, 128,
                {{44100, timing(true)},
                 {44100 * 2, timing(false)},
                 {44100 * 2 + 2048, timing(true)},
                 {44100 * 2 + 4096, timing(false)},
                 {44100 * 5, timing(true)}});
}

// While bypassed the write position holds still and its sample overwrites
// the oldest one of the line; timing changes in the meantime lay the lines
// out around it, and the echoes from before the bypass come back after it.
TEST(TapDelayEngineLines, TimingChangesDuringBypassKeepTheDocumentedOutput)
{
    EnginePair pair;
    pair.change([](TapDelayEngine& e)
                { prepareSixteenTaps(e, 44100.0f, 2, false, 50.0f, 120.0f); });
    std::vector<Step> steps = {{44100, [](TapDelayEngine& e) { e.setBypass(true); }}};
    const float times[] = {80.0f, 20.0f, 90.0f, 95.0f, 60.0f, 100.0f, 130.0f, 40.0f, 140.0f};
    int64_t frame = 44100 + 8192;
    for (const float ms : times)
    {
        steps.push_back({frame, setParameter(kDelayTimeId, ms)});
        frame += 1024;
    }
    steps.push_back({frame, [](TapDelayEngine& e) { e.setTempo(100.0f, 4, 4); }});
    steps.push_back({frame + 44100, setParameter(kDelayTimeId, 170.0f)});
    steps.push_back({frame + 44100 + 1024, [](TapDelayEngine& e) { e.setBypass(false); }});
    runScenario(pair, 2, frame + 44100 * 4, 256, steps);
}

// Bypassed, the sample held at the write position also lands on the oldest
// frame of the line; a lower rate then shortens the line past that frame,
// whose memory goes back, and a third channel takes its history from the
// first row. The new row reads what the old rows hold, silence included.
TEST(TapDelayEngineLines, ChannelAddedAfterBypassedRateChangesKeepsTheDocumentedOutput)
{
    EnginePair pair;
    pair.change(
        [](TapDelayEngine& e)
        {
            e.setInputChannels(2);
            e.setOutputChannels(3);
            e.setBypass(true);
            e.setSampleRate(96000.0f);
        });
    Noise noise;
    pair.run(noise.next(2, 512), 512, 3);
    pair.change([](TapDelayEngine& e) { e.setSampleRate(44100.0f); });
    pair.run(noise.next(2, 512), 512, 3);
    pair.change([](TapDelayEngine& e) { e.setInputChannels(3); });
    for (int32_t b = 0; b < 4; ++b)
        pair.run(noise.next(3, 512), 512, 3);
    pair.change([](TapDelayEngine& e) { e.setBypass(false); });
    for (int32_t b = 0; b < 4; ++b)
        pair.run(noise.next(3, 512), 512, 3);
    expectSameLines(pair.blocks, pair.lines);
}

// A new processing set-up while the lines hold history: the timing follows
// the rate, the lines keep their samples.
TEST(TapDelayEngineLines, SampleRateChangesKeepTheDocumentedOutput)
{
    EnginePair pair;
    pair.change([](TapDelayEngine& e)
                { prepareSixteenTaps(e, 44100.0f, 2, false, 30.0f, 120.0f); });
    runScenario(pair, 2, 44100 * 3, 512,
                {{44100, [](TapDelayEngine& e) { e.setSampleRate(96000.0f); }},
                 {44100 * 2, [](TapDelayEngine& e) { e.setSampleRate(8000.0f); }}});
}

// Realtime, the lines take their memory from the supplier thread as they
// fill after growing from 1.85 s to 17.15 s. The supplier runs only as often
// as the lines count on, once in its longest gap, while the host plays ten
// times faster than real time, and the growth comes right after a round:
// nothing is missing, the output is that of an engine that allocates where
// it is, and once the lines are short again their memory goes back.
// Before it is needed, the supplier has no way to know what a line's growth
// will ask for, so the rate sets how much the lines keep ready.
class RealtimeLinesTest : public testing::TestWithParam<float>
{
};

TEST_P(RealtimeLinesTest, GetTheirMemoryFromTheSupplierAtTenTimesRealTime)
{
    const float rate = GetParam();
    const LineChunkSupplier::Hold hold;
    TapDelayEngine realtime;
    TapDelayEngine allocating;
    for (TapDelayEngine* e : {&realtime, &allocating})
        prepareSixteenTaps(*e, rate, 2, false, 100.0f, 120.0f);
    realtime.setRealtime(true);

    Noise noise;
    const int32_t block = 512;
    const auto gap = std::chrono::duration<double>(LineChunkSupplier::kLongestGap);
    const auto framesPerRound = static_cast<int64_t>(10.0 * gap.count() * rate);
    int64_t sinceRound = 0;
    auto play = [&](float seconds)
    {
        const auto blocks = static_cast<int32_t>(seconds * rate / static_cast<float>(block));
        for (int32_t b = 0; b < blocks; ++b)
        {
            const Buffers& in = noise.next(2, block);
            Buffers outRealtime(2, block);
            Buffers outInline(2, block);
            realtime.processBlock(nullptr, in.in(), outRealtime.out(), block);
            allocating.processBlock(nullptr, in.in(), outInline.out(), block);
            ASSERT_EQ(outRealtime.data, outInline.data) << "block " << b;
            sinceRound += block;
            if (sinceRound + block > framesPerRound)
            {
                LineChunkSupplier::runRound();
                sinceRound = 0;
            }
        }
    };
    auto setDelayTime = [&](float ms)
    {
        for (TapDelayEngine* e : {&realtime, &allocating})
            e->applyParameter(kDelayTimeId, ms);
    };
    play(2.5f);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t shortHeld = PerFrameReference::inner(realtime).heldChunks;

    LineChunkSupplier::runRound();
    sinceRound = 0;
    setDelayTime(1000.0f);
    play(2.0f);
    ASSERT_FALSE(HasFatalFailure());
    const InnerState grown = PerFrameReference::inner(realtime);
    const auto headroom = static_cast<int32_t>(0.15f * rate);
    ASSERT_EQ(grown.lineLength, headroom + 17 * static_cast<int32_t>(rate));
    EXPECT_EQ(grown.silentUntil, PerFrameReference::inner(allocating).silentUntil);
    EXPECT_GT(grown.heldChunks, static_cast<int32_t>(2 * 2 * rate) / LineChunkPool::kChunkFrames);

    // Back to short spacings; the tempo fade lays the lines out for them.
    setDelayTime(100.0f);
    for (TapDelayEngine* e : {&realtime, &allocating})
        e->setTempo(90.0f, 4, 4);
    play(1.0f);
    EXPECT_LE(PerFrameReference::inner(realtime).heldChunks, shortHeld);
    realtime.setRealtime(false);
}

// Realtime with a supplier that never comes round, as in a process forked
// from the host, whose threads stay behind: the growing lines outrun their
// memory and take their own oldest chunks, and the bypass then holds its
// sample on frames that have no memory. Growing further fades those frames,
// and the echoes that come back read them: as silence, never through a
// missing chunk.
TEST(TapDelayEngineLines, OutrunLinesReadSilenceWhereTheyHadNoMemory)
{
    const LineChunkSupplier::Hold hold;
    TapDelayEngine engine;
    prepareSixteenTaps(engine, 48000.0f, 2, false, 100.0f, 120.0f);
    engine.setRealtime(true);
    Noise noise;
    auto play = [&](int32_t blocks)
    {
        for (int32_t b = 0; b < blocks; ++b)
        {
            Buffers out(2, 512);
            engine.processBlock(nullptr, noise.next(2, 512).in(), out.out(), 512);
            for (const auto& channel : out.data)
                for (const float sample : channel)
                    ASSERT_TRUE(std::isfinite(sample));
        }
    };
    engine.applyParameter(kDelayTimeId, 400.0f);
    play(300);
    ASSERT_GT(PerFrameReference::inner(engine).silentUntil, 0) << "the lines never ran out";
    engine.setBypass(true);
    play(10);
    engine.applyParameter(kDelayTimeId, 700.0f);
    play(2);
    engine.applyParameter(kDelayTimeId, 1000.0f);
    play(2);
    engine.setBypass(false);
    play(400);
    engine.setRealtime(false);
}

INSTANTIATE_TEST_SUITE_P(TapDelayEngineLines, RealtimeLinesTest,
                         testing::Values(48000.0f, 192000.0f),
                         [](const testing::TestParamInfo<float>& info)
                         { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

} // namespace
} // namespace Morlune2

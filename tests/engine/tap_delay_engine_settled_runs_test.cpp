#include "engine_pair.h"
#include "engine_test_helpers.h"
#include "param_ids.h"
#include "tap_delay_engine.h"
#include "white_noise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Frames where nothing moves are rendered without stepping them one by one;
// these scenarios go in and out of that state at odd places within blocks
// and runs, and read windows that cross the pieces the lines are stored in,
// against the documented frame-by-frame order.

namespace Morlune2
{
namespace
{

using Call = std::function<void(TapDelayEngine&)>;

struct Step
{
    int64_t frame; // applied before the first block that starts at or after it
    Call call;
};

struct SettledCase
{
    const char* name;
    float sampleRate;
    int32_t channels;
    float delayMs;
    std::vector<int32_t> blocks; // block lengths, repeated
    int64_t frames;
    std::vector<Step> steps;
};

void PrintTo(const SettledCase& c, std::ostream* os)
{
    *os << c.name;
}

Call parameter(uint32_t id, float plain)
{
    return [=](TapDelayEngine& e) { e.applyParameter(id, plain); };
}

Call tempo(float bpm)
{
    return [=](TapDelayEngine& e) { e.setTempo(bpm, 4, 4); };
}

Call inputChannels(int32_t count)
{
    return [=](TapDelayEngine& e) { e.setInputChannels(count); };
}

const Call kReset = [](TapDelayEngine& e) { e.reset(); };

class SettledRunTest : public testing::TestWithParam<SettledCase>
{
protected:
    WhiteNoise noise{77};
};

TEST_P(SettledRunTest, MatchesThePerFrameOrderBitForBit)
{
    const SettledCase& c = GetParam();
    EnginePair pair;
    pair.change(
        [&](TapDelayEngine& e)
        {
            prepareEngine(e, c.sampleRate, c.channels, c.channels);
            e.applyParameter(kPredelayTimeId, 0.0f);
            e.applyParameter(kDelayTimeId, c.delayMs);
            for (int32_t k = 0; k < kNumTapPositions; ++k)
            {
                e.applyParameter(kTapActiveEditFirstId + k, k % 5 == 3 ? 0.0f : 1.0f);
                e.applyParameter(kTapLevelEditFirstId + k, -2.0f - static_cast<float>(k));
            }
            e.reset();
        });
    size_t next = 0;
    size_t block = 0;
    for (int64_t done = 0; done < c.frames; ++block)
    {
        for (; next < c.steps.size() && c.steps[next].frame <= done; ++next)
            pair.change(c.steps[next].call);
        const int32_t n = c.blocks[block % c.blocks.size()];
        Buffers in(c.channels, n);
        for (auto& channel : in.data)
            for (float& sample : channel)
                sample = noise.next();
        pair.run(in, n, c.channels);
        if (HasFatalFailure())
            return;
        done += n;
    }
    EXPECT_EQ(PerFrameReference::inner(pair.blocks).fadeState, 0);
    EXPECT_EQ(PerFrameReference::inner(pair.blocks).tempoFadeState, 0);
    expectSameState(pair.blocks, pair.frames);
    expectSameLines(pair.blocks, pair.lines);
}

const std::vector<int32_t> kOddBlocks = {997, 61, 4096, 333, 1};

INSTANTIATE_TEST_SUITE_P(
    TapDelayEngine, SettledRunTest,
    testing::Values(
        // The gains glide and snap onto their targets inside a block.
        SettledCase{"GainsGlideAndSnap",
                    44100.0f,
                    2,
                    30.0f,
                    kOddBlocks,
                    90000,
                    {{20000, parameter(kDryWetId, 0.8f)},
                     {40000, parameter(kOutputGainId, -7.5f)},
                     {42000, parameter(kDryWetId, 0.0f)},
                     {70000, parameter(kDryWetId, 0.5f)}}},
        // Bypass on, off, on again during the fade-in, and off.
        SettledCase{"BypassToggles",
                    44100.0f,
                    2,
                    25.0f,
                    kOddBlocks,
                    90000,
                    {{20000, parameter(kBypassId, 1.0f)},
                     {32000, parameter(kBypassId, 0.0f)},
                     {36500, parameter(kBypassId, 1.0f)},
                     {60000, parameter(kBypassId, 0.0f)}}},
        // Tempo fades, the second one starting during the first one's fade-in.
        SettledCase{"TempoFades",
                    48000.0f,
                    2,
                    40.0f,
                    kOddBlocks,
                    100000,
                    {{20000, tempo(140.0f)}, {33000, tempo(70.0f)}, {70000, tempo(71.0f)}}},
        // Crossfades that start, take up a pending set and end within runs of
        // frames where nothing else moves; one frozen by bypass on the way.
        SettledCase{"Crossfades",
                    48000.0f,
                    2,
                    35.0f,
                    kOddBlocks,
                    120000,
                    {{20000, parameter(kDelayTimeId, 45.0f)},
                     {24000, parameter(kTapActiveEditFirstId + 3, 1.0f)},
                     {60000, parameter(kDelayTimeId, 20.0f)},
                     {64000, parameter(kBypassId, 1.0f)},
                     {70000, parameter(kBypassId, 0.0f)},
                     {80000, parameter(kDryWetId, 0.3f)}}},
        // Timing changes while bypassed leave samples that read from their
        // row where the rest of the line is silent or another row's.
        SettledCase{"TimingChangesWhileBypassed",
                    44100.0f,
                    2,
                    50.0f,
                    kOddBlocks,
                    110000,
                    {{30000, parameter(kBypassId, 1.0f)},
                     {40000, parameter(kDelayTimeId, 80.0f)},
                     {41000, parameter(kDelayTimeId, 20.0f)},
                     {42000, parameter(kDelayTimeId, 95.0f)},
                     {43000, parameter(kDelayTimeId, 130.0f)},
                     {48000, parameter(kBypassId, 0.0f)}}},
        // A reset in the middle of a crossfade and of a glide.
        SettledCase{"ResetDuringACrossfade",
                    44100.0f,
                    1,
                    50.0f,
                    kOddBlocks,
                    60000,
                    {{20000, parameter(kDelayTimeId, 60.0f)},
                     {21000, parameter(kDryWetId, 0.9f)},
                     {23000, kReset}}},
        // Tap windows across the pieces the lines are kept in, the lines
        // growing, shrinking and changing rows, in runs of every length.
        SettledCase{"WindowsAcrossPieces",
                    48000.0f,
                    2,
                    170.6f,
                    {256, 255, 257, 1, 8192, 64, 7},
                    200000,
                    {{40000, parameter(kDelayTimeId, 5.3f)},
                     {60000, parameter(kDelayTimeId, 90.1f)},
                     {90000, inputChannels(1)},
                     {95000, inputChannels(2)},
                     {130000, parameter(kDelayTimeId, 171.0f)}}},
        // A rate whose headroom is shorter than a run.
        SettledCase{"ShortHeadroom",
                    600.0f,
                    2,
                    100.0f,
                    {200, 13, 90},
                    20000,
                    {{3000, parameter(kDryWetId, 0.7f)},
                     {6000, parameter(kDelayTimeId, 130.0f)},
                     {9000, parameter(kBypassId, 1.0f)},
                     {11000, parameter(kBypassId, 0.0f)}}}),
    [](const testing::TestParamInfo<SettledCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Morlune2

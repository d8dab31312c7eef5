#include "test_host.h"

#include "line_chunk_supplier.h"
#include "param_ids.h"
#include "param_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

const ParamTable table;
constexpr int32 kBlockSamples = 512;
constexpr double kTempo = 100.0;

double normalizedOf(int32 id, float plain)
{
    return table.toNormalized(id, plain);
}

void renderSilence(TestHost& host, int32 blocks)
{
    for (int32 block = 0; block < blocks; ++block)
        host.processBlock(kBlockSamples, {}, 0.0f);
}

// The left output for an impulse at frame 0, once fades, smoothing and
// crossfades have settled in silence.
std::vector<float> impulseResponse(TestHost& host, int32 frames)
{
    renderSilence(host, 100);
    std::vector<float> out;
    std::vector<float> input(kBlockSamples, 0.0f);
    input[0] = 1.0f;
    while (static_cast<int32>(out.size()) < frames)
    {
        host.processInput(input);
        out.insert(out.end(), host.output(0), host.output(0) + kBlockSamples);
        input[0] = 0.0f;
    }
    out.resize(static_cast<size_t>(frames));
    return out;
}

// The first frame after the dry one that sounds, or -1.
int32 firstEchoFrame(const std::vector<float>& response)
{
    for (size_t frame = 1; frame < response.size(); ++frame)
        if (std::fabs(response[frame]) > 1e-4f)
            return static_cast<int32>(frame);
    return -1;
}

int32 samplesOf(float ms)
{
    return static_cast<int32>(ms * 0.001f * static_cast<float>(TestHost::kSampleRate));
}

// What is heard is what is saved: a processor that loads the saved state
// sounds the same.
void expectTheSoundOfTheSavedState(TestHost& host, double tempo)
{
    TestHost reference;
    reference.setTempo(tempo);
    ASSERT_EQ(reference.loadState(host.saveState()), kResultOk);
    const std::vector<float> expected = impulseResponse(reference, 44100);
    const std::vector<float> actual = impulseResponse(host, 44100);
    for (size_t frame = 0; frame < expected.size(); ++frame)
        ASSERT_NEAR(actual[frame], expected[frame], 1e-5f) << "frame " << frame;
}

std::vector<ParamPoint> tapStates(const char* pattern)
{
    std::vector<ParamPoint> points;
    for (int32 k = 0; k < kNumTapPositions; ++k)
        points.push_back(
            {static_cast<ParamID>(kTapActiveEditFirstId + k), pattern[k] == '1' ? 1.0 : 0.0});
    return points;
}

std::vector<ParamPoint> joined(std::vector<ParamPoint> first, const std::vector<ParamPoint>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The parameter points of a run of blocks, one list per block.
using Blocks = std::vector<std::vector<ParamPoint>>;

// Blocks without points.
Blocks pause(int32 blocks)
{
    return Blocks(static_cast<size_t>(blocks));
}

Blocks concat(std::initializer_list<Blocks> parts)
{
    Blocks all;
    for (const Blocks& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A command that re-applies or redraws the engine's settings, and later in
// the same block a value equal to the one the host sent before it.
struct SameBlockCase
{
    const char* name;
    double tempo;
    Blocks blocks;
    std::vector<ParamPoint> expected; // ids 0-2 and the active set's values
};

void PrintTo(const SameBlockCase& sameBlockCase, std::ostream* out)
{
    *out << sameBlockCase.name;
}

class ValueAfterCommandTest : public testing::TestWithParam<SameBlockCase>
{
};

TEST_P(ValueAfterCommandTest, IsSavedAndHeard)
{
    const SameBlockCase& param = GetParam();
    TestHost host;
    host.setTempo(param.tempo);
    for (const std::vector<ParamPoint>& points : param.blocks)
        host.processBlock(kBlockSamples, points, 0.0f);

    const std::vector<float> state = host.saveState();
    const int32 setOffset = state[kABId] >= 0.5f ? kSetBOffset : 0;
    for (const ParamPoint& point : param.expected)
    {
        const auto id = static_cast<int32>(point.id);
        EXPECT_EQ(state[id < kSetFirstId ? id : id + setOffset], static_cast<float>(point.value))
            << "id " << id;
    }
    expectTheSoundOfTheSavedState(host, param.tempo);
}

const double kDelay300Ms = normalizedOf(kDelayTimeId, 300.0f);
const double kPredelay200Ms = normalizedOf(kPredelayTimeId, 200.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueAfterCommandTest,
    testing::Values(
        SameBlockCase{"ABSwitch",
                      kTempo,
                      {{{kABId, 1.0}}, {{kDryWetId, 1.0}}, {{kABId, 0.0}, {kDryWetId, 1.0}}},
                      {{kABId, 0.0}, {kDryWetId, 1.0}}},
        // The dry/wet 0 step lies more than two seconds before the 1.0 one.
        SameBlockCase{"Undo",
                      kTempo,
                      concat({{{{kDryWetId, 0.0}}},
                              pause(180),
                              {{{kDryWetId, 1.0}}},
                              pause(4),
                              {{{kUndoId, 1.0}, {kDryWetId, 1.0}}}}),
                      {{kDryWetId, 1.0}}},
        SameBlockCase{"Redo",
                      kTempo,
                      concat({{{{kDryWetId, 0.0}}},
                              pause(180),
                              {{{kDryWetId, 1.0}}},
                              pause(4),
                              {{{kUndoId, 1.0}}},
                              pause(4),
                              {{{kRedoId, 1.0}, {kDryWetId, 0.0}}}}),
                      {{kDryWetId, 0.0}}},
        // The default pattern's states with a new number of taps: the
        // drawing of five taps must not replace the states that follow it.
        SameBlockCase{"NumberOfTapsThenTheTapStates",
                      kTempo,
                      {joined({{kNumberOfTapsId, normalizedOf(kNumberOfTapsId, 5.0f)}},
                              tapStates("1101100000000000"))},
                      tapStates("1101100000000000")},
        SameBlockCase{"DelaySyncOffWithTheFreeTime",
                      120.0,
                      {{{kDelaySyncId, 0.0}},
                       {{kDelayTimeId, kDelay300Ms}},
                       {{kDelaySyncId, 1.0}},
                       {{kDelaySyncId, 0.0}, {kDelayTimeId, kDelay300Ms}}},
                      {{kDelaySyncId, 0.0}, {kDelayTimeId, kDelay300Ms}}},
        SameBlockCase{"PredelaySyncOffWithTheFreeTime",
                      120.0,
                      {{{kPredelaySyncId, 0.0}},
                       {{kPredelayTimeId, kPredelay200Ms}},
                       {{kPredelaySyncId, 1.0}},
                       {{kPredelaySyncId, 0.0}, {kPredelayTimeId, kPredelay200Ms}}},
                      {{kPredelaySyncId, 0.0}, {kPredelayTimeId, kPredelay200Ms}}},
        // The first block of a host that sends every value it shows.
        SameBlockCase{"FirstBlockWithTheDefaultTimes",
                      kTempo,
                      {{{kPredelaySyncId, 0.0},
                        {kPredelayTimeId, table.defaultNormalized(kPredelayTimeId)},
                        {kDelaySyncId, 0.0},
                        {kDelayTimeId, table.defaultNormalized(kDelayTimeId)}}},
                      {{kPredelayTimeId, table.defaultNormalized(kPredelayTimeId)},
                       {kDelayTimeId, table.defaultNormalized(kDelayTimeId)}}}),
    [](const testing::TestParamInfo<SameBlockCase>& info) { return info.param.name; });

TEST(EffProcessorSound, FreeTimesSentAfterTheSyncSwitchSetTheEchoes)
{
    TestHost host;
    host.setTempo(120.0);
    host.processBlock(kBlockSamples, {{kDelaySyncId, 0.0}}, 0.0f);
    host.processBlock(kBlockSamples, {{kDelayTimeId, kDelay300Ms}}, 0.0f);
    host.processBlock(kBlockSamples, {{kDelaySyncId, 1.0}}, 0.0f);
    host.processBlock(kBlockSamples, {{kDelaySyncId, 0.0}, {kDelayTimeId, kDelay300Ms}}, 0.0f);
    // Predelay "auto": the first tap one spacing after the dry sound.
    EXPECT_EQ(firstEchoFrame(impulseResponse(host, 20000)), samplesOf(300.0f));
}

// Right after the lines grow to 34 s (2 s spacings), an impulse at 0.5 s,
// rendered in both process modes with the supplier of line memory held, as
// when a render runs far ahead of it. Offline, the lines take their memory
// where they are: every echo sounds, bit for bit as in a realtime render
// whose supplier comes round after every block.
TEST(EffProcessorSound, OfflineRenderNeverLacksLineMemory)
{
    const LineChunkSupplier::Hold hold;
    constexpr int32 kImpulseFrame = 22050;
    constexpr int32 kSpacingFrames = 88200;
    constexpr int32 kBlocks = 9 * 44100 / kBlockSamples;
    auto render = [&](ProcessModes mode, bool supplied)
    {
        TestHost host(BlockRoute::kHostQueue, mode);
        host.setTempo(120.0);
        host.processBlock(kBlockSamples,
                          joined({{kPredelaySyncId, 0.0},
                                  {kPredelayTimeId, 0.0},
                                  {kDelayNumeratorId, normalizedOf(kDelayNumeratorId, 16.0f)},
                                  {kDelayDenominatorId, normalizedOf(kDelayDenominatorId, 1.0f)},
                                  {kDelaySyncId, 1.0}},
                                 tapStates("1111000000000000")),
                          0.0f);
        std::vector<float> out;
        std::vector<float> input(kBlockSamples, 0.0f);
        for (int32 block = 1; block < kBlocks; ++block)
        {
            const int32 first = block * kBlockSamples;
            std::fill(input.begin(), input.end(), 0.0f);
            if (kImpulseFrame >= first && kImpulseFrame < first + kBlockSamples)
                input[static_cast<size_t>(kImpulseFrame - first)] = 1.0f;
            host.processInput(input);
            out.insert(out.end(), host.output(0), host.output(0) + kBlockSamples);
            if (supplied)
                LineChunkSupplier::runRound();
        }
        return out;
    };
    const std::vector<float> reference = render(kRealtime, true);
    for (int32 echo = 1; echo <= 4; ++echo)
        ASSERT_GT(std::fabs(reference[static_cast<size_t>(kImpulseFrame - kBlockSamples +
                                                          echo * kSpacingFrames)]),
                  0.01f)
            << "echo " << echo;
    const std::vector<float> offline = render(kOffline, false);
    ASSERT_EQ(offline.size(), reference.size());
    const auto differs = std::mismatch(offline.begin(), offline.end(), reference.begin());
    EXPECT_TRUE(differs.first == offline.end())
        << "differs from frame " << (differs.first - offline.begin()) + kBlockSamples;
}

// The dry level and the first echo of an impulse response.
struct Heard
{
    float dry;
    int32 firstEcho;
};

Heard heard(TestHost& host)
{
    const std::vector<float> response = impulseResponse(host, 10000);
    return {response[0], firstEchoFrame(response)};
}

// Dry/wet 0: the dry signal alone. Dry/wet 1: the echoes alone, the first
// one spacing after the dry sound: one sixteenth at 100 bpm.
void expectDryOnly(const Heard& sound)
{
    EXPECT_NEAR(sound.dry, 1.0f, 1e-5f);
    EXPECT_EQ(sound.firstEcho, -1);
}

void expectEchoesOnly(const Heard& sound)
{
    EXPECT_NEAR(sound.dry, 0.0f, 1e-5f);
    EXPECT_EQ(sound.firstEcho, samplesOf(150.0f));
}

TEST(EffProcessorSound, HostBypassFadesToTheInputAndBack)
{
    TestHost host;
    // A steady input, long enough for every default tap to sound.
    for (int32 block = 0; block < 100; ++block)
        host.processBlock(kBlockSamples);
    const float processed = host.output(0)[kBlockSamples - 1];
    ASSERT_GT(std::fabs(processed - 0.25f), 0.1f);

    for (const double bypass : {1.0, 0.0})
    {
        SCOPED_TRACE(bypass);
        std::vector<float> out = {host.output(0)[kBlockSamples - 1]};
        for (int32 block = 0; block < 20; ++block)
        {
            host.processBlock(kBlockSamples, block == 0
                                                 ? std::vector<ParamPoint>{{kBypassId, bypass}}
                                                 : std::vector<ParamPoint>{});
            out.insert(out.end(), host.output(0), host.output(0) + kBlockSamples);
        }
        // 50 ms out to silence, 50 ms in, and no step on the way.
        float largestStep = 0.0f;
        for (size_t frame = 1; frame < out.size(); ++frame)
            largestStep = std::max(largestStep, std::fabs(out[frame] - out[frame - 1]));
        EXPECT_LT(largestStep, 0.005f);
        EXPECT_LT(std::fabs(out[static_cast<size_t>(samplesOf(49.0f))]), 1e-3f);
        const float steady = bypass > 0.5 ? 0.25f : processed;
        for (size_t frame = static_cast<size_t>(samplesOf(110.0f)); frame < out.size(); ++frame)
            ASSERT_NEAR(out[frame], steady, 1e-6f) << "frame " << frame;
    }
}

TEST(EffProcessorSound, ABSwitchesWhatIsHeard)
{
    TestHost host;
    host.processBlock(kBlockSamples, {{kDryWetId, 0.0}}, 0.0f);
    host.processBlock(kBlockSamples, {{kABId, 1.0}}, 0.0f);
    host.processBlock(kBlockSamples, {{kDryWetId, 1.0}}, 0.0f);
    expectEchoesOnly(heard(host));

    host.processBlock(kBlockSamples, {{kABId, 0.0}}, 0.0f);
    expectDryOnly(heard(host));
    host.processBlock(kBlockSamples, {{kABId, 1.0}}, 0.0f);
    expectEchoesOnly(heard(host));
}

TEST(EffProcessorSound, UndoAndRedoChangeWhatIsHeard)
{
    TestHost host;
    host.processBlock(kBlockSamples, {{kDryWetId, 0.0}}, 0.0f);
    // The next change opens a step of its own after two seconds.
    renderSilence(host, 180);
    host.processBlock(kBlockSamples, {{kDryWetId, 1.0}}, 0.0f);
    expectEchoesOnly(heard(host));

    host.processBlock(kBlockSamples, {{kUndoId, 1.0}}, 0.0f);
    expectDryOnly(heard(host));
    host.processBlock(kBlockSamples, {{kRedoId, 1.0}}, 0.0f);
    expectEchoesOnly(heard(host));
}

TEST(EffProcessorSound, StateLoadedWhileActiveThenDeactivatedIsWhatGetStateGives)
{
    TestHost host;
    host.processBlock(kBlockSamples);
    std::vector<float> state = host.saveState();
    state[kDryWetId] = 0.0f;
    state[kOutputGainId] = 0.75f; // +12 dB

    ASSERT_EQ(host.loadState(state), kResultOk);
    host.processor().setActive(false);
    EXPECT_EQ(host.saveState(), state);

    host.processor().setActive(true);
    EXPECT_EQ(host.saveState(), state);
    const Heard sound = heard(host);
    EXPECT_NEAR(sound.dry, std::pow(10.0f, 12.0f * 0.05f), 1e-4f);
    EXPECT_EQ(sound.firstEcho, -1);
}

} // namespace

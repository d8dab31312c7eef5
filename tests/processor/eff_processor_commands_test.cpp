#include "test_host.h"

#include "param_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

constexpr uint64 bit(int32 id)
{
    return uint64{1} << id;
}

// A host whose set B differs from set A in "Dry/Wet" and "Output Gain", and
// whose controller has been told every value once.
class EffProcessorTwoSets : public testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<float> state = host.saveState();
        std::copy_n(state.begin() + kSetFirstId, kSetSize,
                    state.begin() + kSetFirstId + kSetBOffset);
        state[kDryWetId + kSetBOffset] = 0.875f;
        state[kOutputGainId + kSetBOffset] = 0.75f;
        ASSERT_EQ(host.loadState(state), kResultOk);
        ASSERT_TRUE(host.nextMeterBlock());
    }

    TestHost host;
};

TEST_F(EffProcessorTwoSets, SwitchFromTheHostReportsTheValuesThatDifferButNotAB)
{
    host.processBlock(512, {{kABId, 1.0}});
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->changedMask, bit(kDryWetId) | bit(kOutputGainId));
    EXPECT_EQ(block->values[kABId], 1.0f);
    EXPECT_EQ(block->values[kDryWetId], 0.875f);
    EXPECT_EQ(block->values[kOutputGainId], 0.75f);
}

TEST_F(EffProcessorTwoSets, PasteCopiesTheActiveSetSwitchesAndReportsAB)
{
    const std::vector<float> before = host.saveState();
    host.processBlock(512, {{kPasteId, 1.0}, {kPasteId, 0.0}});

    const std::vector<float> after = host.saveState();
    EXPECT_EQ(after[kABId], 1.0f);
    EXPECT_TRUE(std::equal(after.begin() + kSetFirstId + kSetBOffset, after.end(),
                           before.begin() + kSetFirstId));
    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->changedMask, bit(kABId));
}

struct PressCase
{
    const char* name;
    std::vector<std::vector<double>> blocks; // the "Paste" points of each block
    float expectedAB;                        // 1 after one run, 0 after none or two
    std::vector<bool> ran;                   // per block: the command ran in it
};

void PrintTo(const PressCase& pressCase, std::ostream* out)
{
    *out << pressCase.name;
}

class CommandPressTest : public testing::TestWithParam<PressCase>
{
};

// The output changes of the last block: what they tell the host of "Paste".
std::vector<double> reportedPaste(const TestHost& host)
{
    std::vector<double> values;
    for (const ParamPoint& point : host.reported())
        if (point.id == static_cast<ParamID>(kPasteId))
            values.push_back(point.value);
    return values;
}

// The command runs once per press, and the block it ran in sets the host's
// value back to 0, however the host delivers the press.
TEST_P(CommandPressTest, CommandRunsOncePerPressAndComesBackToRest)
{
    TestHost host;
    const PressCase& press = GetParam();
    for (size_t block = 0; block < press.blocks.size(); ++block)
    {
        std::vector<ParamPoint> queue;
        for (double value : press.blocks[block])
            queue.push_back({kPasteId, value});
        host.processBlock(512, queue);
        EXPECT_EQ(reportedPaste(host),
                  press.ran[block] ? std::vector<double>{0.0} : std::vector<double>{})
            << "block " << block;
    }
    EXPECT_EQ(host.saveState()[kABId], press.expectedAB);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CommandPressTest,
    testing::Values(PressCase{"PressAndReleaseInOneBlock", {{1.0, 0.0}}, 1.0f, {true}},
                    PressCase{"PressAndReleaseInTwoBlocks", {{1.0}, {0.0}}, 1.0f, {true, false}},
                    PressCase{"PressAlone", {{1.0}, {}}, 1.0f, {true, false}},
                    PressCase{"ReleaseAlone", {{0.0}}, 0.0f, {false}},
                    PressCase{"TwoPresses", {{1.0, 0.0}, {1.0}, {0.0}}, 0.0f, {true, true, false}},
                    PressCase{"TwoPressesWithoutReleases", {{1.0}, {1.0}}, 0.0f, {true, true}}),
    [](const testing::TestParamInfo<PressCase>& info) { return info.param.name; });

TEST(EffProcessorCommands, UndoInAFlushUndoesOnceAndIsReportedWithTheNextAudio)
{
    TestHost host;
    const float defaultDryWet = host.saveState()[kDryWetId];
    host.processBlock(512, {{kDryWetId, 0.875}}); // opens a new undo step
    ASSERT_TRUE(host.nextMeterBlock());
    const int32 sent = host.exchange().numSent;

    host.flush({{kUndoId, 1.0}});
    EXPECT_EQ(host.saveState()[kDryWetId], defaultDryWet);
    EXPECT_EQ(host.exchange().numSent, sent);
    // the flush itself sets the host's "Undo" back to 0
    bool undoAtRest = false;
    for (const ParamPoint& point : host.reported())
        undoAtRest =
            undoAtRest || (point.id == static_cast<ParamID>(kUndoId) && point.value == 0.0);
    EXPECT_TRUE(undoAtRest);

    const auto block = host.nextMeterBlock();
    ASSERT_TRUE(block);
    EXPECT_NE(block->changedMask & bit(kDryWetId), 0u);
    EXPECT_EQ(block->values[kDryWetId], defaultDryWet);

    host.processBlock(512, {{kRedoId, 1.0}});
    EXPECT_EQ(host.saveState()[kDryWetId], 0.875f);
}

TEST(EffProcessorCommands, RearrangeTapsDrawsANewPatternOfTheSameTaps)
{
    TestHost host;
    host.processBlock(512, {{kNumberOfTapsId, 0.5}, {kNumberOfSkipsId, 0.5}}); // 8 and 8
    const std::vector<float> before = host.saveState();
    const auto patternOf = [](const std::vector<float>& state)
    {
        return std::vector<float>(state.begin() + kTapLevelEditFirstId,
                                  state.begin() + kTapActiveEditLastId + 1);
    };

    // The seed comes from the clock; one that equals the last seed changes
    // nothing, so a few presses are allowed.
    std::vector<float> after = before;
    for (int32 press = 0; press < 3 && patternOf(after) == patternOf(before); ++press)
    {
        host.processBlock(512, {{kRearrangeTapsId, 1.0}, {kRearrangeTapsId, 0.0}});
        after = host.saveState();
    }
    EXPECT_NE(patternOf(after), patternOf(before));
    EXPECT_EQ(std::count(after.begin() + kTapActiveEditFirstId,
                         after.begin() + kTapActiveEditLastId + 1, 1.0f),
              8);
}

} // namespace

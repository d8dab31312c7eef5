// Meter blocks delivered to the controller, directly through its
// IDataExchangeReceiver interface and as the SDK's fallback messages.

#include "controller_host.h"

#include "controller_param_table.h"
#include "meter_block.h"
#include "param_ids.h"

#include <cmath>
#include <limits>
#include <map>

namespace MyCompanyName
{
namespace test
{
using namespace Morlune2;

namespace
{

// The table supplies the default values and the conversions that the expected results are built
// from.
const ParamTable& table = controllerParamTable;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A silent block whose values are the table's defaults and whose mask is 0.
MeterBlock quietBlock(float elapsedSeconds = 0.f)
{
    // Value-initialization zeroes every field that is not set below, the four peaks included.
    MeterBlock block{};
    block.elapsedSeconds = elapsedSeconds;
    // The values are indexed by parameter id, and each one is set to its table default.
    for (int k = 0; k < MeterBlock::kNumValues; ++k)
        block.values[k] = table.defaultNormalized(k);
    // The tap spacing and predelay are not zero, unlike the zero-spacing case tested below.
    block.tapSpacingSamples = 1000;
    block.predelaySamples = 1000;
    return block;
}

MeterBlock peakBlock(float peak, float elapsedSeconds = 0.f)
{
    MeterBlock block = quietBlock(elapsedSeconds);
    // All four meters get the same peak.
    block.inputPeakL = block.inputPeakR = block.outputPeakL = block.outputPeakR = peak;
    return block;
}

DataExchangeBlock exchangeBlock(MeterBlock& block)
{
    // The wrapper holds the block's address, its full size and block id 0. It points into the
    // caller's block, which must outlive the delivery.
    return {&block, static_cast<uint32>(sizeof(MeterBlock)), 0};
}

constexpr ParamID kFastIds[] = {kInputLId, kInputRId, kOutputLId, kOutputRId};
constexpr ParamID kSlowIds[] = {kInputSlowLId, kInputSlowRId, kOutputSlowLId, kOutputSlowRId};

class MeterReceptionTest : public ControllerTest
{
protected:
    void deliver(std::vector<DataExchangeBlock> blocks)
    {
        // Blocks are delivered through the receiver interface with user context 0, and not flagged
        // as coming from a background thread.
        auto receiver = FUnknownPtr<IDataExchangeReceiver>(editController);
        ASSERT_TRUE(receiver);
        receiver->onDataExchangeBlocksReceived(0, static_cast<uint32>(blocks.size()), blocks.data(),
                                               false);
    }

    // The block is taken by value, so the pointer in the wrapper refers to this call's copy while
    // it is delivered.
    void deliver(MeterBlock block) { deliver({exchangeBlock(block)}); }

    // The values reported to the host; each must lie inside a gesture of
    // its id.
    std::vector<std::pair<ParamID, ParamValue>> performedEdits()
    {
        using Kind = RecordingComponentHandler::Kind;
        std::vector<std::pair<ParamID, ParamValue>> performed;
        // This counts the open gestures of each id: a begin raises the count and an end lowers it.
        std::map<ParamID, int> openGestures;
        for (const auto& edit : edits())
        {
            if (edit.kind == Kind::kBegin)
                ++openGestures[edit.id];
            else if (edit.kind == Kind::kEnd)
                EXPECT_GE(--openGestures[edit.id], 0)
                    << "a gesture of " << edit.id << " ended twice";
            else
            {
                EXPECT_GT(openGestures[edit.id], 0)
                    << "the edit of " << edit.id << " lies outside a gesture";
                performed.emplace_back(edit.id, edit.value);
            }
        }
        // Every gesture must be closed by the end of the recording.
        for (const auto& [id, open] : openGestures)
            EXPECT_EQ(open, 0) << "a gesture of " << id << " left open";
        return performed;
    }
};

TEST_F(MeterReceptionTest, EachMeterShowsItsOwnPeak)
{
    MeterBlock block = quietBlock();
    block.inputPeakL = 1.f;  // 0 dB
    block.inputPeakR = 0.1f; // -20 dB
    block.outputPeakL = 0.01f;
    block.outputPeakR = 0.f; // silence
    deliver(block);
    // The meters are linear in dB over 60 dB. 0 dB gives 1, -20 dB gives 2/3, -40 dB gives 1/3,
    // and silence gives 0.
    const double expected[] = {1., 2. / 3., 1. / 3., 0.};
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_NEAR(value(kFastIds[m]), expected[m], 1e-5) << "meter " << m;
        // The slow meters take a new peak at once, just as the fast ones do.
        EXPECT_NEAR(value(kSlowIds[m]), expected[m], 1e-5) << "meter " << m;
    }
}

TEST_F(MeterReceptionTest, FastAndSlowFall)
{
    // A full-scale block, then 0.1 s of silence.
    deliver(peakBlock(1.f));
    deliver(peakBlock(0.f, 0.1f));
    for (int m = 0; m < 4; ++m)
    {
        // The fast meter falls 0.5 per second: 1 minus 0.05 gives 0.95.
        EXPECT_NEAR(value(kFastIds[m]), 0.95, 1e-6);
        // The slow meter falls 0.125 per second: 1 minus 0.0125 gives 0.9875.
        EXPECT_NEAR(value(kSlowIds[m]), 0.9875, 1e-6);
    }

    // Nineteen more blocks of 0.1 s make two seconds of silence in all. The fast meter reaches 0,
    // and the slow one reaches 1 minus 0.25, which is 0.75.
    for (int i = 1; i < 20; ++i) // two seconds in all
        deliver(peakBlock(0.f, 0.1f));
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_NEAR(value(kFastIds[m]), 0., 1e-5);
        EXPECT_NEAR(value(kSlowIds[m]), 0.75, 1e-5);
    }

    // Further silence keeps the fast meter at 0, never below it.
    deliver(peakBlock(0.f, 0.1f));
    deliver(peakBlock(0.f, 0.1f));
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(value(kFastIds[m]), 0.);
}

TEST_F(MeterReceptionTest, NoTimeNoFallButAHigherLevelIsTaken)
{
    deliver(peakBlock(0.1f));
    // A block with no elapsed time lets the meter fall nothing.
    deliver(peakBlock(0.f, 0.f));
    EXPECT_NEAR(value(kInputLId), 2. / 3., 1e-5);
    // A higher peak is still taken at once in such a block.
    deliver(peakBlock(1.f, 0.f));
    EXPECT_EQ(value(kInputLId), 1.);
}

TEST_F(MeterReceptionTest, PeaksAndTimesThatAreNoNumbers)
{
    deliver(peakBlock(1.f));
    deliver(peakBlock(kNaN, 0.1f)); // the meters fall
    EXPECT_NEAR(value(kInputLId), 0.95, 1e-6);
    deliver(peakBlock(0.5f, kNaN)); // the meter itself is lost
    EXPECT_EQ(value(kInputLId), 0.);
    // An infinite peak shows as the top of the scale.
    deliver(peakBlock(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(value(kInputLId), 1.);
}

TEST_F(MeterReceptionTest, MaskGivesOneEditPerSetBitInIdOrder)
{
    // A block with a zero mask reports nothing to the host.
    deliver(quietBlock(0.1f));
    EXPECT_TRUE(edits().empty());

    MeterBlock block = quietBlock(0.1f);
    // Each set bit names the id whose value in the block is mirrored. Here the bits are 0, 9 and
    // 48.
    block.changedMask = (uint64_t{1} << 48) | (uint64_t{1} << 9) | 1u;
    block.values[0] = 1.f;
    block.values[9] = 0.5f;
    block.values[48] = 1.f;
    deliver(block);
    // The edits arrive in ascending id order, each with the block's value for that id.
    const std::vector<std::pair<ParamID, ParamValue>> expected = {{0, 1.}, {9, 0.5}, {48, 1.}};
    EXPECT_EQ(performedEdits(), expected);
    EXPECT_EQ(value(kABId), 1.);
    EXPECT_EQ(value(kDelayTimeId), 0.5);
    EXPECT_EQ(value(kTapActiveEditLastId), 1.);
}

// A value the processor changes while the user drags it: its edit goes
// into the gesture that is open and opens none of its own.
TEST_F(MeterReceptionTest, AMirroredEditGoesIntoTheGestureThatIsOpen)
{
    using Kind = RecordingComponentHandler::Kind;
    // The user's gesture on the delay time is open when the block arrives.
    controller->beginEdit(kDelayTimeId);
    MeterBlock block = quietBlock(0.1f);
    block.changedMask = uint64_t{1} << kDelayTimeId;
    block.values[kDelayTimeId] = 0.25f;
    deliver(block);
    controller->endEdit(kDelayTimeId);
    // Only one begin and one end are recorded, because the mirrored edit joined the user's
    // gesture.
    ASSERT_EQ(edits().size(), 3u);
    EXPECT_EQ(edits()[0].kind, Kind::kBegin);
    EXPECT_EQ(edits()[1].kind, Kind::kPerform);
    EXPECT_EQ(edits()[1].value, 0.25);
    EXPECT_EQ(edits()[2].kind, Kind::kEnd);
}

TEST_F(MeterReceptionTest, TwoBlocksOfABatchReportBothValues)
{
    MeterBlock first = quietBlock();
    first.changedMask = uint64_t{1} << kDelayTimeId;
    first.values[kDelayTimeId] = 0.25f;
    MeterBlock second = first;
    second.values[kDelayTimeId] = 0.75f;
    // Both blocks of the batch are mirrored in order, and the later value is the one that stays.
    deliver({exchangeBlock(first), exchangeBlock(second)});
    const std::vector<std::pair<ParamID, ParamValue>> expected = {{kDelayTimeId, 0.25},
                                                                  {kDelayTimeId, 0.75}};
    EXPECT_EQ(performedEdits(), expected);
    EXPECT_EQ(value(kDelayTimeId), 0.75);
}

TEST_F(MeterReceptionTest, MirrorNeverPassesOnWhatNoParameterCanHold)
{
    MeterBlock block = quietBlock();
    block.changedMask =
        (uint64_t{1} << 3) | (uint64_t{1} << kDryWetId) | (uint64_t{1} << kOutputGainId);
    block.values[3] = 0.5f; // id 3 names no parameter
    block.values[kDryWetId] = kNaN;
    block.values[kOutputGainId] = 1.5f;
    deliver(block);
    // Bit 3 gives no edit. NaN is passed on as 0, and 1.5 is clamped to 1.
    const std::vector<std::pair<ParamID, ParamValue>> expected = {{kDryWetId, 0.},
                                                                  {kOutputGainId, 1.}};
    EXPECT_EQ(performedEdits(), expected);
    EXPECT_EQ(value(kDryWetId), 0.);
}

TEST_F(MeterReceptionTest, MirrorWithoutAComponentHandler)
{
    // Without a handler the value is still taken, but nothing is reported.
    controller->setComponentHandler(nullptr);
    MeterBlock block = quietBlock();
    block.changedMask = uint64_t{1} << kBypassId;
    block.values[kBypassId] = 1.f;
    deliver(block);
    EXPECT_EQ(value(kBypassId), 1.);
    EXPECT_TRUE(edits().empty());
}

TEST_F(MeterReceptionTest, NumeratorMenusFollowWithoutAnEdit)
{
    MeterBlock block = quietBlock();
    block.values[kPredelayNumeratorId] = table.toNormalized(kPredelayNumeratorId, 3.f);
    block.values[kDelayNumeratorId] = table.toNormalized(kDelayNumeratorId, 16.f);
    // A numerator's value moves its menu parameter without any edit reaching the host.
    deliver(block);
    EXPECT_EQ(text(kPredelayNumeratorMenuId, value(kPredelayNumeratorMenuId)), "2");
    // Predelay numerator 3 shows as the menu entry "2". Delay numerator 16 puts its menu at the
    // top, 1.
    EXPECT_EQ(value(kDelayNumeratorMenuId), 1.);

    block.values[kPredelayNumeratorId] = table.toNormalized(kPredelayNumeratorId, 5.f);
    deliver(block);
    // Predelay numerator 5 puts its menu at 5/17.
    EXPECT_FLOAT_EQ(static_cast<float>(value(kPredelayNumeratorMenuId)), 5.f / 17.f);
    EXPECT_TRUE(edits().empty());

    // a menu that already shows its numerator's entry is left alone
    const ParamValue withinEntry5 = 5.5 / 17.;
    controller->setParamNormalized(kPredelayNumeratorMenuId, withinEntry5);
    deliver(block);
    // 5.5/17 lies inside the same seventeenth as 5/17, so the menu is not snapped to the start of
    // that entry.
    EXPECT_EQ(value(kPredelayNumeratorMenuId), withinEntry5);
}

TEST_F(MeterReceptionTest, EasyViewPositionsSpreadToTheLastPlace)
{
    MeterBlock block = quietBlock();
    block.values[kNumberOfTapsId] = table.toNormalized(kNumberOfTapsId, 3.f);
    block.values[kNumberOfSkipsId] = table.toNormalized(kNumberOfSkipsId, 1.f);
    block.tapSpacingSamples = 1000;
    block.predelaySamples = 500;
    deliver(block);
    // With 3 taps and 1 skip there are four places, spread over 500 plus 3 times 1000, which is
    // 3500 samples. The places lie at 500, 1500, 2500 and 3500 samples, giving 1/7, 3/7, 5/7 and
    // 1.
    const double expected[] = {0.142857, 0.428571, 0.714286, 1.};
    for (int k = 0; k < 16; ++k)
    {
        // Places from the fourth on repeat the last position, 1.
        const double position = expected[k < 3 ? k : 3];
        EXPECT_NEAR(value(kTapEzFirstId + k), position, 1e-6) << "place " << k;
        EXPECT_NEAR(value(kSkipsEzFirstId + k), position, 1e-6) << "place " << k;
    }
}

TEST_F(MeterReceptionTest, EasyViewWithAZeroDenominator)
{
    MeterBlock block = quietBlock();
    block.values[kNumberOfTapsId] = 0.f;
    block.values[kNumberOfSkipsId] = 0.f;
    block.tapSpacingSamples = 800;
    block.predelaySamples = 800;
    deliver(block);
    for (int k = 0; k < 16; ++k)
    {
        // With normalized 0 for taps and skips, every place is at 1 and no skip is active.
        EXPECT_EQ(value(kTapEzFirstId + k), 1.) << "place " << k;
        EXPECT_EQ(value(kSkipsEzFirstId + k), 1.) << "place " << k;
        EXPECT_EQ(value(kSkipActiveEzFirstId + k), 0.) << "place " << k;
    }

    // With spacing and predelay both at 0, the first place shows 0.
    block.tapSpacingSamples = 0;
    block.predelaySamples = 0;
    deliver(block);
    EXPECT_EQ(value(kTapEzFirstId), 0.);
}

TEST_F(MeterReceptionTest, EasyViewSkipsAndLevels)
{
    MeterBlock block = quietBlock();
    block.values[kNumberOfTapsId] = table.toNormalized(kNumberOfTapsId, 3.f);
    block.values[kNumberOfSkipsId] = table.toNormalized(kNumberOfSkipsId, 2.f);
    const float active[] = {1.f, 0.f, 0.5f, 1.f, 1.f, 0.f};
    for (int k = 0; k < 16; ++k)
    {
        // The first six taps are on, off, half, on, on and off, and the tap at place k has level
        // 0.05 times k plus 1.
        block.values[kTapActiveEditFirstId + k] = k < 6 ? active[k] : 0.f;
        block.values[kTapLevelEditFirstId + k] = 0.05f * static_cast<float>(k + 1);
    }
    deliver(block);

    // five places: taps 1 and 2 are skips there (0.5 counts as off), tap 5
    // lies beyond the pattern
    const double skip[] = {0., 1., 1., 0., 0., 0.};
    // for the level display 0.5 counts as on
    const bool on[] = {true, false, true, true, true, false};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(value(kSkipActiveEzFirstId + k), skip[k]) << "tap " << k;
        // A tap shows its level only when it counts as on, and 0 otherwise.
        const double level = on[k] ? 0.05f * static_cast<float>(k + 1) : 0.f;
        EXPECT_EQ(value(kTapLevelEzFirstId + k), level) << "tap " << k;
    }
}

TEST_F(MeterReceptionTest, MaxDelayReadOuts)
{
    MeterBlock block = quietBlock();
    block.maxDelayMs = 2500.f;
    block.maxDelayBars = 1.25f;
    deliver(block);
    // The maximum delay readouts show the block's milliseconds and bars in their units.
    EXPECT_EQ(text(kMaxDelayTimeId, value(kMaxDelayTimeId)), "2500 ms");
    EXPECT_EQ(text(kMaxDelayBarsId, value(kMaxDelayBarsId)), "1.25 bars");
}

TEST_F(MeterReceptionTest, SkipsInvalidEmptyAndShortBlocks)
{
    MeterBlock loud = peakBlock(1.f);
    loud.changedMask = 1u;
    loud.values[0] = 1.f;
    loud.maxDelayMs = 2500.f;
    DataExchangeBlock invalid = exchangeBlock(loud);
    invalid.blockID = InvalidDataExchangeBlockID;
    DataExchangeBlock empty = {nullptr, static_cast<uint32>(sizeof(MeterBlock)), 0};
    DataExchangeBlock shortBlock = exchangeBlock(loud);
    shortBlock.size = sizeof(MeterBlock) - 1;

    // The three blocks must all be skipped: one has an invalid id, one has a null data pointer,
    // and one is a byte too short.
    deliver({invalid, empty, shortBlock});
    EXPECT_EQ(value(kInputLId), 1.); // as registered, not 1e-15 advanced
    deliver(quietBlock());
    EXPECT_NEAR(value(kInputLId), 1e-15, 1e-12); // the first block that counts
    // None of the skipped block's mask, values or maximum delay was taken.
    EXPECT_EQ(value(kABId), 0.);
    EXPECT_EQ(value(kMaxDelayTimeId), 0.);
    EXPECT_TRUE(edits().empty());

    // A null block array with a nonzero count is ignored.
    FUnknownPtr<IDataExchangeReceiver>(editController)
        ->onDataExchangeBlocksReceived(0, 3, nullptr, false);
    EXPECT_NEAR(value(kInputLId), 1e-15, 1e-12);
}

TEST_F(MeterReceptionTest, NewestValidBlockDrivesTheDisplays)
{
    MeterBlock older = quietBlock();
    older.maxDelayMs = 1000.f;
    MeterBlock newer = quietBlock();
    newer.maxDelayMs = 2000.f;
    newer.values[kDelayNumeratorId] = table.toNormalized(kDelayNumeratorId, 4.f);
    MeterBlock discarded = quietBlock();
    discarded.maxDelayMs = 3000.f;
    DataExchangeBlock invalid = exchangeBlock(discarded);
    invalid.blockID = InvalidDataExchangeBlockID;

    // The invalid block comes last and is ignored, so the newer valid block before it drives the
    // displays.
    deliver({exchangeBlock(older), exchangeBlock(newer), invalid});
    EXPECT_EQ(text(kMaxDelayTimeId, value(kMaxDelayTimeId)), "2000 ms");
    EXPECT_EQ(text(kDelayNumeratorMenuId, value(kDelayNumeratorMenuId)), "4");
}

TEST_F(MeterReceptionTest, BlocksArriveAsFallbackMessages)
{
    auto message = [](const char* id)
    {
        // The SDK's fallback messages name the queue through UserContextID, which is 0 here.
        IPtr<IMessage> m = owned(new HostMessage);
        m->setMessageID(id);
        m->getAttributes()->setInt("UserContextID", 0);
        return m;
    };

    auto opened = message("DataExchangeQueueOpened");
    // Opening the queue announces the size of its blocks.
    opened->getAttributes()->setInt("BlockSize", sizeof(MeterBlock));
    EXPECT_EQ(controller->notify(opened), kResultOk);

    MeterBlock block = peakBlock(0.1f);
    block.changedMask = uint64_t{1} << kEditTapsId;
    block.values[kEditTapsId] = 1.f;
    auto data = message("DataExchange");
    data->getAttributes()->setBinary("Data", &block, sizeof(block));
    // A DataExchange message carries one block in its "Data" attribute. The block is handled as a
    // direct delivery would be, with its meters and its mirrored edit.
    EXPECT_EQ(controller->notify(data), kResultOk);
    EXPECT_NEAR(value(kOutputRId), 2. / 3., 1e-5);
    EXPECT_EQ(value(kEditTapsId), 1.);
    const std::vector<std::pair<ParamID, ParamValue>> editTaps = {{kEditTapsId, 1.}};
    EXPECT_EQ(performedEdits(), editTaps);

    auto closed = message("DataExchangeQueueClosed");
    // Closing the queue is accepted.
    EXPECT_EQ(controller->notify(closed), kResultOk);
    EXPECT_NEAR(value(kOutputRId), 2. / 3., 1e-5); // meters keep their values

    // a short payload is no meter block
    auto shortData = message("DataExchange");
    // A payload of 100 bytes is ignored while notify still answers kResultOk.
    shortData->getAttributes()->setBinary("Data", &block, 100);
    EXPECT_EQ(controller->notify(shortData), kResultOk);
    EXPECT_NEAR(value(kOutputRId), 2. / 3., 1e-5);
}

} // namespace
} // namespace test
} // namespace MyCompanyName

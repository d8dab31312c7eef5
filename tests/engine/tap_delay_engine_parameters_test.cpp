/*
 * Checks how parameter values reach the tap delay engine and what each one starts: timing ids
 * begin a new tap set, pattern ids also redraw the pattern and raise tapsChanged, mix ids do
 * neither, and other ids reach no setter. The ParameterEngine fixture stores the table's
 * normalized defaults for ids 0 to kSetLastId. It converts them to plain values, applies them in
 * ascending id order, then resets the engine and clears the flag, so each test sees only what its
 * own calls change. Inner values such as seeds and set indices are read through
 * PerFrameReference::inner, and one test renders an impulse to hear the stored pattern.
 */
#include "tap_delay_engine.h"

#include "engine_test_helpers.h"
#include "param_ids.h"
#include "param_table.h"
#include "per_frame_reference.h"
#include "tap_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

namespace Morlune2
{
namespace
{

// Loops over ids 0 up to kSetLastId use this bound; higher ids are never applied by the fixture,
// so the routing cases can check that they change nothing.
constexpr int32_t kNumAppliedIds = kSetLastId + 1; // ids 0-48

// The pattern state a parameter change may touch besides the tap sets.
struct PatternState
{
    int32_t numTaps, numSkips, timingSeed, levelSeed;
    float tapRangeDb;

    // Each seed comes from its own inner() call, so two copies of the inner state are taken; only
    // the five values are kept.
    explicit PatternState(const TapDelayEngine& e)
        : numTaps(e.numTaps), numSkips(e.numSkips),
          timingSeed(PerFrameReference::inner(e).timingSeed),
          levelSeed(PerFrameReference::inner(e).levelSeed), tapRangeDb(e.tapRangeDb)
    {
    }
    // tapRangeDb is compared exactly, which fits because the state is only compared where the
    // value must not have moved.
    bool operator==(const PatternState& o) const
    {
        return numTaps == o.numTaps && numSkips == o.numSkips && timingSeed == o.timingSeed &&
               levelSeed == o.levelSeed && tapRangeDb == o.tapRangeDb;
    }
};

// An engine driven as the processor drives it: normalized values of ids 0-48
// converted through the table and applied in ascending id order, then a
// reset, and the flag cleared as the write-back clears it.
class ParameterEngine : public ::testing::Test
{
protected:
    // The rate is set before any value is applied, so spacings in samples come from 44100 Hz: the
    // default 150 ms gives 0.15 * 44100 = 6615.
    ParameterEngine()
    {
        for (int32_t id = 0; id < kNumAppliedIds; ++id)
            stored[id] = table.defaultNormalized(id);
        engine.setSampleRate(44100.0f);
        engine.setInputChannels(1);
        engine.setOutputChannels(1);
        applyAll(stored);
        settle();
    }

    // plainOf reads the normalized value for each id from `values` and converts it through the
    // table, so passing a changed copy applies a whole other set in one pass.
    void applyAll(const float* values)
    {
        for (int32_t id = 0; id < kNumAppliedIds; ++id)
            engine.applyParameter(static_cast<uint32_t>(id), table.plainOf(id, values));
    }

    // The reset comes first and the flag is cleared after it, so a set change or flag seen later
    // comes from the test's own calls.
    void settle()
    {
        engine.reset();
        engine.tapsChanged = false;
    }

    // The edited set differs from the playing set only once a change has begun; equal indices mean
    // nothing new is queued.
    bool tapSetChangeBegun() const
    {
        const InnerState state = PerFrameReference::inner(engine);
        return state.editIndex != state.playingIndex;
    }

    ParamTable table;
    // Normalized values indexed by parameter id; tests copy and edit them to build other sets.
    float stored[kNumAppliedIds] = {};
    TapDelayEngine engine;
};

} // namespace

// A fresh engine gets no fixture reset and no flag clearing, so it shows what the very first
// application of the stored values does.
TEST_F(ParameterEngine, FirstApplicationDrawsTheStoredPattern)
{
    TapDelayEngine fresh;
    fresh.setSampleRate(44100.0f);
    for (int32_t id = 0; id < kNumAppliedIds; ++id)
        fresh.applyParameter(static_cast<uint32_t>(id), table.plainOf(id, stored));
    // The first application counts as a pattern change, since the fresh engine held no pattern
    // before.
    EXPECT_TRUE(fresh.tapsChanged);
    EXPECT_EQ(activePositions(fresh.editedTapSet()), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(fresh.numTaps, 4);
    EXPECT_EQ(fresh.numSkips, 1);
    // Levels go from dB to linear as 10^(dB * 0.05); for example, -20 dB gives 0.1.
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_EQ(fresh.editedTapSet().gain[k],
                  std::pow(10.0f, table.plainOf(kTapLevelEditFirstId + k, stored) * 0.05f))
            << "position " << k;
    // Sync mode at 100 beats per minute, one plain sixteenth: 150 ms, and
    // the auto predelay follows it.
    EXPECT_EQ(fresh.editedTapSet().spacingSamples, 6615);
    EXPECT_EQ(fresh.editedTapSet().predelaySamples, 6615);
}

// Applying the identical set again must begin no set, raise no flag and leave the seeds and counts
// alone.
TEST_F(ParameterEngine, ReapplyingTheSameSetDoesNothing)
{
    const TapSet before = engine.editedTapSet();
    const PatternState pattern(engine);
    applyAll(stored);
    EXPECT_FALSE(tapSetChangeBegun());
    EXPECT_FALSE(engine.tapsChanged);
    EXPECT_TRUE(sameTapSet(engine.editedTapSet(), before));
    EXPECT_TRUE(PatternState(engine) == pattern);
}

// tapSetChange is the expected result of tapSetChangeBegun, and flag is the expected tapsChanged
// after the single call.
struct RoutingCase
{
    uint32_t id;
    float plain;
    bool tapSetChange;
    bool flag;
};

// Lets gtest print a failing case by its id and plain value rather than as raw bytes.
void PrintTo(const RoutingCase& c, std::ostream* os)
{
    *os << "id " << c.id << " plain " << c.plain;
}

class Routing : public ParameterEngine, public ::testing::WithParamInterface<RoutingCase>
{
};

// Where no flag is expected the pattern state must stay as it was, and where no set change is
// expected the edited set must stay as it was; each case checks both.
TEST_P(Routing, ChangeBeginsATapSetAndRaisesTheFlagAsRouted)
{
    const RoutingCase& c = GetParam();
    const TapSet before = engine.editedTapSet();
    const PatternState pattern(engine);
    engine.applyParameter(c.id, c.plain);
    EXPECT_EQ(tapSetChangeBegun(), c.tapSetChange);
    EXPECT_EQ(engine.tapsChanged, c.flag);
    if (!c.flag)
    {
        EXPECT_TRUE(PatternState(engine) == pattern);
    }
    if (!c.tapSetChange)
    {
        EXPECT_TRUE(sameTapSet(engine.editedTapSet(), before));
    }
}

// The settled engine holds the defaults: sync on for both, numerators 1 and
// 0 ("auto"), denominators 1, 100 ms free times, 4 taps, 1 skip, -12 dB,
// taps on 0, 1, 3, 4, seeds 732 and 560.
INSTANTIATE_TEST_SUITE_P(
    TapDelayEngineParameters, Routing,
    ::testing::Values(
        // Unchanged values.
        RoutingCase{kPredelaySyncId, 1.0f, false, false},
        RoutingCase{kPredelayTimeId, 100.0f, false, false},
        RoutingCase{kPredelayNumeratorId, 0.0f, false, false},
        RoutingCase{kPredelayDenominatorId, 1.0f, false, false},
        RoutingCase{kDelaySyncId, 1.0f, false, false},
        RoutingCase{kDelayTimeId, 100.0f, false, false},
        RoutingCase{kDelayNumeratorId, 1.0f, false, false},
        RoutingCase{kDelayDenominatorId, 1.0f, false, false},
        RoutingCase{kTapRangeId, -12.0f, false, false},
        RoutingCase{kNumberOfTapsId, 4.7f, false, false},
        RoutingCase{kNumberOfSkipsId, 1.0f, false, false},
        RoutingCase{kTapActiveEditFirstId + 0, 1.0f, false, false},
        RoutingCase{kTapActiveEditFirstId + 2, 0.0f, false, false},
        RoutingCase{kRearrangeTapTimingsId, 732.0f, false, false},
        RoutingCase{kRearrangeTapLevelsId, 559.5f, false, false},
        RoutingCase{kRearrangeTapsId, 560.0f, false, false},
        // Switches read as on from 0.5.
        RoutingCase{kDelaySyncId, 0.5f, false, false},
        RoutingCase{kDelaySyncId, 0.49f, true, false},
        RoutingCase{kTapActiveEditFirstId + 9, 0.49f, false, false},
        RoutingCase{kTapActiveEditFirstId + 9, 0.5f, true, true},
        // Timing: a new tap set, no pattern change. Delay Time moves no
        // spacing in sync mode and still begins a change.
        RoutingCase{kPredelaySyncId, 0.0f, true, false},
        RoutingCase{kPredelayTimeId, 50.0f, true, false},
        RoutingCase{kPredelayNumeratorId, 3.0f, true, false},
        RoutingCase{kPredelayDenominatorId, 4.0f, true, false},
        RoutingCase{kDelaySyncId, 0.0f, true, false},
        RoutingCase{kDelayTimeId, 250.0f, true, false},
        RoutingCase{kDelayNumeratorId, 5.0f, true, false},
        RoutingCase{kDelayDenominatorId, 0.0f, true, false},
        // Mix: neither.
        RoutingCase{kBypassId, 1.0f, false, false}, RoutingCase{kDryWetId, 1.0f, false, false},
        RoutingCase{kOutputGainId, -6.0f, false, false},
        // Pattern: both.
        RoutingCase{kTapRangeId, -24.0f, true, true},
        RoutingCase{kNumberOfTapsId, 5.0f, true, true},
        RoutingCase{kNumberOfSkipsId, 3.0f, true, true},
        RoutingCase{kTapLevelEditFirstId + 3, -20.0f, true, true},
        RoutingCase{kTapLevelEditLastId, -1.0f, true, true},
        RoutingCase{kTapActiveEditFirstId + 1, 0.0f, true, true},
        RoutingCase{kTapActiveEditLastId, 1.0f, true, true},
        RoutingCase{kRearrangeTapTimingsId, 0.0f, true, true},
        RoutingCase{kRearrangeTapLevelsId, 0.0f, true, true},
        RoutingCase{kRearrangeTapsId, 732.0f, true, true},
        // The processor's own ids and the empty ones reach no setter.
        RoutingCase{kABId, 1.0f, false, false}, RoutingCase{kEditTapsId, 1.0f, false, false},
        RoutingCase{3, 1.0f, false, false}, RoutingCase{49, 1.0f, false, false},
        RoutingCase{kMaxDelayTimeId, 500.0f, false, false},
        RoutingCase{kMaxDelayBarsId, 2.0f, false, false}, RoutingCase{52, 1.0f, false, false},
        RoutingCase{kPredelayNumeratorMenuId, 3.0f, false, false},
        RoutingCase{kDelayNumeratorMenuId, 3.0f, false, false}, RoutingCase{55, 1.0f, false, false},
        RoutingCase{kUndoId, 1.0f, false, false}, RoutingCase{kRedoId, 1.0f, false, false},
        RoutingCase{kPasteId, 1.0f, false, false}, RoutingCase{kInputLId, 1.0f, false, false},
        RoutingCase{kTapEzFirstId, 1.0f, false, false}));

// Worked values at 44100 Hz: 200 ms gives 8820 samples, 10 ms gives 441, 480 ms gives 21168 and
// 450 ms gives 19845.
TEST_F(ParameterEngine, ValuesReachTheirSetters)
{
    engine.applyParameter(kDelaySyncId, 0.0f);
    engine.applyParameter(kDelayTimeId, 200.0f);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 8820);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 8820); // synced "auto" follows the spacing
    engine.applyParameter(kPredelaySyncId, 0.0f);
    engine.applyParameter(kPredelayTimeId, 10.0f);
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 441);
    engine.applyParameter(kDelaySyncId, 1.0f);
    engine.applyParameter(kDelayNumeratorId, 4.0f);
    engine.applyParameter(kDelayDenominatorId, 2.0f);       // 0.2 beats
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 21168); // 480 ms at 100 beats per minute
    engine.applyParameter(kPredelaySyncId, 1.0f);
    engine.applyParameter(kPredelayNumeratorId, 3.0f);       // value 2
    engine.applyParameter(kPredelayDenominatorId, 0.0f);     // 0.375 beats
    EXPECT_EQ(engine.editedTapSet().predelaySamples, 19845); // 450 ms

    engine.applyParameter(kBypassId, 1.0f);
    EXPECT_TRUE(PerFrameReference::inner(engine).bypass);
    engine.applyParameter(kDryWetId, 0.0f);
    EXPECT_EQ(PerFrameReference::inner(engine).wetTarget, 0.0f);
    EXPECT_EQ(PerFrameReference::inner(engine).dryTarget, 1.0f);
    engine.applyParameter(kOutputGainId, -20.0f);
    // -20 dB is 10^(-20 * 0.05) = 0.1, compared with a tolerance because pow rounds.
    EXPECT_FLOAT_EQ(PerFrameReference::inner(engine).outputGainTarget, 0.1f);

    engine.applyParameter(kTapLevelEditFirstId + 6, -30.0f);
    EXPECT_EQ(engine.editedTapSet().gain[6], std::pow(10.0f, -30.0f * 0.05f));
    engine.applyParameter(kTapActiveEditFirstId + 6, 1.0f);
    EXPECT_EQ(engine.editedTapSet().active[6], 1);
    // The expectation ties tapRangeDb to the -30 dB level of the tap just made active.
    EXPECT_NEAR(engine.tapRangeDb, -30.0f, 1e-4f);

    auto seeds = [&]
    {
        const InnerState state = PerFrameReference::inner(engine);
        return std::vector<int32_t>{state.timingSeed, state.levelSeed};
    };
    engine.applyParameter(kRearrangeTapTimingsId, 41.0f);
    EXPECT_EQ(seeds()[0], 41);
    engine.applyParameter(kRearrangeTapLevelsId, 42.0f);
    EXPECT_EQ(seeds()[1], 42);
    // Rearranging taps sets both seeds to the one value, as the final check of {43, 43} shows.
    engine.applyParameter(kRearrangeTapsId, 43.0f);
    EXPECT_EQ(seeds(), (std::vector<int32_t>{43, 43}));
}

// The expected set is drawn from the edited set as it was before the call, using the current seeds
// and the new count of 5 with 1 skip. The engine must produce the same draw.
TEST_F(ParameterEngine, NewCountDrawsWithTheCurrentSeeds)
{
    // The draw with the initial seeds, 732 for the positions and 560 for the levels.
    TapSet expected = engine.editedTapSet();
    shuffleSkipPattern(expected.active, 732, 5, 1);
    shuffleTapLevels(expected.gain, expected.active, 560, 5, engine.tapRangeDb);
    engine.applyParameter(kNumberOfTapsId, 5.0f);
    EXPECT_EQ(engine.numTaps, 5);
    EXPECT_TRUE(sameTapSet(engine.editedTapSet(), expected));
    EXPECT_EQ(activePositions(engine.editedTapSet()).size(), 5u);
}

// Set B differs from the stored set only in tap 1's level, which is converted to normalized
// through the table so that applyAll turns it back into -20 dB.
TEST_F(ParameterEngine, SetsDifferingInOneLevelGiveOneCrossfadeAndOneFlag)
{
    float setB[kNumAppliedIds];
    std::memcpy(setB, stored, sizeof(setB));
    setB[kTapLevelEditFirstId + 1] = table.toNormalized(kTapLevelEditFirstId + 1, -20.0f);

    const TapSet playing = engine.editedTapSet();
    applyAll(setB);
    // One new set, fading in, nothing pending behind it.
    const InnerState state = PerFrameReference::inner(engine);
    // A new set is fading in; the edit index equal to the next index means no further set waits
    // behind it.
    EXPECT_NE(state.nextIndex, state.playingIndex);
    EXPECT_EQ(state.editIndex, state.nextIndex);
    EXPECT_TRUE(sameTapSet(state.playingSet, playing));
    EXPECT_TRUE(engine.tapsChanged);
    EXPECT_EQ(engine.numTaps, 4);
    EXPECT_EQ(engine.numSkips, 1);

    TapSet expected = playing;
    expected.gain[1] = std::pow(10.0f, table.plainOf(kTapLevelEditFirstId + 1, setB) * 0.05f);
    EXPECT_TRUE(sameTapSet(engine.editedTapSet(), expected));
}

// Whatever pattern the engine holds, a stored set comes back exactly.
struct DetourCase
{
    // Plain values, applied directly without the table, that move the pattern away from the stored
    // one.
    float taps;
    float skips;
    float timingSeed;
    float levelSeed;
    float rangeDb;
};

class StoredSetComesBack : public ParameterEngine, public ::testing::WithParamInterface<DetourCase>
{
};

// The detour is settled first, so reapplying the stored set must itself raise the flag and bring
// back positions, levels, counts and range exactly.
TEST_P(StoredSetComesBack, WithItsPositionsLevelsAndCounts)
{
    const DetourCase& c = GetParam();
    engine.applyParameter(kNumberOfTapsId, c.taps);
    engine.applyParameter(kNumberOfSkipsId, c.skips);
    engine.applyParameter(kRearrangeTapTimingsId, c.timingSeed);
    engine.applyParameter(kRearrangeTapLevelsId, c.levelSeed);
    engine.applyParameter(kTapRangeId, c.rangeDb);
    settle();

    applyAll(stored);
    EXPECT_EQ(activePositions(engine.editedTapSet()), (std::vector<int>{0, 1, 3, 4}));
    for (int k = 0; k < kNumTapPositions; ++k)
        EXPECT_EQ(engine.editedTapSet().gain[k],
                  std::pow(10.0f, table.plainOf(kTapLevelEditFirstId + k, stored) * 0.05f))
            << "position " << k;
    EXPECT_EQ(engine.numTaps, 4);
    EXPECT_EQ(engine.numSkips, 1);
    EXPECT_NEAR(engine.tapRangeDb, -12.0f, 1e-4f);
    EXPECT_TRUE(engine.tapsChanged);
    const InnerState state = PerFrameReference::inner(engine);
    EXPECT_EQ(state.editIndex, state.nextIndex);
}

INSTANTIATE_TEST_SUITE_P(
    TapDelayEngineParameters, StoredSetComesBack,
    ::testing::Values(DetourCase{4, 1, 0, 0, -12}, // same counts, other positions
                      DetourCase{7, 3, 5, 9, -30}, DetourCase{16, 0, 732, 560, -1},
                      DetourCase{0, 0, 1, 2, -60}, DetourCase{2, 9, 999, 998, -12},
                      DetourCase{12, 16, 17, 18, -6}));

// The frame count of 5 * 6615 + 1 is just long enough to include the last tap, which lands on
// index 33075.
TEST_F(ParameterEngine, StoredPatternSoundsAtItsTapDelays)
{
    // 150 ms spacing and auto predelay: tap k at (k + 1) * 6615 samples.
    const int32_t frames = 5 * 6615 + 1;
    Buffers input(1, frames);
    Buffers output(1, frames);
    input.data[0][0] = 1.0f;
    engine.processBlock(nullptr, input.in(), output.out(), frames);

    const std::vector<float>& out = output.data[0];
    // The dry impulse passes at full level.
    EXPECT_EQ(out[0], 1.0f);
    // Each active tap's echo comes out with the opposite sign of its gain; position 2 is the skip.
    for (int k : {0, 1, 3, 4})
        EXPECT_FLOAT_EQ(out[static_cast<size_t>((k + 1) * 6615)], -engine.editedTapSet().gain[k])
            << "tap " << k;
    int32_t nonZero = 0;
    for (float sample : out)
        nonZero += sample != 0.0f ? 1 : 0;
    EXPECT_EQ(nonZero, 5); // the dry impulse and four echoes, none from the skip
}

} // namespace Morlune2

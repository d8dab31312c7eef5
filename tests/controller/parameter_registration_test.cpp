// The unit and the 130 parameters as the host enumerates them.

#include "controller_host.h"

#include "controller_param_table.h"
#include "param_ids.h"

#include <set>

namespace MyCompanyName
{
namespace test
{
using namespace Morlune2;

namespace
{

using RegistrationTest = ControllerTest;

// Copies each UTF-16 code unit into one char up to the first zero unit, keeping only its low byte,
// so comparisons with the expected literals hold for ASCII titles.
std::string narrow(const String128 wide)
{
    std::string text;
    for (int i = 0; wide[i]; ++i)
        text += static_cast<char>(wide[i]);
    return text;
}

// A failed lookup records a non-fatal failure tagged with the index but still returns the
// zero-initialised info. The caller's own checks then fail against zeros instead of stopping the
// test.
ParameterInfo infoAt(IEditController* controller, int32 index)
{
    ParameterInfo info{};
    EXPECT_EQ(controller->getParameterInfo(index, info), kResultOk) << "index " << index;
    return info;
}

// Host index and parameter id differ: index 3 carries id 8 and index 14 carries id 12, so
// registration order is checked apart from the ids. Indices 66 to 129 hold the four 16-member
// families in id order, with index 66 being id 1000 and index 66 + 63 = 129 being id 1315.
TEST_F(RegistrationTest, HostOrder)
{
    // Asserting the count first keeps the loop below from asking for indices the controller does
    // not have.
    ASSERT_EQ(controller->getParameterCount(), 130);
    const struct
    {
        int32 index;
        ParamID id;
        const char* title;
    } cases[] = {
        {0, 0, "AB"},
        {1, 1, "Bypass"},
        {3, 8, "Delay Sync"},
        {4, 4, "Predelay Sync"},
        {11, 16, "Number of Skips"},
        {14, 12, "Dry/Wet"},
        {16, 17, "Tap Level Edit 00"},
        {47, 48, "Tap Active Edit 15"},
        {48, 53, "Predelay Numerator Menu"},
        {50, 58, "Rearrange Taps"},
        {56, 50, "Max Delay Time"},
        {60, 66, "~Input (Slow L)"},
        {62, 64, "~Output (L)"},
        {66, 1000, "~Tap_Ez_00"},
        {97, 1115, "~Skips_Ez_15"},
        {129, 1315, "~Skip_Active_Ez_15"},
    };
    for (const auto& c : cases)
    {
        const ParameterInfo info = infoAt(controller, c.index);
        EXPECT_EQ(info.id, c.id) << "index " << c.index;
        EXPECT_EQ(narrow(info.title), c.title) << "index " << c.index;
    }
}

TEST_F(RegistrationTest, EveryIdOnceAndAllInTheRootUnit)
{
    std::set<ParamID> expected;
    // The range 0 to kMeterLastId, less the four skipped ids, plus the 64 family ids, must equal
    // the 130 registered ids, so this range contributes 66.
    for (ParamID id = 0; id <= static_cast<ParamID>(kMeterLastId); ++id)
        if (id != 3 && id != 49 && id != 52 && id != 55)
            expected.insert(id);
    for (ParamID first : {1000u, 1100u, 1200u, 1300u})
        for (ParamID k = 0; k < 16; ++k)
            expected.insert(first + k);

    std::set<ParamID> registered;
    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        const ParameterInfo info = infoAt(controller, index);
        // insert reports false when the id is already in the set, which marks a duplicate
        // registration.
        EXPECT_TRUE(registered.insert(info.id).second) << "id " << info.id << " twice";
        EXPECT_EQ(info.unitId, kRootUnitId) << "id " << info.id;
        // Both units and shortTitle must be empty strings, checked through their first character
        // being zero.
        EXPECT_EQ(info.units[0], 0) << "id " << info.id;
        EXPECT_EQ(info.shortTitle[0], 0) << "id " << info.id;
    }
    // Set equality fails on a missing id as well as on an unexpected one.
    EXPECT_EQ(registered, expected);
}

// Every family of 16 is numbered with two digits, so k = 5 must give a title ending "05" and k =
// 12 one ending "12".
TEST_F(RegistrationTest, FamiliesAreNumberedFrom00To15)
{
    const struct
    {
        ParamID first;
        const char* prefix;
    } families[] = {
        {17, "Tap Level Edit "}, {33, "Tap Active Edit "}, {1000, "~Tap_Ez_"},
        {1100, "~Skips_Ez_"},    {1200, "~Tap_Level_Ez_"}, {1300, "~Skip_Active_Ez_"},
    };
    for (const auto& family : families)
    {
        for (int k = 0; k < 16; ++k)
        {
            ParameterInfo info{};
            // Looked up by id rather than by host index, so the titles are checked independently
            // of registration order.
            ASSERT_EQ(controller->getParameterInfoByTag(family.first + k, info), kResultOk);
            const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
            EXPECT_EQ(narrow(info.title), family.prefix + number);
        }
    }
}

TEST_F(RegistrationTest, OneUnitBesideTheRoot)
{
    // Unit information is queried through a separate interface on editController; the assertion
    // stops the test if that interface is absent.
    auto unitInfo = FUnknownPtr<IUnitInfo>(editController);
    ASSERT_TRUE(unitInfo);
    // Only one unit is reported, id 1 under the root. The registration test above requires every
    // parameter to sit in the root unit, so unit 1 holds no parameters.
    ASSERT_EQ(unitInfo->getUnitCount(), 1);
    UnitInfo info{};
    ASSERT_EQ(unitInfo->getUnitInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, 1);
    EXPECT_EQ(info.parentUnitId, kRootUnitId);
    EXPECT_EQ(info.programListId, kNoProgramListId);
    EXPECT_EQ(narrow(info.name), "Unit1");
}

// Flags are compared for equality, so any flag beyond the listed ones fails. Under VST 3 a
// stepCount of 0 means continuous, 1 a two-state switch and N a list of N + 1 entries. The
// predelay numerator menu therefore has 18 entries and each denominator has 5.
TEST_F(RegistrationTest, FlagsAndSteps)
{
    constexpr int32 automate = ParameterInfo::kCanAutomate;
    constexpr int32 hidden = ParameterInfo::kIsHidden;
    constexpr int32 readOnly = ParameterInfo::kIsReadOnly;
    const struct
    {
        ParamID id;
        int32 flags;
        int32 steps;
    } cases[] = {
        {kABId, 0, 1},
        {kBypassId, automate | ParameterInfo::kIsBypass, 1},
        {kEditTapsId, 0, 1},
        {kDelaySyncId, automate, 1},
        {kPredelayTimeId, automate, 0},
        {kPredelayDenominatorId, automate, 4},
        {kDelayDenominatorId, automate, 4},
        {kNumberOfTapsId, automate, 0},
        {kTapLevelEditFirstId + 5, automate, 0},
        {kTapActiveEditFirstId + 5, automate, 1},
        {kPredelayNumeratorMenuId, 0, 17},
        {kDelayNumeratorMenuId, 0, 16},
        {kRearrangeTapsId, hidden, 1},
        {kRearrangeTapTimingsId, hidden, 1},
        {kRearrangeTapLevelsId, hidden, 1},
        {kUndoId, hidden, 1},
        {kRedoId, hidden, 1},
        {kPasteId, hidden, 1},
        {kMaxDelayTimeId, readOnly | hidden, 0},
        {kMaxDelayBarsId, readOnly | hidden, 0},
        {kInputSlowRId, readOnly | hidden, 0},
        {kTapEzFirstId + 3, readOnly | hidden, 0},
        {kSkipActiveEzFirstId + 3, readOnly | hidden, 1},
    };
    for (const auto& c : cases)
    {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfoByTag(c.id, info), kResultOk);
        EXPECT_EQ(info.flags, c.flags) << "id " << c.id;
        EXPECT_EQ(info.stepCount, c.steps) << "id " << c.id;
    }

    int bypassCount = 0;
    // Scans every registered parameter so that exactly one of all 130 carries the bypass flag.
    for (int32 index = 0; index < controller->getParameterCount(); ++index)
        if (infoAt(controller, index).flags & ParameterInfo::kIsBypass)
            ++bypassCount;
    EXPECT_EQ(bypassCount, 1);
}

TEST_F(RegistrationTest, ListTexts)
{
    EXPECT_EQ(text(kPredelayDenominatorId, 1.), "16T");
    EXPECT_EQ(text(kDelayDenominatorId, 0.), "16D");
    EXPECT_EQ(text(kDelayDenominatorId, 0.25), "16");
    EXPECT_EQ(text(kPredelayNumeratorMenuId, 1.), "16");
    EXPECT_EQ(text(kPredelayNumeratorMenuId, 0.), "auto");
    EXPECT_EQ(text(kPredelayNumeratorMenuId, 1. / 17.), "0.5");
    EXPECT_EQ(text(kDelayNumeratorMenuId, 1.), "16");
    EXPECT_EQ(text(kDelayNumeratorMenuId, 0.), "0.5");
    EXPECT_EQ(text(kDelayNumeratorMenuId, 2. / 16.), "2");
    EXPECT_EQ(text(kTapActiveEditFirstId, 1.), "On");
    EXPECT_EQ(text(kTapLevelEditFirstId, 0.25), "0.2500");
}

TEST_F(RegistrationTest, StartingValues)
{
    // AB's default comes from the shared table rather than a literal, so this case follows
    // whatever the table declares.
    const ParamTable& table = controllerParamTable;
    const struct
    {
        ParamID id;
        ParamValue value;
    } cases[] = {
        {kABId, table.defaultNormalized(kABId)},
        {kPredelaySyncId, 1.},
        {kDelaySyncId, 1.},
        {kPredelayDenominatorId, 0.},
        {kDelayNumeratorMenuId, 0.},
        {kTapLevelEditFirstId, 0.},
        {kTapActiveEditFirstId, 0.},
        {kUndoId, 0.},
        {kInputLId, 1.},
        {kOutputSlowRId, 1.},
        {kTapEzFirstId, 0.},
        {kSkipActiveEzLastId, 0.},
    };
    for (const auto& c : cases)
    {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfoByTag(c.id, info), kResultOk);
        // The advertised default and the controller's current value after initialisation must both
        // equal the expected value, compared exactly.
        EXPECT_EQ(info.defaultNormalizedValue, c.value) << "id " << c.id;
        EXPECT_EQ(value(c.id), c.value) << "id " << c.id;
    }
}

TEST_F(RegistrationTest, SecondInitializeIsRefusedAndChangesNothing)
{
    // Moving a value before the second initialize shows afterwards that nothing was reset: the
    // count stays 130 and the value stays 0.75.
    controller->setParamNormalized(kDelayTimeId, 0.75);
    EXPECT_EQ(controller->initialize(hostContext), kResultFalse);
    EXPECT_EQ(controller->getParameterCount(), 130);
    EXPECT_EQ(value(kDelayTimeId), 0.75);
}

TEST_F(RegistrationTest, TerminateThenInitializeRegistersAnew)
{
    // terminate clears the registration to zero parameters. A fresh initialize must register all
    // 130 again and report one unit, not two, so units are not added a second time.
    ASSERT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 0);
    ASSERT_EQ(controller->initialize(hostContext), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 130);
    auto unitInfo = FUnknownPtr<IUnitInfo>(editController);
    EXPECT_EQ(unitInfo->getUnitCount(), 1);
}

} // namespace
} // namespace test
} // namespace MyCompanyName

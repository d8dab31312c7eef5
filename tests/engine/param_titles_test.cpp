/*
 * Checks paramTitle: fixed titles for single parameters, zero-padded two-digit indices for the tap
 * families, a leading "~" for the input, output and "Ez" families, and an empty string for every
 * unregistered id.
 */
#include "param_titles.h"

#include "param_ids.h"

#include <gtest/gtest.h>

namespace Morlune2
{

namespace
{

TEST(ParamTitles, SingleParametersAndFamilies)
{
    struct Case
    {
        int32_t id;
        const char* title;
    };
    const Case cases[] = {
        {kABId, "AB"},
        {kDryWetId, "Dry/Wet"},
        {kNumberOfSkipsId, "Number of Skips"},
        {kTapLevelEditFirstId, "Tap Level Edit 00"},
        {kTapLevelEditLastId, "Tap Level Edit 15"},
        {kTapActiveEditFirstId + 9, "Tap Active Edit 09"},
        {kMaxDelayBarsId, "Max Delay Bars"},
        {kDelayNumeratorMenuId, "Delay Numerator Menu"},
        {kPasteId, "Paste"},
        {kInputSlowLId, "~Input (Slow L)"},
        {kOutputSlowRId, "~Output (Slow R)"},
        {kTapEzFirstId, "~Tap_Ez_00"},
        {kSkipsEzLastId, "~Skips_Ez_15"},
        {kTapLevelEzFirstId + 10, "~Tap_Level_Ez_10"},
        {kSkipActiveEzLastId, "~Skip_Active_Ez_15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paramTitle(c.id), c.title) << "id " << c.id;
}

TEST(ParamTitles, OnlyTheRegisteredIdsHaveATitle)
{
    // Gaps inside the id ranges and ids far beyond or below them all give "".
    for (int32_t id : {3, 49, 52, 55, 70, 999, 1016, 1316, -1})
        EXPECT_EQ(paramTitle(id), "") << "id " << id;
    int32_t titled = 0;
    // Scanning from -1 to 100 past the last id counts exactly kNumParameters titled ids, so no id
    // outside the registered set carries a title.
    for (int32_t id = -1; id <= kSkipActiveEzLastId + 100; ++id)
        titled += paramTitle(id).empty() ? 0 : 1;
    EXPECT_EQ(titled, kNumParameters);
    EXPECT_EQ(kNumParameters, 130);
}

} // namespace

} // namespace Morlune2

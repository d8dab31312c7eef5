/*
 * Turns a parameter id into the title the host shows. The six numbered families are tried first:
 * an id within kNumTapPositions of a family's first id is formatted with its offset, two digits
 * wide. Any other id falls through to a switch over single ids, which gives an empty string for
 * ids it does not list. Because the families are checked first, an id inside a family's range
 * never reaches the switch.
 */
#include "param_titles.h"

#include "param_ids.h"

#include <cstdio>

namespace Morlune2
{

namespace
{

struct TitleFamily
{
    int32_t firstId;
    const char* format; // takes the tap or place number, 0-15
};

// Each family takes kNumTapPositions consecutive ids from its firstId, and paramTitle tests the
// families in the order listed here.
constexpr TitleFamily kFamilies[] = {
    {kTapLevelEditFirstId, "Tap Level Edit %02d"},
    {kTapActiveEditFirstId, "Tap Active Edit %02d"},
    {kTapEzFirstId, "~Tap_Ez_%02d"},
    {kSkipsEzFirstId, "~Skips_Ez_%02d"},
    {kTapLevelEzFirstId, "~Tap_Level_Ez_%02d"},
    {kSkipActiveEzFirstId, "~Skip_Active_Ez_%02d"},
};

const char* singleTitle(int32_t id)
{
    switch (id)
    {
    case kABId:
        return "AB";
    case kBypassId:
        return "Bypass";
    case kEditTapsId:
        return "Edit Taps";
    case kPredelaySyncId:
        return "Predelay Sync";
    case kPredelayTimeId:
        return "Predelay Time";
    case kPredelayNumeratorId:
        return "Predelay Numerator";
    case kPredelayDenominatorId:
        return "Predelay Denominator";
    case kDelaySyncId:
        return "Delay Sync";
    case kDelayTimeId:
        return "Delay Time";
    case kDelayNumeratorId:
        return "Delay Numerator";
    case kDelayDenominatorId:
        return "Delay Denominator";
    case kDryWetId:
        return "Dry/Wet";
    case kOutputGainId:
        return "Output Gain";
    case kTapRangeId:
        return "Tap Range";
    case kNumberOfTapsId:
        return "Number of Taps";
    case kNumberOfSkipsId:
        return "Number of Skips";
    case kMaxDelayTimeId:
        return "Max Delay Time";
    case kMaxDelayBarsId:
        return "Max Delay Bars";
    case kPredelayNumeratorMenuId:
        return "Predelay Numerator Menu";
    case kDelayNumeratorMenuId:
        return "Delay Numerator Menu";
    case kRearrangeTapTimingsId:
        return "Rearrange Tap Timings";
    case kRearrangeTapLevelsId:
        return "Rearrange Tap Levels";
    case kRearrangeTapsId:
        return "Rearrange Taps";
    case kUndoId:
        return "Undo";
    case kRedoId:
        return "Redo";
    case kPasteId:
        return "Paste";
    case kInputLId:
        return "~Input (L)";
    case kInputRId:
        return "~Input (R)";
    case kOutputLId:
        return "~Output (L)";
    case kOutputRId:
        return "~Output (R)";
    case kInputSlowLId:
        return "~Input (Slow L)";
    case kInputSlowRId:
        return "~Input (Slow R)";
    case kOutputSlowLId:
        return "~Output (Slow L)";
    case kOutputSlowRId:
        return "~Output (Slow R)";
    default:
        return "";
    }
}

} // namespace

std::string paramTitle(int32_t id)
{
    for (const TitleFamily& family : kFamilies)
    {
        // This is the id's offset within the family: for id kTapLevelEditFirstId + 3 it is 3, and
        // the title becomes "Tap Level Edit 03". An id below firstId gives a negative offset and
        // is skipped.
        const int32_t k = id - family.firstId;
        if (k >= 0 && k < kNumTapPositions)
        {
            char title[32];
            // snprintf writes at most sizeof title bytes, terminator included, and the array is
            // copied into the returned std::string.
            std::snprintf(title, sizeof title, family.format, static_cast<int>(k));
            return title;
        }
    }
    return singleTitle(id);
}

} // namespace Morlune2

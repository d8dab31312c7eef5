#pragma once

#include "tap_set.h"

#include <cstdint>

namespace Morlune2
{

// Parameter ids. They are also the control tags of the editor description.
// Ids 3, 49, 52 and 55 name no parameter; 3 and 49 are empty table entries.

// Shared by both parameter sets.
constexpr int32_t kABId = 0; // set B where switchIsOn (switch_value.h), else A
constexpr int32_t kBypassId = 1;
constexpr int32_t kEditTapsId = 2; // 0 easy tap editor, 1 custom one

// One parameter set: ids 3-48 in id order.
constexpr int32_t kPredelaySyncId = 4;
constexpr int32_t kPredelayTimeId = 5;        // ms, 0 is "auto"
constexpr int32_t kPredelayNumeratorId = 6;   // index, 0 is "auto"
constexpr int32_t kPredelayDenominatorId = 7; // note-value index
constexpr int32_t kDelaySyncId = 8;
constexpr int32_t kDelayTimeId = 9; // ms
constexpr int32_t kDelayNumeratorId = 10;
constexpr int32_t kDelayDenominatorId = 11;
constexpr int32_t kDryWetId = 12;
constexpr int32_t kOutputGainId = 13; // dB
constexpr int32_t kTapRangeId = 14;   // dB
constexpr int32_t kNumberOfTapsId = 15;
constexpr int32_t kNumberOfSkipsId = 16;
constexpr int32_t kTapLevelEditFirstId = 17; // dB, tap k at 17 + k
constexpr int32_t kTapLevelEditLastId = kTapLevelEditFirstId + kNumTapPositions - 1;
constexpr int32_t kTapActiveEditFirstId = 33; // switch, tap k at 33 + k
constexpr int32_t kTapActiveEditLastId = kTapActiveEditFirstId + kNumTapPositions - 1;

constexpr int32_t kSetFirstId = 3;
constexpr int32_t kSetLastId = kTapActiveEditLastId;
constexpr int32_t kSetSize = kSetLastId - kSetFirstId + 1; // 46 values

// Read-outs of the newest tap set.
constexpr int32_t kMaxDelayTimeId = 50; // ms
constexpr int32_t kMaxDelayBarsId = 51; // bars

// ParamTable holds an entry for every id from 0 to kNumTableEntries - 1.
constexpr int32_t kNumTableEntries = kMaxDelayBarsId + 1; // 52

// Lists that follow and set the numerators.
constexpr int32_t kPredelayNumeratorMenuId = 53;
constexpr int32_t kDelayNumeratorMenuId = 54;

// Commands, acted on once per button press.
constexpr int32_t kRearrangeTapTimingsId = 56;
constexpr int32_t kRearrangeTapLevelsId = 57;
constexpr int32_t kRearrangeTapsId = 58;
constexpr int32_t kUndoId = 59;
constexpr int32_t kRedoId = 60;
constexpr int32_t kPasteId = 61;

// Level meters, fast then slow.
constexpr int32_t kInputLId = 62;
constexpr int32_t kInputRId = 63;
constexpr int32_t kOutputLId = 64;
constexpr int32_t kOutputRId = 65;
constexpr int32_t kInputSlowLId = 66;
constexpr int32_t kInputSlowRId = 67;
constexpr int32_t kOutputSlowLId = 68;
constexpr int32_t kOutputSlowRId = 69;
constexpr int32_t kMeterFirstId = kInputLId;
constexpr int32_t kMeterLastId = kOutputSlowRId;

// Read-only displays of the easy tap view, place or tap k at first + k.
constexpr int32_t kTapEzFirstId = 1000;
constexpr int32_t kTapEzLastId = kTapEzFirstId + kNumTapPositions - 1;
constexpr int32_t kSkipsEzFirstId = 1100;
constexpr int32_t kSkipsEzLastId = kSkipsEzFirstId + kNumTapPositions - 1;
constexpr int32_t kTapLevelEzFirstId = 1200;
constexpr int32_t kTapLevelEzLastId = kTapLevelEzFirstId + kNumTapPositions - 1;
constexpr int32_t kSkipActiveEzFirstId = 1300;
constexpr int32_t kSkipActiveEzLastId = kSkipActiveEzFirstId + kNumTapPositions - 1;

// Every id from 0 to kMeterLastId but the four unused ones, plus the displays.
constexpr int32_t kNumParameters = kMeterLastId + 1 - 4 + 4 * kNumTapPositions; // 130

static_assert(kSetSize == 46 && kNumTableEntries == 52 && kNumParameters == 130, "id layout");

} // namespace Morlune2

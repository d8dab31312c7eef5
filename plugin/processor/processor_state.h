#pragma once

#include "param_ids.h"
#include "param_table.h"

#include "pluginterfaces/base/ibstream.h"

namespace Steinberg
{
namespace Vst
{

// The processor's state stream: 95 little-endian float32 normalized values,
// no header. Value i: 0 "AB", 1 "Bypass", 2 "Edit Taps", 3-48 set A's value
// of id i, 49-94 set B's value of id i - 46. Values 3 and 49 belong to the
// unused id 3.
constexpr int32 kNumSharedValues = Morlune2::kSetFirstId; // ids 0-2
constexpr int32 kSetBOffset = Morlune2::kSetSize;         // set B's value of id at id + 46
constexpr int32 kNumStateValues = kNumSharedValues + 2 * Morlune2::kSetSize;

// Parameter id whose value sits at index i of the state.
constexpr int32 stateValueId(int32 index)
{
    return index <= Morlune2::kSetLastId ? index : index - kSetBOffset;
}

// Writes values[0..94]; false when the stream takes less.
bool writeProcessorState(IBStream* stream, const float* values);

// Reads 95 values into values[0..94]; false, with values untouched, when the
// stream is missing or holds fewer than 380 bytes. A value that is not a
// number takes its id's default, other values are limited to 0..1; the two
// slots of the unused id 3 keep what they hold.
bool readProcessorState(IBStream* stream, const Morlune2::ParamTable& table, float* values);

} // namespace Vst
} // namespace Steinberg

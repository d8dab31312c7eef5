#pragma once

#include "param_curve.h"
#include "param_ids.h"

#include <cstdint>

namespace Morlune2
{

// Default, range and curve of every id below kNumTableEntries, with the
// conversions between plain and normalized values in single precision.
// Nothing is clamped. Empty entries (ids 3 and 49), unknown curves and ids
// outside the table convert to -1. Entries never change after construction,
// and the conversions keep no state, so they are safe on the audio thread.
class ParamTable
{
public:
    ParamTable();

    float toNormalized(int32_t id, float plain) const;
    float toPlain(int32_t id, float normalized) const;
    float defaultNormalized(int32_t id) const;
    // Plain form of normalizedValues[id].
    float plainOf(int32_t id, const float* normalizedValues) const;

private:
    float defaultValue[kNumTableEntries] = {};
    float minValue[kNumTableEntries] = {};
    float maxValue[kNumTableEntries] = {};
    int32_t curve[kNumTableEntries] = {};
};

} // namespace Morlune2

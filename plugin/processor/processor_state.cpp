/*
 * Saves and restores the processor's 95 normalized values as a bare little-endian float array; on
 * read, each value is checked against the parameter table.
 */
#include "processor_state.h"

#include "base/source/fstreamer.h"

#include <algorithm>
#include <cmath>

namespace Steinberg
{
namespace Vst
{

using namespace Morlune2;

bool writeProcessorState(IBStream* stream, const float* values)
{
    if (!stream)
        return false;
    IBStreamer streamer(stream, kLittleEndian);
    return streamer.writeFloatArray(values, kNumStateValues);
}

bool readProcessorState(IBStream* stream, const ParamTable& table, float* values)
{
    if (!stream)
        return false;
    IBStreamer streamer(stream, kLittleEndian);
    float read[kNumStateValues];
    // Reading into a local array leaves values untouched when the stream is short.
    if (!streamer.readFloatArray(read, kNumStateValues))
        return false;
    for (int32 i = 0; i < kNumStateValues; ++i)
    {
        const int32 id = stateValueId(i);
        // Indexes 3 and 49 both map to id 3; those values are copied exactly as read, with no
        // clamping or default.
        if (id == kSetFirstId)
            values[i] = read[i];
        else if (std::isnan(read[i]))
            values[i] = table.defaultNormalized(id);
        else
            values[i] = std::clamp(read[i], 0.0f, 1.0f);
    }
    return true;
}

} // namespace Vst
} // namespace Steinberg

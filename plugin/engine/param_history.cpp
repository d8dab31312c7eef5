#include "param_history.h"

#include "array_helpers.h"

#include <cstring>
#include <limits>

namespace Morlune2
{

void ParamHistory::clear()
{
    release();
    live = nullptr;
    ringSize = 0;
    byteLength = 0;
    current = 0;
    oldest = 0;
    newest = 0;
}

void ParamHistory::setSampleRate(float sampleRate)
{
    const float samples = 2.0f * sampleRate + 0.5f;
    int32_t whole = 0; // also for a rate that is negative or not a number
    if (samples >= 2147483647.0f)
        whole = std::numeric_limits<int32_t>::max();
    else if (samples > 0.0f)
        whole = static_cast<int32_t>(samples);
    interval = whole;
    elapsed = whole;
}

void ParamHistory::init(int32_t numSnapshots, int32_t numValues, float* liveSet)
{
    // A new ring holds only the live set, so every index starts on it: kept
    // indices would let undo reach zero-filled rows.
    reallocArray2D(&ring, ringSize, numSnapshots, numValues);
    ringSize = numSnapshots;
    byteLength = 4 * numValues;
    live = liveSet;
    current = 0;
    oldest = 0;
    newest = 0;
    if (ring == nullptr || ringSize < 1 || byteLength < 0 || live == nullptr)
    {
        release();
        ringSize = 0;
        return;
    }
    std::memcpy(ring[current], live, static_cast<std::size_t>(byteLength));
}

void ParamHistory::tick(int32_t numSamples)
{
    // Counting stops once the interval is exceeded: every later comparison
    // gives the same answer, and the count cannot overflow.
    if (numSamples > 0 && elapsed <= interval)
        elapsed = numSamples > std::numeric_limits<int32_t>::max() - elapsed
                      ? std::numeric_limits<int32_t>::max()
                      : elapsed + numSamples;
    if (ring == nullptr)
        return;
    const std::size_t bytes = static_cast<std::size_t>(byteLength);
    if (std::memcmp(live, ring[current], bytes) == 0)
        return;
    if (elapsed > interval)
    {
        current = next(current);
        if (current == oldest)
            oldest = next(oldest);
        newest = current;
        elapsed = 0;
    }
    std::memcpy(ring[current], live, bytes);
}

void ParamHistory::undo()
{
    if (ring == nullptr)
        return;
    if (current != oldest)
        current = previous(current);
    std::memcpy(live, ring[current], static_cast<std::size_t>(byteLength));
}

void ParamHistory::redo()
{
    if (ring == nullptr)
        return;
    if (current != newest)
        current = next(current);
    std::memcpy(live, ring[current], static_cast<std::size_t>(byteLength));
}

void ParamHistory::release()
{
    freeArray2D(&ring, ringSize);
}

int32_t ParamHistory::next(int32_t index) const
{
    return index + 1 < ringSize ? index + 1 : 0;
}

int32_t ParamHistory::previous(int32_t index) const
{
    return index > 0 ? index - 1 : ringSize - 1;
}

} // namespace Morlune2

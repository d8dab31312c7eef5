/*
 * Draws the random parts of a tap pattern: which positions sound, and what levels they get. Each
 * function seeds its own RuntimeRandom from the seed plus a fixed offset, so a given seed and set
 * of counts redraws the same result. The skip pattern and the timing shuffle share an offset and
 * therefore draw the same pattern.
 */
#include "tap_patterns.h"

#include "runtime_random.h"

#include <cmath>
#include <utility>

namespace Morlune2
{

namespace
{

constexpr int32_t kTimingSeedOffset = 61523;
constexpr int32_t kLevelSeedOffset = 12523;

// The first taps positions are set to sound, then two passes of random swaps scatter them over the
// first taps plus skips positions, capped at the list; with 3 taps and 2 skips, three of positions
// 0 to 4 sound.
void drawSkipPattern(RuntimeRandom& random, uint8_t* active, int32_t taps, int32_t skips)
{
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        active[k] = k < taps ? 1 : 0;
    const int32_t length = taps + skips <= kNumTapPositions ? taps + skips : kNumTapPositions;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < length; ++i)
            std::swap(active[i], active[random.nextBelow(length)]);
}

} // namespace

void shuffleSkipPattern(uint8_t* active, int32_t seed, int32_t taps, int32_t skips)
{
    RuntimeRandom random(static_cast<uint32_t>(seed + kTimingSeedOffset));
    drawSkipPattern(random, active, taps, skips);
}

void shuffleTapLevels(float* gain, const uint8_t* active, int32_t seed, int32_t count,
                      float rangeDb)
{
    if (count <= 0)
        return;
    // A count beyond the positions (say from a damaged saved state) spreads
    // over all sixteen instead of writing past the list.
    if (count > kNumTapPositions)
        count = kNumTapPositions;
    float spread[kNumTapPositions] = {};
    RuntimeRandom random(static_cast<uint32_t>(seed + kLevelSeedOffset));
    const float stepExponent = (1.0f / static_cast<float>(count)) * 0.05f;
    // Levels step evenly in dB down to rangeDb: with count 4 and rangeDb -24 they are -6, -12, -18
    // and -24 dB.
    for (int32_t i = 0; i < count; ++i)
        spread[i] = std::pow(10.0f, (static_cast<float>(i + 1) * rangeDb) * stepExponent);
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t j = 0; j < count; ++j)
            std::swap(spread[j], spread[random.nextBelow(count)]);

    int32_t next = 0;
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        gain[k] = active[k] ? spread[next++] : spread[k % count];
}

void shuffleTapTimings(uint8_t* active, float* gain, int32_t seed, int32_t taps, int32_t skips)
{
    RuntimeRandom random(static_cast<uint32_t>(seed + kTimingSeedOffset));
    // Gains are handed back in position order, so the levels travel with the taps instead of being
    // redrawn.
    float sounding[kNumTapPositions] = {};
    int32_t collected = 0;
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        if (active[k])
            sounding[collected++] = gain[k];

    drawSkipPattern(random, active, taps, skips);

    int32_t next = 0;
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        if (active[k])
            gain[k] = sounding[next++];
}

} // namespace Morlune2

#include "tap_delay_engine.h"

#include "tap_patterns.h"

#include <cmath>

namespace Morlune2
{

namespace
{

// Gain of the quietest sounding tap, 1 when none sounds below 0 dB. A tap
// at gain 0 has no level in dB and is passed over, so that the range stays
// a finite level and rescaling it never meets log10(0) on both sides.
float quietestActiveGain(const TapSet& set)
{
    float quietest = 1.0f;
    for (int32_t k = 0; k < kNumTapPositions; ++k)
        if (set.active[k] && set.gain[k] > 0.0f && set.gain[k] < quietest)
            quietest = set.gain[k];
    return quietest;
}

// The seed a rearrange value stands for: the value rounded half up. A value
// with no int32 seed gives false.
bool rearrangeSeed(float value, int32_t& seed)
{
    const float rounded = value + 0.5f;
    if (!(rounded > -2147483648.0f && rounded < 2147483648.0f))
        return false;
    seed = static_cast<int32_t>(rounded);
    return true;
}

} // namespace

void TapDelayEngine::finishPatternChange()
{
    tapsChanged = true;
    resizeDelayLines();
}

void TapDelayEngine::regenerateTaps()
{
    beginTapSetChange();
    shuffleSkipPattern(editSet->active, timingSeed, numTaps, numSkips);
    shuffleTapLevels(editSet->gain, editSet->active, levelSeed, numTaps, tapRangeDb);
    finishPatternChange();
}

void TapDelayEngine::setTapActive(int32_t index, bool on)
{
    const uint8_t state = on ? 1 : 0;
    if (editSet->active[index] == state)
        return;
    beginTapSetChange();
    if (on)
    {
        // Inside the pattern a skip becomes a tap; beyond it the pattern now
        // ends at this position and every silent one before it is a skip.
        if (index < numTaps + numSkips)
            --numSkips;
        else
            numSkips = index - numTaps;
        ++numTaps;
    }
    else
    {
        --numTaps;
        ++numSkips;
    }
    editSet->active[index] = state;
    updateTapRange();
    finishPatternChange();
}

float TapDelayEngine::tapGain(float levelDb)
{
    return std::pow(10.0f, levelDb * 0.05f);
}

void TapDelayEngine::setTapLevel(int32_t index, float levelDb)
{
    if (!std::isfinite(levelDb))
        return;
    const float gain = tapGain(levelDb);
    if (gain == editSet->gain[index])
        return;
    beginTapSetChange();
    editSet->gain[index] = gain;
    updateTapRange();
    finishPatternChange();
}

void TapDelayEngine::updateTapRange()
{
    tapRangeDb = 20.0f * std::log10(quietestActiveGain(*editSet));
}

void TapDelayEngine::setTapRange(float rangeDb)
{
    if (rangeDb == tapRangeDb || !std::isfinite(rangeDb))
        return;
    beginTapSetChange();
    tapRangeDb = rangeDb;
    // Scale every level in dB so that the quietest sounding tap lands on the
    // new range. With no sounding tap below 0 dB the factor sends every
    // level below 0 dB to silence.
    const float quietest = quietestActiveGain(*editSet);
    const float factor = quietest < 1.0f ? 0.05f / std::log10(quietest) : -999.99994f;
    const float scale = factor * rangeDb;
    for (float& gain : editSet->gain)
        gain = std::pow(10.0f, std::log10(gain) * scale);
    finishPatternChange();
}

void TapDelayEngine::rearrangeTapTimings(float value)
{
    int32_t seed = 0;
    if (!rearrangeSeed(value, seed) || seed == timingSeed)
        return;
    beginTapSetChange();
    timingSeed = seed;
    shuffleTapTimings(editSet->active, editSet->gain, seed, numTaps, numSkips);
    finishPatternChange();
}

void TapDelayEngine::rearrangeTapLevels(float value)
{
    int32_t seed = 0;
    if (!rearrangeSeed(value, seed) || seed == levelSeed)
        return;
    beginTapSetChange();
    levelSeed = seed;
    shuffleTapLevels(editSet->gain, editSet->active, seed, numTaps, tapRangeDb);
    finishPatternChange();
}

void TapDelayEngine::rearrangeTaps(float value)
{
    int32_t seed = 0;
    if (!rearrangeSeed(value, seed) || seed == levelSeed)
        return;
    beginTapSetChange();
    levelSeed = seed;
    timingSeed = seed;
    shuffleTapTimings(editSet->active, editSet->gain, seed, numTaps, numSkips);
    shuffleTapLevels(editSet->gain, editSet->active, seed, numTaps, tapRangeDb);
    finishPatternChange();
}

} // namespace Morlune2

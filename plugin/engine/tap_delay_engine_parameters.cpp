/*
 * Holds the engine's parameter setters and the router from a parameter id to them. Each setter
 * compares the new value with the stored one and returns at once when they match, so repeating a
 * value starts no tap set change. Otherwise it stores the value and re-derives the timing or the
 * tap pattern. Timing setters go through recomputeDelay or recomputePredelay, count setters go
 * through regenerateTaps, and applyParameter picks the setter and turns switch values into
 * booleans at the 0.5 threshold.
 */
#include "tap_delay_engine.h"

#include "param_ids.h"
#include "switch_value.h"

namespace Morlune2
{

namespace
{

// Counts are truncated toward zero; values outside the parameter range
// (only a damaged value can be) are held to 0..16 first.
int32_t truncCount(float count)
{
    // Negative, zero and NaN counts give 0, since NaN fails every comparison.
    if (!(count > 0.0f))
        return 0;
    if (count >= static_cast<float>(kNumTapPositions))
        return kNumTapPositions;
    // Truncation goes toward zero, so 3.9 gives 3.
    return static_cast<int32_t>(count);
}

} // namespace

void TapDelayEngine::setDelaySync(bool on)
{
    if (on == delaySync)
        return;
    delaySync = on;
    // recomputeDelay re-derives the spacing and then the predelay, because a predelay time of 0
    // follows the spacing.
    recomputeDelay();
}

void TapDelayEngine::setDelayTime(float timeMs)
{
    // A NaN never compares equal, so it is always stored and passed on; with sync off,
    // boundedTimeMs then turns the time into 0.
    if (timeMs == delayTimeMs)
        return;
    delayTimeMs = timeMs;
    recomputeDelay();
}

void TapDelayEngine::setDelayNumerator(float index)
{
    if (index == delayNumeratorIndex)
        return;
    delayNumeratorIndex = index;
    recomputeDelay();
}

void TapDelayEngine::setDelayDenominator(float index)
{
    if (index == delayDenominatorIndex)
        return;
    delayDenominatorIndex = index;
    recomputeDelay();
}

void TapDelayEngine::setPredelaySync(bool on)
{
    if (on == predelaySync)
        return;
    predelaySync = on;
    // A predelay change leaves the spacing as it is, so only the predelay is re-derived.
    recomputePredelay();
}

void TapDelayEngine::setPredelayTime(float timeMs)
{
    if (timeMs == predelayTimeMs)
        return;
    predelayTimeMs = timeMs;
    recomputePredelay();
}

void TapDelayEngine::setPredelayNumerator(float index)
{
    if (index == predelayNumeratorIndex)
        return;
    predelayNumeratorIndex = index;
    recomputePredelay();
}

void TapDelayEngine::setPredelayDenominator(float index)
{
    if (index == predelayDenominatorIndex)
        return;
    predelayDenominatorIndex = index;
    recomputePredelay();
}

void TapDelayEngine::setNumberOfTaps(float count)
{
    const int32_t taps = truncCount(count);
    // The comparison is made after truncation, so 4.2 followed by 4.7 regenerates the pattern only
    // once.
    if (taps == numTaps)
        return;
    numTaps = taps;
    regenerateTaps();
}

void TapDelayEngine::setNumberOfSkips(float count)
{
    const int32_t skips = truncCount(count);
    if (skips == numSkips)
        return;
    numSkips = skips;
    regenerateTaps();
}

void TapDelayEngine::applyParameter(uint32_t id, float plain)
{
    // The per-tap edit ranges are tested before the switch. The offset from the family's first id
    // is the tap index, so kTapActiveEditFirstId + 5 sets tap 5.
    if (id >= static_cast<uint32_t>(kTapLevelEditFirstId) &&
        id <= static_cast<uint32_t>(kTapLevelEditLastId))
    {
        setTapLevel(static_cast<int32_t>(id) - kTapLevelEditFirstId, plain);
        return;
    }
    if (id >= static_cast<uint32_t>(kTapActiveEditFirstId) &&
        id <= static_cast<uint32_t>(kTapActiveEditLastId))
    {
        setTapActive(static_cast<int32_t>(id) - kTapActiveEditFirstId, switchIsOn(plain));
        return;
    }
    switch (id)
    {
    case kBypassId:
        setBypass(switchIsOn(plain));
        break;
    case kPredelaySyncId:
        setPredelaySync(switchIsOn(plain));
        break;
    case kPredelayTimeId:
        setPredelayTime(plain);
        break;
    case kPredelayNumeratorId:
        setPredelayNumerator(plain);
        break;
    case kPredelayDenominatorId:
        setPredelayDenominator(plain);
        break;
    case kDelaySyncId:
        setDelaySync(switchIsOn(plain));
        break;
    case kDelayTimeId:
        setDelayTime(plain);
        break;
    case kDelayNumeratorId:
        setDelayNumerator(plain);
        break;
    case kDelayDenominatorId:
        setDelayDenominator(plain);
        break;
    case kDryWetId:
        setDryWet(plain);
        break;
    case kOutputGainId:
        setOutputGain(plain);
        break;
    case kTapRangeId:
        setTapRange(plain);
        break;
    case kNumberOfTapsId:
        setNumberOfTaps(plain);
        break;
    case kNumberOfSkipsId:
        setNumberOfSkips(plain);
        break;
    case kRearrangeTapTimingsId:
        rearrangeTapTimings(plain);
        break;
    case kRearrangeTapLevelsId:
        rearrangeTapLevels(plain);
        break;
    case kRearrangeTapsId:
        rearrangeTaps(plain);
        break;
    // "AB", "Edit Taps", the read-outs, the numerator menus, "Undo", "Redo"
    // and "Paste" are the processor's own; the empty ids have nothing.
    default:
        break;
    }
}

} // namespace Morlune2

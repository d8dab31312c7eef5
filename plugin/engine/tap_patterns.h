#pragma once

#include "tap_set.h"

#include <cstdint>

namespace Morlune2
{

// Pattern drawing on the sixteen positions of a tap set. Each routine seeds
// its own generator right before its draws, so a result depends only on the
// arguments. `active` and `gain` have kNumTapPositions entries.

// Taps on/off: `taps` taps in random order within the first
// min(taps + skips, 16) positions, every later position silent.
void shuffleSkipPattern(uint8_t* active, int32_t seed, int32_t taps, int32_t skips);

// Levels: an even spread in dB from rangeDb / count down to rangeDb,
// shuffled, handed to the active positions left to right; silent positions
// get the spread repeated by position. count 0 leaves every gain alone.
void shuffleTapLevels(float* gain, const uint8_t* active, int32_t seed, int32_t count,
                      float rangeDb);

// Positions drawn anew as shuffleSkipPattern draws them; the levels of the
// sounding taps follow in their left-to-right order, silent positions keep
// their gains.
void shuffleTapTimings(uint8_t* active, float* gain, int32_t seed, int32_t taps, int32_t skips);

} // namespace Morlune2

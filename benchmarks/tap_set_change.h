// A tap set change for the engine benchmarks that moves no timing.
#pragma once

#include "tap_delay_engine.h"

// The first tap's level, between -3 and -6 dB: the engine crossfades to a new
// tap set and never lays its lines out anew.
inline void beginTapSetChange(Morlune2::TapDelayEngine& engine)
{
    const float levelDb = engine.editedTapSet().gain[0] > 0.6f ? -6.0f : -3.0f;
    engine.setTapLevel(0, levelDb);
}

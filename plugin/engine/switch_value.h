#pragma once

namespace Morlune2
{

// Switches and buttons carry 0 or 1, plain or normalized alike; a value from
// kSwitchThreshold up counts as on (for "AB": set B is active).
constexpr float kSwitchThreshold = 0.5f;

constexpr bool switchIsOn(float value)
{
    return value >= kSwitchThreshold;
}

constexpr bool switchIsOn(double value)
{
    return value >= kSwitchThreshold;
}

} // namespace Morlune2

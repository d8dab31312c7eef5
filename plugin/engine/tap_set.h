#pragma once

#include <cstdint>

namespace Morlune2
{

constexpr int kNumTapPositions = 16;

// One complete tap configuration: tap k sounds, when active, at
// predelaySamples + k * spacingSamples with linear gain gain[k].
// Always copied whole.
struct TapSet
{
    int32_t predelaySamples = 0;
    int32_t spacingSamples = 0;
    float gain[kNumTapPositions] = {};
    uint8_t active[kNumTapPositions] = {};
};

} // namespace Morlune2

#pragma once

#include <cstdint>

namespace Morlune2
{

// The C runtime's linear congruential generator (srand/rand with
// RAND_MAX 32767), reproduced so that a seed draws the same pattern on
// every platform. Each user holds its own instance: nothing is shared
// between engines or threads.
class RuntimeRandom
{
public:
    explicit RuntimeRandom(uint32_t seed) : state(seed) {}

    // 0..32767
    int32_t next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 32767u);
    }

    // Non-negative remainder of a draw divided by n (n > 0).
    int32_t nextBelow(int32_t n) { return next() % n; }

private:
    uint32_t state;
};

} // namespace Morlune2

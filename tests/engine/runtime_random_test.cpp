#include "runtime_random.h"

#include <gtest/gtest.h>

namespace Morlune2
{

TEST(RuntimeRandom, SeedOneGivesTheRuntimeSequence)
{
    RuntimeRandom random(1);
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t value : expected)
        EXPECT_EQ(random.next(), value);
}

// Each drawing seeds a generator of its own: the same seed draws the same
// sequence again.
TEST(RuntimeRandom, SameSeedRestartsTheSequence)
{
    RuntimeRandom random(12345);
    const int32_t first = random.next();
    const int32_t second = random.next();
    RuntimeRandom again(12345);
    EXPECT_EQ(again.next(), first);
    EXPECT_EQ(again.next(), second);
}

TEST(RuntimeRandom, StateWrapsModulo32BitsAndDrawsStayIn15Bits)
{
    // The largest seed overflows on the first step: (2^32 - 1) * 214013 +
    // 2531011 mod 2^32 = 2316998, whose bits 16-30 are 35.
    RuntimeRandom random(0xFFFFFFFFu);
    EXPECT_EQ(random.next(), 35);
    for (int i = 0; i < 1000; ++i)
    {
        const int32_t value = random.next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

TEST(RuntimeRandom, InstancesDoNotShareState)
{
    RuntimeRandom a(7);
    RuntimeRandom b(7);
    a.next();
    a.next();
    RuntimeRandom reference(7);
    EXPECT_EQ(b.next(), reference.next());
}

} // namespace Morlune2

/*
 * Checks the float array helpers. Arrays come back zero-filled, and freeing one sets the caller's
 * pointer to null, so freeing it again does nothing. Empty sizes are still valid to free, 2D rows
 * are separate buffers, and a reallocation frees the old rows by their given count.
 */
#include "array_helpers.h"

#include <gtest/gtest.h>

namespace Morlune2
{

TEST(ArrayHelpers, OneDimensionalIsZeroFilledAndFreedOnce)
{
    float* a = allocArray1D(5);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], 0.0f);
    freeArray1D(&a);
    EXPECT_EQ(a, nullptr);
    freeArray1D(&a);
    EXPECT_EQ(a, nullptr);
}

TEST(ArrayHelpers, EmptyArraysAreValidToFree)
{
    float* a = allocArray1D(0);
    freeArray1D(&a);
    EXPECT_EQ(a, nullptr);

    // Three rows of zero length still give a non-null row table, which must be freed with the same
    // row count.
    float** b = allocArray2D(3, 0);
    ASSERT_NE(b, nullptr);
    freeArray2D(&b, 3);
    EXPECT_EQ(b, nullptr);

    float** c = allocArray2D(0, 8);
    freeArray2D(&c, 0);
    EXPECT_EQ(c, nullptr);
}

TEST(ArrayHelpers, TwoDimensionalRowsAreSeparateAndZeroFilled)
{
    float** a = allocArray2D(2, 4);
    ASSERT_NE(a, nullptr);
    a[0][3] = 1.0f;
    EXPECT_NE(a[0], a[1]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[1][i], 0.0f);
    freeArray2D(&a, 2);
    EXPECT_EQ(a, nullptr);
}

TEST(ArrayHelpers, ReallocFreesTheOldArrayAndAllocatesOnNull)
{
    float** a = nullptr;
    reallocArray2D(&a, 0, 2, 3);
    ASSERT_NE(a, nullptr);
    a[1][2] = 7.0f;
    // The old row count of 2 is passed so the two rows made above are freed; the new 4 × 6 array
    // is all zeros, and the 7 written before is not carried over.
    reallocArray2D(&a, 2, 4, 6);
    ASSERT_NE(a, nullptr);
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(a[r][i], 0.0f);
    freeArray2D(&a, 4);
    EXPECT_EQ(a, nullptr);
}

} // namespace Morlune2

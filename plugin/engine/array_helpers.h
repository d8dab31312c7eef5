#pragma once

#include <cstdint>

namespace Morlune2
{

// Zero-filled float arrays on the heap. Two-dimensional arrays are a row
// table of separately allocated rows; the holder keeps the row count.
// A failed allocation yields nullptr (for 2D: nothing stays allocated).
// The free functions null the holder's pointer, so a second free is a no-op.

float* allocArray1D(int32_t count);
void freeArray1D(float** array);

float** allocArray2D(int32_t rows, int32_t count);
void freeArray2D(float*** array, int32_t rows);
void reallocArray2D(float*** array, int32_t oldRows, int32_t rows, int32_t count);

} // namespace Morlune2

/*
 * Heap helpers for float arrays: 1D arrays come from nothrow new, and 2D tables are built row by
 * row from those, unwinding on failure.
 */
#include "array_helpers.h"

#include <cstddef>
#include <new>

namespace Morlune2
{

float* allocArray1D(int32_t count)
{
    // A zero or negative count still gives a non-null, empty array rather than nullptr.
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    return new (std::nothrow) float[n]();
}

void freeArray1D(float** array)
{
    if (*array == nullptr)
        return;
    delete[] * array;
    *array = nullptr;
}

float** allocArray2D(int32_t rows, int32_t count)
{
    const std::size_t n = rows > 0 ? static_cast<std::size_t>(rows) : 0;
    float** table = new (std::nothrow) float*[n];
    if (table == nullptr)
        return nullptr;
    for (std::size_t r = 0; r < n; ++r)
    {
        table[r] = allocArray1D(count);
        if (table[r] == nullptr)
        {
            // Only rows 0 .. r-1 exist at this point, so r is the row count; the table is freed
            // too.
            freeArray2D(&table, static_cast<int32_t>(r));
            return nullptr;
        }
    }
    return table;
}

void freeArray2D(float*** array, int32_t rows)
{
    if (*array == nullptr)
        return;
    for (int32_t r = 0; r < rows; ++r)
        delete[](*array)[r];
    delete[] * array;
    *array = nullptr;
}

void reallocArray2D(float*** array, int32_t oldRows, int32_t rows, int32_t count)
{
    // If the new allocation fails, the holder is left null, with the old rows already freed.
    freeArray2D(array, oldRows);
    *array = allocArray2D(rows, count);
}

} // namespace Morlune2

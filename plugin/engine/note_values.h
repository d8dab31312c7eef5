#pragma once

#include <cstdint>

namespace Morlune2
{

// The note values of synced timing, each with the text its list entry shows.
// The engine's tempo arithmetic and the controller's string lists read these
// tables; a list index is a row index.
struct NoteValue
{
    float value;
    const char* text;
};

// Sixteenth notes in beats (a beat is a quarter note): duplet, plain,
// quintuplet, quadruplet and triplet. Shared by delay and predelay.
constexpr NoteValue kDenominatorFactors[] = {
    {0.375f, "16D"}, {0.25f, "16"}, {0.2f, "16Q"}, {0.1875f, "16q"}, {0.16666667f, "16T"},
};

// Multipliers of the delay's note value.
constexpr NoteValue kNumeratorValues[] = {
    {0.5f, "0.5"}, {1.0f, "1"},   {2.0f, "2"},   {3.0f, "3"},   {4.0f, "4"},   {5.0f, "5"},
    {6.0f, "6"},   {7.0f, "7"},   {8.0f, "8"},   {9.0f, "9"},   {10.0f, "10"}, {11.0f, "11"},
    {12.0f, "12"}, {13.0f, "13"}, {14.0f, "14"}, {15.0f, "15"}, {16.0f, "16"},
};

// Multipliers of the predelay's note value; 0 is auto (predelay = spacing).
constexpr NoteValue kPredelayNumeratorValues[] = {
    {0.0f, "auto"}, {0.5f, "0.5"}, {1.0f, "1"},   {2.0f, "2"},   {3.0f, "3"},   {4.0f, "4"},
    {5.0f, "5"},    {6.0f, "6"},   {7.0f, "7"},   {8.0f, "8"},   {9.0f, "9"},   {10.0f, "10"},
    {11.0f, "11"},  {12.0f, "12"}, {13.0f, "13"}, {14.0f, "14"}, {15.0f, "15"}, {16.0f, "16"},
};

constexpr int32_t kNumDenominatorFactors = sizeof(kDenominatorFactors) / sizeof(NoteValue);
constexpr int32_t kNumNumeratorValues = sizeof(kNumeratorValues) / sizeof(NoteValue);
constexpr int32_t kNumPredelayNumeratorValues =
    sizeof(kPredelayNumeratorValues) / sizeof(NoteValue);

// The row at index, clamped to the table.
template <int32_t N>
constexpr const NoteValue& noteValueAt(const NoteValue (&table)[N], int32_t index)
{
    return table[index < 0 ? 0 : (index >= N ? N - 1 : index)];
}

} // namespace Morlune2

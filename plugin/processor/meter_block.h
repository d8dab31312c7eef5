#pragma once

#include <cstddef>
#include <cstdint>

// The block the processor sends to the controller once per meter interval.
// Values only: nothing in it points into either side's memory. Packed to
// 4 bytes so that the 64-bit mask adds no tail padding (244 bytes).
#pragma pack(push, 4)
struct MeterBlock
{
    static constexpr int kNumValues = 49; // parameter ids 0-48

    float elapsedSeconds; // audio time since the previous block was filled
    float inputPeakL;     // linear peaks
    float inputPeakR;
    float outputPeakL;
    float outputPeakR;
    float maxDelayMs; // delay of the last active tap
    float maxDelayBars;
    int32_t tapSpacingSamples; // of the engine's newest tap set
    int32_t predelaySamples;
    uint32_t reserved;        // always 0
    uint64_t changedMask;     // bit k: values[k] changed inside the processor
    float values[kNumValues]; // normalized; 0-2 shared, 3-48 the active set
};
#pragma pack(pop)

static_assert(sizeof(MeterBlock) == 244, "MeterBlock is 244 bytes");
static_assert(offsetof(MeterBlock, elapsedSeconds) == 0, "");
static_assert(offsetof(MeterBlock, inputPeakL) == 4, "");
static_assert(offsetof(MeterBlock, inputPeakR) == 8, "");
static_assert(offsetof(MeterBlock, outputPeakL) == 12, "");
static_assert(offsetof(MeterBlock, outputPeakR) == 16, "");
static_assert(offsetof(MeterBlock, maxDelayMs) == 20, "");
static_assert(offsetof(MeterBlock, maxDelayBars) == 24, "");
static_assert(offsetof(MeterBlock, tapSpacingSamples) == 28, "");
static_assert(offsetof(MeterBlock, predelaySamples) == 32, "");
static_assert(offsetof(MeterBlock, reserved) == 36, "");
static_assert(offsetof(MeterBlock, changedMask) == 40, "");
static_assert(offsetof(MeterBlock, values) == 48, "");

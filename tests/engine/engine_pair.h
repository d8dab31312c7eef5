#pragma once

#include "engine_test_helpers.h"
#include "per_frame_reference.h"
#include "tap_delay_engine.h"

#include <gtest/gtest.h>

#include <cstring>

inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Every sample the engine's lines hold, by delay, against the reference rows.
inline void expectSameLines(const TapDelayEngine& engine, const ReferenceLines& lines)
{
    ASSERT_EQ(engine.lineLength, lines.length);
    ASSERT_EQ(engine.inputChannels, static_cast<int32_t>(lines.rows.size()));
    for (int32_t row = 0; row < engine.inputChannels; ++row)
        for (int32_t delay = 1; delay <= lines.length; ++delay)
            ASSERT_TRUE(sameBits(sampleAtDelay(engine, row, delay), lines.atDelay(row, delay)))
                << "row " << row << " delay " << delay << ": " << sampleAtDelay(engine, row, delay)
                << " against " << lines.atDelay(row, delay);
}

// Two engines given the same calls: `blocks` processes blocks as the owner
// calls it, `frames` steps the documented per-frame order on the reference
// lines. change() applies a call to both; run() processes and compares.
struct EnginePair
{
    template <typename Change> void change(Change apply)
    {
        apply(blocks);
        apply(frames);
        lines.follow(frames);
    }

    // Processes n frames of `in` on both and expects bit-identical outputs.
    void run(const Buffers& in, int32_t n, int32_t outputCount)
    {
        Buffers outBlocks(outputCount, n);
        Buffers outFrames(outputCount, n);
        blocks.processBlock(nullptr, in.in(), outBlocks.out(), n);
        processBlockPerFrame(frames, lines, in.in(), outFrames.out(), n);
        for (int32_t o = 0; o < outputCount && n > 0; ++o)
            ASSERT_EQ(std::memcmp(outBlocks.data[o].data(), outFrames.data[o].data(),
                                  sizeof(float) * static_cast<size_t>(n)),
                      0)
                << "output " << o << " after " << processed << " frames";
        ASSERT_EQ(blocks.lineLength, lines.length) << "after " << processed << " frames";
        processed += n;
    }

    TapDelayEngine blocks;
    TapDelayEngine frames;
    ReferenceLines lines;
    int64_t processed = 0;
};

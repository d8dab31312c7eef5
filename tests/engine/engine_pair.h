#pragma once

#include "engine_test_helpers.h"
#include "per_frame_reference.h"
#include "tap_delay_engine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Morlune2
{

inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Every sample the engine's lines hold, by delay, against the reference rows.
inline void expectSameLines(const TapDelayEngine& engine, const ReferenceLines& lines)
{
    const InnerState state = PerFrameReference::inner(engine);
    ASSERT_EQ(state.lineLength, lines.length);
    ASSERT_EQ(state.inputRows, static_cast<int32_t>(lines.rows.size()));
    for (int32_t row = 0; row < state.inputRows; ++row)
        for (int32_t delay = 1; delay <= lines.length; ++delay)
        {
            const float sample = PerFrameReference::sampleAtDelay(engine, row, delay);
            ASSERT_TRUE(sameBits(sample, lines.atDelay(row, delay)))
                << "row " << row << " delay " << delay << ": " << sample << " against "
                << lines.atDelay(row, delay);
        }
}

// The inner state and the published values of two engines, bit for bit.
inline void expectSameState(const TapDelayEngine& engineA, const TapDelayEngine& engineB)
{
    const InnerState a = PerFrameReference::inner(engineA);
    const InnerState b = PerFrameReference::inner(engineB);
    EXPECT_EQ(a.lineLength, b.lineLength);
    EXPECT_EQ(a.inputRows, b.inputRows);
    EXPECT_EQ(a.playingIndex, b.playingIndex);
    EXPECT_EQ(a.nextIndex, b.nextIndex);
    EXPECT_EQ(a.editIndex, b.editIndex);
    EXPECT_TRUE(sameBits(a.crossfadePosition, b.crossfadePosition));
    EXPECT_TRUE(a.rendering == b.rendering);
    EXPECT_TRUE(sameBits(a.fadeGain, b.fadeGain));
    EXPECT_TRUE(sameBits(a.tempoFadeGain, b.tempoFadeGain));
    EXPECT_TRUE(sameBits(a.dry, b.dry));
    EXPECT_TRUE(sameBits(a.wet, b.wet));
    EXPECT_TRUE(sameBits(a.outputGain, b.outputGain));
    EXPECT_EQ(engineA.metersReady, engineB.metersReady);
    EXPECT_TRUE(sameBits(engineA.inputPeakL, engineB.inputPeakL));
    EXPECT_TRUE(sameBits(engineA.inputPeakR, engineB.inputPeakR));
    EXPECT_TRUE(sameBits(engineA.outputPeakL, engineB.outputPeakL));
    EXPECT_TRUE(sameBits(engineA.outputPeakR, engineB.outputPeakR));
    EXPECT_TRUE(sameBits(engineA.elapsedSeconds, engineB.elapsedSeconds));
    ASSERT_EQ(a.inputPeaks.size(), b.inputPeaks.size());
    for (size_t j = 0; j < a.inputPeaks.size(); ++j)
        EXPECT_TRUE(sameBits(a.inputPeaks[j], b.inputPeaks[j]));
    ASSERT_EQ(a.outputPeaks.size(), b.outputPeaks.size());
    for (size_t j = 0; j < a.outputPeaks.size(); ++j)
        EXPECT_TRUE(sameBits(a.outputPeaks[j], b.outputPeaks[j]));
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
        PerFrameReference::processBlock(frames, lines, in.in(), outFrames.out(), n);
        for (int32_t o = 0; o < outputCount && n > 0; ++o)
            ASSERT_EQ(std::memcmp(outBlocks.data[o].data(), outFrames.data[o].data(),
                                  sizeof(float) * static_cast<size_t>(n)),
                      0)
                << "output " << o << " after " << processed << " frames";
        ASSERT_EQ(PerFrameReference::inner(blocks).lineLength, lines.length)
            << "after " << processed << " frames";
        processed += n;
    }

    TapDelayEngine blocks;
    TapDelayEngine frames;
    ReferenceLines lines;
    int64_t processed = 0;
};

} // namespace Morlune2

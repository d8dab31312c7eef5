/*
 * Runs the engine on audio and checks what comes out: impulse timing, the dry and wet mix with
 * output gain, gain glides, channel mapping and in-place buffers. It also covers bypass and tempo
 * fades, crossfades between tap sets, meter publication and heap use. Blocks go through
 * processBlock, either in one call, through the run helper in fixed-size pieces, or one frame at a
 * time, and PerFrameReference exposes the engine's inner state after each step. Patterns are laid
 * out by setPattern with a spacing, a predelay and a list of positions with levels. As the echo
 * timings in these tests show, position p echoes predelay + p × spacing frames after its input. A
 * randomized test drives an EnginePair, where one engine runs blocks and the other steps frames,
 * and requires bit-identical output, published values and line contents.
 */
#include "allocation_hooks.h"
#include "engine_pair.h"
#include "engine_test_helpers.h"
#include "param_ids.h"
#include "per_frame_reference.h"
#include "tap_delay_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Morlune2
{
namespace
{

// Runs `frames` frames in blocks of `block`, input taken from `in` at the
// running frame, output stored into `out` at the running frame.
void run(TapDelayEngine& engine, const Buffers& in, Buffers& out, int32_t frames, int32_t block)
{
    // Pointer arrays are rebuilt for each piece, so the engine sees buffers that begin at the
    // running frame.
    std::vector<const float*> inputs(in.pointers.size());
    std::vector<float*> outputs(out.pointers.size());
    for (int32_t done = 0; done < frames; done += block)
    {
        // The last piece is the remainder: 1000 frames in blocks of 512 run as 512 and then 488.
        const int32_t n = block < frames - done ? block : frames - done;
        for (size_t c = 0; c < inputs.size(); ++c)
            inputs[c] = in.pointers[c] + done;
        for (size_t c = 0; c < outputs.size(); ++c)
            outputs[c] = out.pointers[c] + done;
        engine.processBlock(nullptr, inputs.data(), outputs.data(), n);
    }
}

struct ImpulseCase
{
    float sampleRate;
    int32_t block;
};

class ImpulseTest : public testing::TestWithParam<ImpulseCase>
{
};

TEST_P(ImpulseTest, ComesOutAtOnceAndInvertedAfterTheTapDelay)
{
    TapDelayEngine engine;
    prepareEngine(engine, GetParam().sampleRate, 2, 2);
    // Spacing 100 and predelay 50 put tap 3 at 50 + 3 × 100 = 350 frames, so the impulse at frame
    // 10 returns at frame 360 whatever the sample rate.
    setPattern(engine, GetParam().sampleRate, 100, 50, {{3, 0.0f}});
    const int32_t frames = 1000;
    Buffers in(2, frames);
    Buffers out(2, frames);
    in.data[0][10] = 1.0f;
    in.data[1][10] = 0.5f;
    run(engine, in, out, frames, GetParam().block);
    for (int32_t s = 0; s < frames; ++s)
    {
        const float left = s == 10 ? 1.0f : (s == 360 ? -0.99999994f : 0.0f);
        EXPECT_EQ(out.data[0][s], left) << "frame " << s;
        // The second channel carries half the impulse, so its output must be exactly half of the
        // left output at every frame.
        EXPECT_EQ(out.data[1][s], 0.5f * left) << "frame " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(TapDelayEngine, ImpulseTest,
                         testing::Values(ImpulseCase{44100.0f, 1}, ImpulseCase{44100.0f, 64},
                                         ImpulseCase{44100.0f, 512}, ImpulseCase{48000.0f, 100},
                                         ImpulseCase{96000.0f, 4096}, ImpulseCase{200.0f, 7}));

struct MixCase
{
    float dryWet;
    float gainDb;
    float dryOut;
    float echoOut;
};

TEST(TapDelayEngineMix, DryWetAndOutputGainScaleDryAndEcho)
{
    // Each row gives the dry/wet, the output gain in dB, and the exact expected dry sample at
    // frame 0 and echo sample at frame 10.
    const MixCase cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 0.0f, 1.0f, -0.99999994f},
        {1.0f, 0.0f, -6.18172393e-08f, -1.0f},
        {0.25f, 0.0f, 1.0f, -0.5411961f},
        {0.5f, 6.0f, 1.9952623f, -1.9952622f},
        {0.5f, -24.0f, 0.0630957f, -0.0630957f},
    };
    for (const MixCase& c : cases)
    {
        TapDelayEngine engine;
        prepareEngine(engine, 44100.0f, 1, 1, c.dryWet, c.gainDb);
        // Spacing 10 and predelay 10 with only position 0 sounding put the echo of the frame-0
        // impulse at frame 10.
        setPattern(engine, 44100.0f, 10, 10, {{0, 0.0f}});
        Buffers in(1, 64);
        Buffers out(1, 64);
        in.data[0][0] = 1.0f;
        run(engine, in, out, 64, 64);
        // The relative tolerance alone would be zero for a vanishing dry output, so a tiny
        // absolute floor is added.
        EXPECT_NEAR(out.data[0][0], c.dryOut, 1e-6f * std::fabs(c.dryOut) + 1e-9f)
            << c.dryWet << " " << c.gainDb;
        EXPECT_NEAR(out.data[0][10], c.echoOut, 1e-6f * std::fabs(c.echoOut))
            << c.dryWet << " " << c.gainDb;
    }
}

struct GlideCase
{
    float gainDb;
    float dryWet;
};

// Every target is reached exactly within 50 ms, a wet gain of 0 (dry/wet 0)
// as well, after which the gains hold still.
TEST(TapDelayEngineMix, GainsGlideToTheirTargetsAndSnapWithin50ms)
{
    // One case raises the output gain while fading the wet fully out, so reaching a wet target of
    // exactly 0 is covered.
    for (const GlideCase& c : {GlideCase{-6.0f, 0.45f}, GlideCase{3.0f, 0.0f}})
    {
        TapDelayEngine engine;
        prepareEngine(engine, 44100.0f, 1, 1);
        engine.setOutputGain(c.gainDb);
        engine.setDryWet(c.dryWet);
        Buffers in(1, 1);
        Buffers out(1, 1);
        int32_t frames = 0;
        auto gliding = [&]
        {
            const InnerState state = PerFrameReference::inner(engine);
            return state.outputGain != state.outputGainTarget || state.wet != state.wetTarget ||
                   state.dry != state.dryTarget;
        };
        // Each step renders one frame, until output, wet and dry all equal their targets exactly.
        while (gliding())
        {
            engine.processBlock(nullptr, in.in(), out.out(), 1);
            ASSERT_LT(++frames, 2300) << c.gainDb << " dB, mix " << c.dryWet;
        }
        // At 44100 Hz, 50 ms is 2205 frames; the glide must take more than 2000 frames and fewer
        // than 2300.
        EXPECT_GT(frames, 2000) << c.gainDb << " dB, mix " << c.dryWet;
    }
}

struct ChannelCase
{
    int32_t inputs;
    int32_t outputs;
};

// Each output below the input count carries its own input and echoes; the
// outputs beyond repeat output o % inputs.
TEST(TapDelayEngineChannels, OutputsBeyondTheInputsRepeatThemAndNoInputGivesSilence)
{
    // The cases cover more outputs than inputs, fewer outputs than inputs, and no input at all.
    const ChannelCase cases[] = {{1, 2}, {2, 3}, {3, 1}, {0, 2}};
    for (const ChannelCase& c : cases)
    {
        TapDelayEngine engine;
        prepareEngine(engine, 44100.0f, c.inputs, c.outputs);
        setPattern(engine, 44100.0f, 30, 0, {{0, -6.0f}, {2, -12.0f}});
        const float gain0 = engine.editedTapSet().gain[0];
        const float gain2 = engine.editedTapSet().gain[2];
        const int32_t frames = 300;
        Buffers in(c.inputs, frames);
        Buffers out(c.outputs, frames);
        for (int32_t j = 0; j < c.inputs; ++j)
            for (int32_t s = 0; s < frames; ++s)
                in.data[j][s] = std::sin(0.05f * static_cast<float>(s * (j + 1)));
        for (auto& channel : out.data)
            std::fill(channel.begin(), channel.end(), 9.0f);
        run(engine, in, out, frames, 128);
        for (int32_t o = 0; o < c.outputs; ++o)
            for (int32_t s = 0; s < frames; ++s)
            {
                if (c.inputs == 0)
                {
                    ASSERT_EQ(out.data[o][s], 0.0f) << c.inputs << "->" << c.outputs << " o " << o;
                    continue;
                }
                if (o >= c.inputs)
                {
                    // An extra output must copy the bits of output o % inputs, including its
                    // echoes; with 2 inputs and 3 outputs, output 2 repeats output 0.
                    ASSERT_TRUE(sameBits(out.data[o][s], out.data[o % c.inputs][s]))
                        << c.inputs << "->" << c.outputs << " o " << o;
                    continue;
                }
                // Tap 0 reads the frame just written, tap 2 the one 60 back.
                const float x = in.data[o][s];
                // Before frame 60 there is no history for tap 2, so only tap 0 adds to the echo
                // sum.
                const float sum = x * gain0 + (s >= 60 ? in.data[o][s - 60] * gain2 : 0.0f);
                ASSERT_NEAR(out.data[o][s], x - sum * 0.99999994f, 1e-6f)
                    << c.inputs << "->" << c.outputs << " o " << o << " frame " << s;
            }
        if (c.inputs > 0)
            EXPECT_NE(out.data[0][100], 0.0f);
    }
}

TEST(TapDelayEngineChannels, InPlaceBuffersGiveTheSameOutput)
{
    for (const ChannelCase& c : {ChannelCase{2, 2}, ChannelCase{1, 2}})
    {
        TapDelayEngine separate;
        TapDelayEngine inPlace;
        for (TapDelayEngine* engine : {&separate, &inPlace})
        {
            prepareEngine(*engine, 44100.0f, c.inputs, c.outputs);
            setPattern(*engine, 44100.0f, 20, 0, {{0, -6.0f}, {1, -12.0f}});
        }
        const int32_t frames = 500;
        Buffers in(c.inputs, frames);
        for (int32_t s = 0; s < frames; ++s)
            for (int32_t j = 0; j < c.inputs; ++j)
                in.data[j][s] = std::cos(0.01f * static_cast<float>(s + 40 * j));
        Buffers out(c.outputs, frames);
        run(separate, in, out, frames, 100);

        // The host's output buffers hold the input of the channels they share.
        Buffers shared(c.outputs, frames);
        // Only the channels that have an input are filled; an output beyond the inputs starts with
        // whatever the shared buffer holds.
        for (int32_t j = 0; j < c.inputs; ++j)
            std::copy(in.data[j].begin(), in.data[j].end(), shared.data[j].begin());
        // The same buffers serve as input and output, so the engine must read each input frame
        // before it writes over it.
        run(inPlace, shared, shared, frames, 100);
        for (int32_t o = 0; o < c.outputs; ++o)
            for (int32_t s = 0; s < frames; ++s)
                ASSERT_TRUE(sameBits(shared.data[o][s], out.data[o][s]))
                    << "o " << o << " frame " << s;
    }
}

TEST(TapDelayEngineBypass, FadesOutAndInOver50msAndBringsTheEarlierEchoesBack)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 1, 1, 0.5f, 6.0f);
    // Position 2 at spacing 1000 with predelay 1000 sounds 1000 + 2 × 1000 frames after its input.
    setPattern(engine, 44100.0f, 1000, 1000, {{2, 0.0f}}); // echo after 3000 frames
    Buffers in(1, 1);
    Buffers out(1, 1);
    auto frame = [&](float input)
    {
        in.data[0][0] = input;
        engine.processBlock(nullptr, in.in(), out.out(), 1);
        return out.data[0][0];
    };
    auto inner = [&] { return PerFrameReference::inner(engine); };

    EXPECT_FLOAT_EQ(frame(1.0f), 1.9952623f); // the impulse, with output gain
    for (int32_t s = 1; s < 10; ++s)
        frame(0.0f);

    engine.setBypass(true);
    int32_t fadeOut = 0;
    while (inner().fadeState < 0)
    {
        EXPECT_EQ(frame(0.0f), 0.0f);
        ++fadeOut;
    }
    // The fade out takes 2205 frames, 50 ms at 44100 Hz, and the output stays silent throughout
    // because the input is zero.
    EXPECT_EQ(fadeOut, 2205);
    EXPECT_EQ(inner().rendering, Rendering::Bypass);
    // 10 frames before bypass plus 2204 rendered during the fade give 2214 frames of effect, which
    // the echo countdown has used up.
    const int32_t effectFrames = 10 + fadeOut - 1; // the switching frame renders bypass

    // Bypass passes the input without output gain, faded in.
    int32_t fadeIn = 0;
    float previous = 0.0f;
    while (inner().fadeState > 0)
    {
        const float output = frame(0.25f);
        EXPECT_GE(output, previous);
        // In bypass the output is the input times the fade gain alone, with no output gain, and it
        // never drops.
        EXPECT_EQ(output, 0.25f * inner().fadeGain);
        previous = output;
        ++fadeIn;
    }
    // One frame fewer than the fade out, because the frame that switches already renders bypass.
    EXPECT_EQ(fadeIn, 2204);
    for (int32_t s = 0; s < 1000; ++s)
        ASSERT_EQ(frame(0.25f), 0.25f);

    // The lines held still: the echo of the impulse is still due after
    // 3000 - effectFrames rendered frames of the effect.
    frame(0.0f);
    engine.setBypass(false);
    int32_t frames = 0;
    while (inner().fadeState < 0)
    {
        frame(0.0f);
        ++frames;
    }
    // The lines held still during bypass, so the echo falls 3000 - 2214 = 786 frames into the
    // effect after bypass ends.
    const int32_t due = 3000 - effectFrames;
    for (int32_t s = 1; s < due; ++s)
        ASSERT_EQ(frame(0.0f), 0.0f) << s;
    const InnerState state = inner();
    // The echo is still being faded in, so its expected gain is a blend of the fade gain and 1
    // weighted by fadeFactor.
    const float gain = state.fadeFactor * state.fadeGain + (1.0f - state.fadeFactor);
    EXPECT_NEAR(frame(0.0f), -1.9952623f * gain, 1e-6f);
    EXPECT_EQ(frame(0.0f), 0.0f);
    EXPECT_EQ(frames, 2205);
}

TEST(TapDelayEngineBypass, TapSetChangeWaitsUntilBypassEnds)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setBypass(true);
    // Reset right after setBypass makes bypass take effect at once, with no fade.
    engine.reset();
    engine.setDelayTime(50.0f);
    EXPECT_EQ(PerFrameReference::inner(engine).rendering, Rendering::Bypass);
    Buffers in(2, 4096);
    Buffers out(2, 4096);
    run(engine, in, out, 4096, 512);
    InnerState state = PerFrameReference::inner(engine);
    EXPECT_EQ(state.crossfadePosition, 1.0f);
    // The crossfade has not moved after 4096 frames: the new set waits while bypass lasts.
    EXPECT_NE(state.playingIndex, state.nextIndex);

    engine.setBypass(false);
    // After 2205 frames, the 50 ms fade back to the effect, the postponed crossfade is running.
    run(engine, in, out, 2205, 512);
    state = PerFrameReference::inner(engine);
    EXPECT_EQ(state.rendering, Rendering::Crossfade);
    EXPECT_LT(state.crossfadePosition, 1.0f);
}

TEST(TapDelayEngineTempo, TempoChangeFadesOnlyTheEchoes)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 1, 1);
    engine.setDelaySync(true);
    // One sixteenth at the starting tempo of 100 bpm is 150 ms, which is 6615 samples at 44100 Hz.
    engine.setDelayNumerator(1.0f); // one sixteenth: 150 ms at 100 bpm
    engine.setDelayDenominator(1.0f);
    engine.setTapLevel(0, 0.0f);
    engine.setTapActive(0, true);
    engine.reset();
    ASSERT_EQ(engine.editedTapSet().spacingSamples, 6615);

    Buffers in(1, 1);
    Buffers out(1, 1);
    auto frame = [&](float input)
    {
        in.data[0][0] = input;
        engine.processBlock(nullptr, in.in(), out.out(), 1);
        return out.data[0][0];
    };
    auto inner = [&] { return PerFrameReference::inner(engine); };
    // Echoes of a steady input, at the first tap (predelay = spacing).
    for (int32_t s = 0; s < 20000; ++s)
        frame(0.5f);

    // A tempo change fades the echoes out and keeps the dry signal at full level.
    engine.setTempo(120.0f, 4, 4);
    int32_t fadeOut = 0;
    while (inner().tempoFadeState < 0)
    {
        const float output = frame(0.5f);
        // Dry untouched: what is missing from the input is the faded echo.
        const InnerState state = inner();
        if (state.tempoFadeState < 0)
            EXPECT_NEAR(output, 0.5f - 0.5f * 0.99999994f * state.tempoFadeGain, 1e-6f);
        ++fadeOut;
    }
    // The fade lasts 6615 frames, as long as the old spacing; afterwards a sixteenth at 120 bpm is
    // 125 ms, or 5512 whole samples.
    EXPECT_EQ(fadeOut, 6615);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 5512); // 125 ms at 120 bpm

    // The lines were cleared: no echo until the new spacing has passed since.
    for (int32_t s = 1; s < 5512; ++s)
        ASSERT_EQ(frame(0.5f), 0.5f) << s;
    // The first echo of the refilled line arrives exactly one new spacing after the fade ended.
    EXPECT_LT(frame(0.5f), 0.5f);
    for (int32_t s = 0; s < 20000; ++s)
        frame(0.5f);
    EXPECT_EQ(inner().tempoFadeState, 0);
    EXPECT_EQ(inner().tempoFadeGain, 1.0f);
    // At steady state the echo of the constant input almost cancels the dry, so the sum is near
    // zero.
    EXPECT_NEAR(frame(0.5f), 0.0f, 1e-6f);
}

TEST(TapDelayEngineCrossfade, LastsAbout027Seconds)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setDelayTime(10.0f);
    Buffers in(2, 100000);
    Buffers out(2, 100000);
    auto crossfading = [&]
    {
        const InnerState state = PerFrameReference::inner(engine);
        return state.playingIndex != state.nextIndex;
    };
    int32_t frames = 0;
    float previous = 1.0f;
    // Runs frame by frame while the playing and next sets differ, and requires the crossfade
    // position to fall on every frame.
    while (crossfading())
    {
        run(engine, in, out, 1, 1);
        ++frames;
        if (!crossfading())
            break;
        const float position = PerFrameReference::inner(engine).crossfadePosition;
        ASSERT_LT(position, previous);
        previous = position;
    }
    // 11903 frames is about 0.27 s at 44100 Hz; at the end the position returns to 1 and the
    // engine renders single samples again.
    EXPECT_EQ(frames, 11903);
    const InnerState state = PerFrameReference::inner(engine);
    EXPECT_EQ(state.crossfadePosition, 1.0f);
    EXPECT_EQ(state.rendering, Rendering::Sample);
}

TEST(TapDelayEngineCrossfade, EditsDuringACrossfadeMakeOnePendingSet)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setDelayTime(10.0f);
    auto inner = [&] { return PerFrameReference::inner(engine); };
    const int32_t playing = inner().playingIndex;
    const int32_t next = inner().nextIndex;
    Buffers in(2, 12000);
    Buffers out(2, 12000);
    run(engine, in, out, 100, 100);

    for (float ms : {20.0f, 30.0f, 40.0f})
        engine.setDelayTime(ms);
    InnerState state = inner();
    const int32_t pending = state.editIndex;
    // The pending set takes the third index after playing and next, (next + 1) % 3.
    EXPECT_EQ(pending, (next + 1) % 3);
    EXPECT_NE(pending, playing);
    EXPECT_EQ(state.nextSet.spacingSamples, 441);
    EXPECT_EQ(engine.editedTapSet().spacingSamples, 1764);
    // The lines are sized from the crossfade target's 441-sample spacing, 6615 + 17 × 441, and the
    // pending 40 ms set does not count yet.
    EXPECT_EQ(state.lineLength, 6615 + 17 * 441);

    // The running crossfade ends; the old next plays and the pending set is faded in.
    while (inner().playingIndex == playing)
        run(engine, in, out, 1, 1);
    state = inner();
    EXPECT_EQ(state.playingIndex, next);
    EXPECT_EQ(state.nextIndex, pending);
    EXPECT_EQ(state.crossfadePosition, 1.0f);
    // Once the pending set becomes next, the lines are laid out for its 1764-sample spacing.
    EXPECT_EQ(state.lineLength, 6615 + 17 * 1764);
    int32_t frames = 0;
    while (inner().playingIndex != inner().nextIndex)
    {
        run(engine, in, out, 1, 1);
        ++frames;
    }
    // The second crossfade takes the same 11903 frames and ends with the pending set playing and
    // being edited.
    EXPECT_EQ(frames, 11903);
    state = inner();
    EXPECT_EQ(state.playingIndex, pending);
    EXPECT_EQ(state.editIndex, pending);
    EXPECT_TRUE(sameTapSet(state.playingSet, engine.editedTapSet()));
}

TEST(TapDelayEngineCrossfade, ResetMakesTheNewestSetSoundAtOnce)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2);
    engine.setDelayTime(10.0f);
    Buffers in(2, 200);
    Buffers out(2, 200);
    run(engine, in, out, 200, 200);
    engine.setDelayTime(20.0f);
    engine.setDryWet(1.0f);
    engine.setOutputGain(-12.0f);
    engine.reset();
    const InnerState state = PerFrameReference::inner(engine);
    // Reset drops the crossfade and the glides: the newest set plays at once, each gain equals its
    // target, and the lines are sized for 882 samples, 20 ms.
    EXPECT_EQ(state.playingIndex, state.editIndex);
    EXPECT_EQ(state.nextIndex, state.editIndex);
    EXPECT_EQ(state.playingSet.spacingSamples, 882);
    EXPECT_EQ(state.rendering, Rendering::Sample);
    EXPECT_EQ(state.wet, state.wetTarget);
    EXPECT_EQ(state.dry, state.dryTarget);
    EXPECT_EQ(state.outputGain, state.outputGainTarget);
    EXPECT_EQ(state.lineLength, 6615 + 17 * 882);
}

struct MeterCase
{
    int32_t block;
    std::vector<bool> publishedAfter;
};

TEST(TapDelayEngineMeters, PublishOnceMoreThanASixtiethOfASecondHasPassed)
{
    // At 44100 Hz a sixtieth of a second is 735 frames. Blocks of 512 publish on every second
    // block (1024 > 735), blocks of 735 only on the second (735 is not more), and empty blocks
    // never publish.
    const MeterCase cases[] = {
        {512, {false, true, false, true, false, true}},
        {1024, {true, true, true}},
        {735, {false, true, false, true}},
        {0, {false, false, false}},
    };
    for (const MeterCase& c : cases)
    {
        TapDelayEngine engine;
        prepareEngine(engine, 44100.0f, 2, 2);
        Buffers in(2, 1024);
        Buffers out(2, 1024);
        float elapsed = 0.0f;
        for (size_t b = 0; b < c.publishedAfter.size(); ++b)
        {
            engine.processBlock(nullptr, in.in(), out.out(), c.block);
            elapsed = elapsed + static_cast<float>(c.block) / 44100.0f;
            EXPECT_EQ(engine.metersReady, c.publishedAfter[b]) << "block " << c.block << " #" << b;
            // Clearing the flag as the owner would lets each block's result be checked on its own.
            engine.metersReady = false;
        }
        // elapsedSeconds is compared exactly with the test's own float sum, added in the same
        // order, block by block.
        EXPECT_EQ(engine.elapsedSeconds, elapsed);
    }
}

struct PeakCase
{
    int32_t channels;
    std::vector<float> amplitudes;
    float left;
    float right;
};

TEST(TapDelayEngineMeters, PublishedPairFollowsTheChannelRule)
{
    // One channel fills both meters, two map left and right, three take the second and third
    // channels, and none reports zero.
    const PeakCase cases[] = {
        {1, {0.3f}, 0.3f, 0.3f},
        {2, {0.8f, 0.2f}, 0.8f, 0.2f},
        {3, {0.5f, 0.1f, 0.9f}, 0.1f, 0.9f},
        {0, {}, 0.0f, 0.0f},
    };
    for (const PeakCase& c : cases)
    {
        TapDelayEngine engine;
        prepareEngine(engine, 44100.0f, c.channels, c.channels, 0.0f); // dry only: out = in
        Buffers in(c.channels, 1024);
        Buffers out(c.channels, 1024);
        for (int32_t j = 0; j < c.channels; ++j)
        {
            // The negative spike is the larger, so the peaks are magnitudes of the samples.
            in.data[j][100] = -c.amplitudes[j];
            in.data[j][600] = 0.5f * c.amplitudes[j];
        }
        engine.processBlock(nullptr, in.in(), out.out(), 1024);
        ASSERT_TRUE(engine.metersReady);
        EXPECT_EQ(engine.inputPeakL, c.left) << c.channels;
        EXPECT_EQ(engine.inputPeakR, c.right) << c.channels;
        // Dry only, so the output peaks equal the input peaks.
        EXPECT_EQ(engine.outputPeakL, c.left) << c.channels;
        EXPECT_EQ(engine.outputPeakR, c.right) << c.channels;
    }
}

TEST(TapDelayEngineMeters, PeaksCoverEveryFrameSinceTheLastPublication)
{
    TapDelayEngine engine;
    prepareEngine(engine, 44100.0f, 2, 2, 0.0f);
    Buffers loud(2, 512);
    Buffers quiet(2, 512);
    Buffers out(2, 512);
    loud.data[0][3] = 0.8f;
    loud.data[1][500] = -0.6f;
    quiet.data[0][7] = 0.2f;
    engine.processBlock(nullptr, loud.in(), out.out(), 512);
    engine.processBlock(nullptr, quiet.in(), out.out(), 512);
    ASSERT_TRUE(engine.metersReady);
    EXPECT_EQ(engine.inputPeakL, 0.8f);
    EXPECT_EQ(engine.inputPeakR, 0.6f);
    // After publishing, the running input peak is back at the floor.
    EXPECT_EQ(PerFrameReference::inner(engine).inputPeaks[0], TapDelayEngine::kPeakFloor);

    engine.metersReady = false;
    engine.processBlock(nullptr, quiet.in(), out.out(), 512);
    engine.processBlock(nullptr, quiet.in(), out.out(), 512);
    ASSERT_TRUE(engine.metersReady);
    EXPECT_EQ(engine.inputPeakL, 0.2f);
    // The right channel was silent in both quiet blocks, so it reports the floor value, and the
    // loud blocks from before the last publication no longer count.
    EXPECT_EQ(engine.inputPeakR, TapDelayEngine::kPeakFloor);
    EXPECT_EQ(engine.outputPeakL, 0.2f);
}

// The same calls on two engines: one processes blocks, the other steps the
// documented per-frame order on lines re-laid as documented. Every output
// sample, every published value and every sample of the lines must be
// bit-identical.
struct EquivalenceCase
{
    const char* name;
    float sampleRate;
    int32_t inputs;
    int32_t outputs;
    bool delaySync;
    int32_t maxBlock;
};

void PrintTo(const EquivalenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PerFrameEquivalenceTest : public testing::TestWithParam<EquivalenceCase>
{
protected:
    // A fixed seed makes every run draw the same sequence of changes, block lengths and inputs.
    uint32_t state = 2463534242u;
    // A xorshift generator with shifts 13, 17 and 5.
    uint32_t draw()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // The top 24 bits divided by 2^24 give a float in [0, 1).
    float uniform() { return static_cast<float>(draw() >> 8) / 16777216.0f; }
    bool bypassed = false;

    // One random change, applied alike to both engines.
    void change(EnginePair& pair, int32_t inputs)
    {
        // Every random value is drawn before pair.change, since the lambda runs once per engine
        // and must apply identical values to both.
        const uint32_t kind = draw() % 9;
        const float value = uniform();
        const int32_t k = static_cast<int32_t>(draw() % kNumTapPositions);
        const auto channels = static_cast<int32_t>(draw() % static_cast<uint32_t>(inputs + 1));
        // The bypass toggle is kept outside the lambda for the same reason, so both engines switch
        // the same way.
        if (kind == 3)
            bypassed = !bypassed;
        pair.change(
            [&](TapDelayEngine& engine)
            {
                TapDelayEngine* e = &engine;
                switch (kind)
                {
                case 0:
                    e->applyParameter(kDelayTimeId, 5.0f + value * 300.0f);
                    break;
                case 1:
                    // Values below 0.3 request predelay 0; the rest spread over 0 to 200.
                    e->applyParameter(kPredelayTimeId, value < 0.3f ? 0.0f : value * 200.0f);
                    break;
                case 2:
                    e->applyParameter(kTapLevelEditFirstId + k, value * 40.0f - 30.0f);
                    // Every kind-2 change both sets a level and flips the on state of the
                    // position.
                    e->applyParameter(kTapActiveEditFirstId + k,
                                      e->editedTapSet().active[k] ? 0.0f : 1.0f);
                    break;
                case 3:
                    e->setBypass(bypassed);
                    break;
                case 4:
                    e->setTempo(60.0f + value * 120.0f, 4, value < 0.5f ? 4 : 8);
                    break;
                case 5:
                    e->setDryWet(value);
                    e->setOutputGain(value * 48.0f - 24.0f);
                    break;
                case 6:
                    // The position index k doubles as the delay numerator.
                    e->applyParameter(kDelayNumeratorId, static_cast<float>(k));
                    break;
                case 7:
                    if (value < 0.2f)
                        e->reset();
                    break;
                default:
                    // As the owner does when a block brings another buffer count.
                    if (value < 0.3f)
                        e->setInputChannels(channels);
                    break;
                }
            });
    }
};

TEST_P(PerFrameEquivalenceTest, BlocksMatchThePerFrameOrderBitForBit)
{
    const EquivalenceCase& c = GetParam();
    EnginePair pair;
    pair.change(
        [&](TapDelayEngine& e)
        {
            prepareEngine(e, c.sampleRate, c.inputs, c.outputs);
            e.setDelaySync(c.delaySync);
            e.setDelayTime(40.0f);
            for (int32_t k = 0; k < kNumTapPositions; k += 3)
            {
                e.setTapActive(k, true);
                e.setTapLevel(k, 20.0f * std::log10(0.9f / static_cast<float>(k + 1)));
            }
            e.reset();
        });

    const int32_t totalFrames = 250000;
    Buffers in(c.inputs, c.maxBlock);
    int32_t publications = 0;
    for (int32_t done = 0; done < totalFrames;)
    {
        if (draw() % 3 == 0)
            change(pair, c.inputs);
        // Block lengths include 0 and the maximum block.
        const int32_t n = static_cast<int32_t>(draw() % static_cast<uint32_t>(c.maxBlock + 1));
        for (int32_t j = 0; j < c.inputs; ++j)
            for (int32_t s = 0; s < n; ++s)
                in.data[j][s] = draw() % 50 == 0 ? 0.0f : uniform() * 2.0f - 1.0f;
        pair.run(in, n, c.outputs);
        // A fatal mismatch inside pair.run ends the test, so later steps do not repeat the same
        // failure.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(pair.blocks.metersReady, pair.frames.metersReady) << "at frame " << done;
        if (pair.blocks.metersReady)
        {
            expectSameState(pair.blocks, pair.frames);
            // Comparing the lines only on every 16th publication keeps the cost of 250000 frames
            // down.
            if (++publications % 16 == 0)
                expectSameLines(pair.blocks, pair.lines);
            // Both engines clear the meter flag and elapsed time together, so the next publication
            // is decided from the same state.
            pair.blocks.metersReady = pair.frames.metersReady = false;
            pair.blocks.elapsedSeconds = pair.frames.elapsedSeconds = 0.0f;
        }
        done += n;
    }
    expectSameState(pair.blocks, pair.frames);
    expectSameLines(pair.blocks, pair.lines);
}

INSTANTIATE_TEST_SUITE_P(
    TapDelayEngine, PerFrameEquivalenceTest,
    testing::Values(EquivalenceCase{"Stereo44100", 44100.0f, 2, 2, false, 1100},
                    EquivalenceCase{"StereoSynced48000LongBlocks", 48000.0f, 2, 2, true, 9000},
                    EquivalenceCase{"MonoToStereo", 44100.0f, 1, 2, false, 700},
                    EquivalenceCase{"TwoToThree", 22050.0f, 2, 3, true, 300},
                    EquivalenceCase{"NoInput", 44100.0f, 0, 2, false, 600},
                    EquivalenceCase{"RunsShorterThanTheHeadroom", 200.0f, 2, 2, false, 50}),
    [](const testing::TestParamInfo<EquivalenceCase>& info)
    { return std::string(info.param.name); });

// Realtime, processing and the setters never reach the heap, whatever
// happens to the lines: steady, crossfading, bypassing, smoothing, tempo
// fades that empty the lines and lay them out anew, growth and shrinking,
// channel counts going down and up again, meter publication. Off realtime,
// the same lines take their memory where they are, which the counter sees.
TEST(TapDelayEngineAllocation, RealtimeProcessingAllocatesNothing)
{
    for (const bool realtime : {true, false})
    {
        TapDelayEngine engine;
        prepareEngine(engine, 48000.0f, 2, 2);
        // 100 ms with all positions sounding gives the lines enough work across every kind of
        // change below.
        engine.applyParameter(kDelayTimeId, 100.0f);
        for (int32_t k = 0; k < kNumTapPositions; ++k)
            engine.applyParameter(kTapActiveEditFirstId + k, 1.0f);
        engine.reset();
        engine.setRealtime(realtime);
        // Three input buffers are prepared while the engine is set up for two, so block 900 can
        // ask for a third channel.
        Buffers in(3, 512);
        Buffers out(2, 512);
        for (int32_t s = 0; s < 512; ++s)
            in.data[0][s] = in.data[1][s] = in.data[2][s] = std::sin(0.1f * static_cast<float>(s));

        int64_t allocations = 0;
        for (int32_t block = 0; block < 1200; ++block)
        {
            allocation_hooks::startCounting();
            if (block == 10)
                engine.applyParameter(kTapLevelEditFirstId, -3.0f);
            if (block == 100)
                engine.setBypass(true);
            if (block == 150)
                engine.setBypass(false);
            if (block == 200)
            {
                engine.setDryWet(0.8f);
                engine.setOutputGain(-3.0f);
            }
            if (block == 250)
                engine.setTempo(140.0f, 3, 4);
            if (block == 300)
                engine.applyParameter(kDelaySyncId, 1.0f);
            if (block == 350)
                engine.setTempo(40.0f, 4, 4);
            if (block >= 500 && block < 700)
                engine.applyParameter(kDelayTimeId,
                                      100.0f + 4.5f * static_cast<float>(block - 500));
            if (block == 520)
                engine.applyParameter(kDelaySyncId, 0.0f);
            if (block == 800)
                engine.setInputChannels(1);
            if (block == 850)
                engine.setInputChannels(2);
            // In realtime the third channel is not granted and the engine stays at two input rows;
            // off realtime it gets a third row, and the counter records the allocation.
            if (block == 900)
                engine.setInputChannels(3); // more than set up: limited while realtime
            engine.processBlock(nullptr, in.in(), out.out(), 512);
            allocations += allocation_hooks::stopCounting();
        }
        const InnerState state = PerFrameReference::inner(engine);
        if (realtime)
        {
            EXPECT_EQ(allocations, 0);
            EXPECT_EQ(state.inputRows, 2);
        }
        else
        {
            EXPECT_GT(allocations, 0);
            EXPECT_EQ(state.inputRows, 3);
        }
        // By the end, every tempo fade and bypass fade has finished.
        EXPECT_EQ(state.tempoFadeState, 0);
        EXPECT_EQ(state.fadeState, 0);
        engine.setRealtime(false);
    }
}

} // namespace
} // namespace Morlune2

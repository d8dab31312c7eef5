// Cost of one stereo frame of the delay engine at 48 kHz in 512-frame blocks,
// against a plain loop that sums sixteen taps from the same lines.

#include "bench_audio.h"
#include "tap_delay_engine.h"
#include "tap_set_change.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace Morlune2;

namespace
{

constexpr float kSampleRate = 48000.0f;
constexpr int32_t kBlock = 512;
constexpr int32_t kChannels = BenchAudio<kBlock>::kChannels;

using Stereo = BenchAudio<kBlock>;

// 100 ms spacing, auto predelay, the first `taps` positions active.
void prepare(TapDelayEngine& engine, int32_t taps)
{
    engine.setSampleRate(kSampleRate);
    engine.setInputChannels(kChannels);
    engine.setAuxChannels(0);
    engine.setOutputChannels(kChannels);
    engine.setDryWet(0.5f);
    engine.setOutputGain(0.0f);
    engine.setDelayTime(100.0f);
    for (int32_t k = 0; k < taps; ++k)
    {
        engine.setTapLevel(k, 20.0f * std::log10(1.0f / static_cast<float>(k + 2)));
        engine.setTapActive(k, true);
    }
    engine.reset();
}

void setFrameCounter(benchmark::State& state)
{
    // Seconds per frame, shown with an SI prefix (n for ns).
    state.counters["per_frame"] = benchmark::Counter(
        kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runEngine(benchmark::State& state, TapDelayEngine& engine, bool crossfading)
{
    Stereo audio;
    for (auto _ : state)
    {
        // A change begun before every block keeps a crossfade running.
        if (crossfading)
            beginTapSetChange(engine);
        engine.processBlock(nullptr, audio.inputs, audio.outputs, kBlock);
        benchmark::DoNotOptimize(audio.output[0].data());
        benchmark::ClobberMemory();
    }
    setFrameCounter(state);
}

void BM_Steady16Taps(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, 16);
    runEngine(state, engine, false);
}

void BM_Crossfade16Taps(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, 16);
    runEngine(state, engine, true);
}

void BM_Steady4Taps(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, 4);
    runEngine(state, engine, false);
}

void BM_Bypass(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, 16);
    engine.setBypass(true);
    Stereo audio;
    // The fade out and in, 50 ms each, in 0.2 s.
    for (int32_t block = 0; block < 19; ++block)
        engine.processBlock(nullptr, audio.inputs, audio.outputs, kBlock);
    runEngine(state, engine, false);
}

// Sixteen taps at a steady mix, 0 (dry only) or 0.5, once the gains have
// settled: both cost the same.
void BM_SteadyDryWet(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, 16);
    engine.setDryWet(static_cast<float>(state.range(0)) / 100.0f);
    Stereo audio;
    for (int32_t block = 0; block < 200; ++block)
        engine.processBlock(nullptr, audio.inputs, audio.outputs, kBlock);
    runEngine(state, engine, false);
}

// Sixteen taps of the engine's set summed from plain ring buffers of the
// engine's length, with nothing else.
void BM_Reference16Taps(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, 16);
    const TapSet set = engine.editedTapSet();
    // Room for the furthest tap.
    const int32_t length = 16 * set.spacingSamples + set.predelaySamples + 1;
    std::vector<float> rows[kChannels];
    float* lines[kChannels];
    for (int32_t c = 0; c < kChannels; ++c)
    {
        rows[c].assign(static_cast<size_t>(length), 0.0f);
        lines[c] = rows[c].data();
    }
    int32_t write = 0;
    Stereo audio;
    for (auto _ : state)
    {
        for (int32_t s = 0; s < kBlock; ++s)
        {
            for (int32_t c = 0; c < kChannels; ++c)
            {
                float* line = lines[c];
                line[write] = audio.inputs[c][s];
                float sum = 0.0f;
                for (int32_t k = 0; k < kNumTapPositions; ++k)
                {
                    int32_t position = write - k * set.spacingSamples - set.predelaySamples;
                    if (position < 0)
                        position += length;
                    sum = sum + line[position] * set.gain[k];
                }
                audio.outputs[c][s] = line[write] - sum;
            }
            if (++write == length)
                write = 0;
        }
        benchmark::DoNotOptimize(audio.output[0].data());
        benchmark::ClobberMemory();
    }
    setFrameCounter(state);
}

// With --benchmark_repetitions, the fastest run is the figure least disturbed
// by other work on the machine.
double fastest(const std::vector<double>& runs)
{
    return *std::min_element(runs.begin(), runs.end());
}

} // namespace

BENCHMARK(BM_Reference16Taps)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Steady16Taps)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Crossfade16Taps)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Steady4Taps)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Bypass)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SteadyDryWet)->Arg(0)->Arg(50)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();

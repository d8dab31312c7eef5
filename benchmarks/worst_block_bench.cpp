// The slowest block, not the mean, of the delay engine while its timing
// moves: 48 kHz stereo in 256-frame blocks, sixteen taps. Each iteration
// runs one scenario block by block and counts the slowest block as the
// iteration's time; a steady crossfade, timed the same way, is the yardstick.
// Blocks are timed in the CPU time of the thread, page faults included, so
// that time the thread spends waiting for a core on a busy machine is not
// counted.

#include "bench_audio.h"
#include "param_ids.h"
#include "tap_delay_engine.h"
#include "tap_set_change.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

using namespace Morlune2;

namespace
{

constexpr float kSampleRate = 48000.0f;
constexpr int32_t kBlock = 256;
constexpr int32_t kChannels = BenchAudio<kBlock>::kChannels;

using Audio = BenchAudio<kBlock>;

// Sixteen taps; free timing at delayMs, or synced to 16 sixteenths.
void prepare(TapDelayEngine& engine, bool synced, float delayMs, float bpm)
{
    engine.setSampleRate(kSampleRate);
    engine.setTempo(bpm, 4, 4);
    engine.setInputChannels(kChannels);
    engine.setAuxChannels(0);
    engine.setOutputChannels(kChannels);
    engine.applyParameter(kDryWetId, 0.5f);
    engine.applyParameter(kOutputGainId, 0.0f);
    engine.applyParameter(kPredelaySyncId, 0.0f);
    engine.applyParameter(kPredelayTimeId, 0.0f); // auto: the predelay follows the spacing
    engine.applyParameter(kDelayNumeratorId, 16.0f);
    engine.applyParameter(kDelayDenominatorId, 1.0f); // "16"
    engine.applyParameter(kDelayTimeId, delayMs);
    engine.applyParameter(kDelaySyncId, synced ? 1.0f : 0.0f);
    for (int32_t k = 0; k < kNumTapPositions; ++k)
    {
        engine.applyParameter(kTapActiveEditFirstId + k, 1.0f);
        engine.applyParameter(kTapLevelEditFirstId + k, -3.0f - static_cast<float>(k));
    }
    engine.reset();
    engine.setRealtime(true);
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Runs blocks with the given change before each and returns the slowest
// block's seconds, the change included.
template <typename Change>
double slowestBlock(TapDelayEngine& engine, Audio& audio, int32_t blocks, Change change)
{
    double slowest = 0.0;
    for (int32_t b = 0; b < blocks; ++b)
    {
        const double start = threadSeconds();
        change(b);
        engine.processBlock(nullptr, audio.inputs, audio.outputs, kBlock);
        const double end = threadSeconds();
        benchmark::DoNotOptimize(audio.output[0].data());
        benchmark::ClobberMemory();
        slowest = std::max(slowest, end - start);
        engine.metersReady = false;
    }
    return slowest;
}

// Reports each iteration's slowest block as its time, and the slowest of all
// iterations as the counter "slowest".
class SlowestBlocks
{
public:
    explicit SlowestBlocks(benchmark::State& state) : state(state) {}
    ~SlowestBlocks() { state.counters["slowest"] = benchmark::Counter(slowest * 1e6); }
    void add(double seconds)
    {
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
    }

private:
    benchmark::State& state;
    double slowest = 0.0;
};

// Blocks that a scenario gives to let the fades and crossfades it starts run out.
constexpr int32_t kSettleBlocks = 160; // 0.85 s

void runUntimed(TapDelayEngine& engine, Audio& audio, int32_t blocks)
{
    slowestBlock(engine, audio, blocks, [](int32_t) {});
}

void BM_WorstBlockSteadyCrossfade(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, false, 100.0f, 120.0f);
    Audio audio;
    runUntimed(engine, audio, kSettleBlocks);
    SlowestBlocks blocks(state);
    for (auto _ : state)
        blocks.add(slowestBlock(engine, audio, kSettleBlocks,
                                [&](int32_t) { beginTapSetChange(engine); }));
}

// 16 taps of 16 sixteenths, the tempo going between 120 and 40 bpm: the
// tempo fade empties the lines and lays them out for 6 s or 2 s spacings.
void BM_WorstBlockTempoChange(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, true, 100.0f, 120.0f);
    Audio audio;
    runUntimed(engine, audio, kSettleBlocks);
    SlowestBlocks blocks(state);
    bool slow = false;
    for (auto _ : state)
    {
        slow = !slow;
        blocks.add(slowestBlock(engine, audio, kSettleBlocks,
                                [&](int32_t b)
                                {
                                    if (b == 0)
                                        engine.setTempo(slow ? 40.0f : 120.0f, 4, 4);
                                }));
    }
}

// Free mode, "Delay Time" automated from 100 to 1000 ms over two seconds,
// a new value every block; the way back is not timed.
void BM_WorstBlockDelaySweep(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, false, 100.0f, 120.0f);
    Audio audio;
    runUntimed(engine, audio, kSettleBlocks);
    SlowestBlocks blocks(state);
    constexpr int32_t kSweepBlocks = 375;
    for (auto _ : state)
    {
        blocks.add(slowestBlock(engine, audio, kSweepBlocks,
                                [&](int32_t b)
                                {
                                    const float ms =
                                        100.0f + 900.0f * static_cast<float>(b) /
                                                     static_cast<float>(kSweepBlocks - 1);
                                    engine.applyParameter(kDelayTimeId, ms);
                                }));
        state.PauseTiming();
        engine.applyParameter(kDelayTimeId, 100.0f);
        runUntimed(engine, audio, 2 * kSettleBlocks);
        state.ResumeTiming();
    }
}

// Two input channels become one and then two again, as when a host hands
// over fewer buffers, with 1000 ms spacings (17 s lines).
void BM_WorstBlockChannelChange(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, false, 1000.0f, 120.0f);
    Audio audio;
    runUntimed(engine, audio, kSettleBlocks);
    SlowestBlocks blocks(state);
    for (auto _ : state)
    {
        blocks.add(slowestBlock(engine, audio, 40,
                                [&](int32_t b)
                                {
                                    if (b == 0)
                                        engine.setInputChannels(1);
                                    if (b == 20)
                                        engine.setInputChannels(2);
                                }));
    }
}

// A set re-applied (A/B switch, undo, a state load) that changes all eight
// timing settings in one block, between a synced and a free set.
void BM_WorstBlockTimingSetSwitch(benchmark::State& state)
{
    TapDelayEngine engine;
    prepare(engine, true, 100.0f, 40.0f);
    Audio audio;
    runUntimed(engine, audio, kSettleBlocks);
    SlowestBlocks blocks(state);
    bool free = false;
    for (auto _ : state)
    {
        free = !free;
        blocks.add(
            slowestBlock(engine, audio, kSettleBlocks,
                         [&](int32_t b)
                         {
                             if (b != 0)
                                 return;
                             const float sync = free ? 0.0f : 1.0f;
                             engine.applyParameter(kPredelaySyncId, sync);
                             engine.applyParameter(kPredelayTimeId, free ? 5000.0f : 0.0f);
                             engine.applyParameter(kPredelayNumeratorId, free ? 2.0f : 17.0f);
                             engine.applyParameter(kPredelayDenominatorId, free ? 4.0f : 0.0f);
                             engine.applyParameter(kDelaySyncId, sync);
                             engine.applyParameter(kDelayTimeId, free ? 1000.0f : 100.0f);
                             engine.applyParameter(kDelayNumeratorId, free ? 1.0f : 16.0f);
                             engine.applyParameter(kDelayDenominatorId, free ? 4.0f : 0.0f);
                         }));
    }
}

double fastest(const std::vector<double>& runs)
{
    return *std::min_element(runs.begin(), runs.end());
}

} // namespace

// Each block timed by hand; the fastest of the repetitions beside the median.
#define WORST_BLOCK_BENCHMARK(function)                                                            \
    BENCHMARK(function)                                                                            \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMicrosecond)                                                            \
        ->ComputeStatistics("min", fastest)

WORST_BLOCK_BENCHMARK(BM_WorstBlockSteadyCrossfade);
WORST_BLOCK_BENCHMARK(BM_WorstBlockTempoChange);
WORST_BLOCK_BENCHMARK(BM_WorstBlockDelaySweep);
WORST_BLOCK_BENCHMARK(BM_WorstBlockChannelChange);
WORST_BLOCK_BENCHMARK(BM_WorstBlockTimingSetSwitch);

BENCHMARK_MAIN();

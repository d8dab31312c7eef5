// Cost of EffProcessor::process against the engine's processBlock alone, for
// short and long blocks, with and without parameter points.

#include "test_host.h"

#include "param_ids.h"
#include "param_table.h"
#include "tap_delay_engine.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

constexpr int32 kChannels = 2;

// Stereo noise, the same for every run.
struct NoiseBuffers
{
    // Both vectors of each channel get frames samples. The pointer arrays point into this object's
    // vectors, so a copy would still point at the original's buffers.
    explicit NoiseBuffers(int32 frames)
    {
        // A fixed seed gives the same samples on every run.
        std::minstd_rand random(1);
        std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
        for (int32 channel = 0; channel < kChannels; ++channel)
        {
            input[channel].resize(frames);
            output[channel].resize(frames);
            for (float& value : input[channel])
                value = sample(random);
            inputs[channel] = input[channel].data();
            outputs[channel] = output[channel].data();
        }
    }

    std::vector<float> input[kChannels];
    std::vector<float> output[kChannels];
    float* inputs[kChannels];
    float* outputs[kChannels];
};

void BM_EngineProcessBlock(benchmark::State& state)
{
    // The block length, 32 or 512 frames, from the registrations below.
    const auto frames = static_cast<int32>(state.range(0));
    NoiseBuffers buffers(frames);
    const ParamTable table;
    // One normalized default per id from 0 to kSetLastId, which plainOf then turns into the plain
    // values the engine takes.
    float defaults[kSetLastId + 1];
    for (int32 id = 0; id <= kSetLastId; ++id)
        defaults[id] = table.defaultNormalized(id);

    // Set up as the processor sets up its engine.
    TapDelayEngine engine;
    engine.setSampleRate(44100.0f);
    engine.setTempo(100.0f, 4, 4);
    for (int32 id = 0; id <= kSetLastId; ++id)
        engine.applyParameter(id, table.plainOf(id, defaults));
    engine.setInputChannels(kChannels);
    engine.setAuxChannels(0);
    engine.setOutputChannels(kChannels);
    engine.reset();

    for (auto _ : state)
    {
        engine.processBlock(nullptr, buffers.inputs, buffers.outputs, frames);
        // Cleared after every block, so that each timed block starts with the flag cleared.
        engine.metersReady = false;
        benchmark::DoNotOptimize(buffers.output[0].data());
    }
    // Counting frames as items makes the rate per frame, so 32- and 512-frame blocks compare
    // directly.
    state.SetItemsProcessed(state.iterations() * frames);
}

// Two blocks' worth of host automation: two knobs that move every block and
// two queues that repeat the value already applied.
void addPoints(ParameterChanges& changes, double movingValue)
{
    // With 0.4, dry/wet gets 0.4 and output gain 0.6; with 0.6 the two swap, so both knobs change
    // on every block.
    const ParamPoint points[] = {{kDryWetId, movingValue},
                                 {kOutputGainId, 1.0 - movingValue},
                                 {kDelayTimeId, 0.2},
                                 {kTapLevelEditFirstId, 0.85}};
    for (const ParamPoint& point : points)
    {
        int32 index;
        // A null queue leaves that parameter out; each point sits at sample offset 0.
        if (IParamValueQueue* queue = changes.addParameterData(point.id, index))
            queue->addPoint(0, point.value, index);
    }
}

void runProcessor(benchmark::State& state, bool withPoints)
{
    const auto frames = static_cast<int32>(state.range(0));
    NoiseBuffers buffers(frames);
    TestHost host;
    EffProcessor& processor = host.processor();

    HostProcessData data;
    // Host buffers for 32-bit float samples, with the noise attached as input and output bus 0.
    data.prepare(processor, 0, kSample32);
    data.setChannelBuffers(kInput, 0, buffers.inputs, kChannels);
    data.setChannelBuffers(kOutput, 0, buffers.outputs, kChannels);
    data.numSamples = frames;
    ProcessContext context{};
    // Tempo 100 in 4/4, flagged valid, matches the engine-only setup's setTempo(100, 4, 4).
    context.state = ProcessContext::kTempoValid;
    context.tempo = 100.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    data.processContext = &context;

    // Built once outside the timed loop, so their construction is not measured.
    ParameterChanges changes[2];
    addPoints(changes[0], 0.4);
    addPoints(changes[1], 0.6);
    ParameterChanges none;

    int32 block = 0;
    for (auto _ : state)
    {
        // block++ & 1 alternates 0, 1, 0, 1, handing the 0.4 and 0.6 lists to successive blocks.
        data.inputParameterChanges = withPoints ? &changes[block++ & 1] : &none;
        processor.process(data);
        benchmark::DoNotOptimize(buffers.output[0].data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ProcessorProcess(benchmark::State& state)
{
    runProcessor(state, false);
}
void BM_ProcessorProcessWithPoints(benchmark::State& state)
{
    runProcessor(state, true);
}

// Each case runs at 32 and at 512 frames per block.
BENCHMARK(BM_EngineProcessBlock)->Arg(32)->Arg(512);
BENCHMARK(BM_ProcessorProcess)->Arg(32)->Arg(512);
BENCHMARK(BM_ProcessorProcessWithPoints)->Arg(32)->Arg(512);

} // namespace

BENCHMARK_MAIN();

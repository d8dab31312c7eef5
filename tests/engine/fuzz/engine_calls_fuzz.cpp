// libFuzzer target over the delay engine's public calls, in any order and
// with any values a host could make them send: set-up, channel counts,
// sample rates, tempo, parameters, realtime on and off, blocks. Realtime, the
// supplier of line memory runs only where the input says, so that the lines
// also run out of memory. Faults show through AddressSanitizer and
// UndefinedBehaviorSanitizer, and a sample that is not finite traps.

#include "line_chunk_supplier.h"
#include "param_ids.h"
#include "param_table.h"
#include "tap_delay_engine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace Morlune2;

namespace
{

// Channels and rates stay where a realtime engine's memory for a line of the
// longest timing (it is had when going realtime) stays within the fuzzer's.
constexpr int32_t kMaxChannels = 4;
constexpr int32_t kMaxBlock = 4096;
// Frames per input, so that one input runs in well under a second.
constexpr int64_t kMaxFrames = 1 << 20;

// The input read front to back; past its end every value is 0.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    float unit() { return static_cast<float>(u16()) / 65535.0f; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

float sampleRate(Input& in)
{
    static const float kRates[] = {
        8000.0f,  22050.0f, 44100.0f,  48000.0f,
        96000.0f, 0.0f,     -48000.0f, std::numeric_limits<float>::quiet_NaN()};
    const uint8_t pick = in.byte();
    if (pick < sizeof(kRates) / sizeof(kRates[0]))
        return kRates[pick];
    return 1.0f + static_cast<float>(in.u16()) * 1.5f;
}

struct Buffers
{
    float samples[2 * kMaxChannels][kMaxBlock] = {};
    float* inputs[kMaxChannels] = {};
    float* outputs[kMaxChannels] = {};
};

void processBlock(TapDelayEngine& engine, Input& in, Buffers& b, int32_t inputs, int32_t outputs,
                  int32_t frames)
{
    const bool inPlace = (in.byte() & 1) != 0;
    uint32_t noise = in.u16();
    for (int32_t c = 0; c < kMaxChannels; ++c)
    {
        b.inputs[c] = b.samples[c];
        b.outputs[c] = inPlace ? b.samples[c] : b.samples[kMaxChannels + c];
    }
    for (int32_t c = 0; c < inputs; ++c)
        for (int32_t i = 0; i < frames; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            b.inputs[c][i] = static_cast<float>(static_cast<int32_t>(noise)) * 4.656613e-10f;
        }
    engine.processBlock(nullptr, b.inputs, b.outputs, frames);
    for (int32_t c = 0; c < outputs; ++c)
        for (int32_t i = 0; i < frames; ++i)
            if (!std::isfinite(b.outputs[c][i]))
                __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Rounds of the supplier happen only where the input asks for them.
    static const LineChunkSupplier::Hold hold;
    static const ParamTable table;
    static Buffers buffers;
    Input in(data, size);
    TapDelayEngine engine;
    int32_t inputs = 0;
    int32_t outputs = 0;
    int64_t frames = 0;
    while (!in.done() && frames < kMaxFrames)
    {
        switch (in.byte() % 11)
        {
        case 0:
            engine.setSampleRate(sampleRate(in));
            break;
        case 1:
        {
            const float bpm = static_cast<float>(in.u16()) * 0.01f;
            const auto numerator = static_cast<int8_t>(in.byte());
            const auto denominator = static_cast<int8_t>(in.byte());
            engine.setTempo(bpm, numerator, denominator);
            break;
        }
        case 2:
            inputs = in.byte() % (kMaxChannels + 1);
            engine.setInputChannels(inputs);
            break;
        case 3:
            outputs = in.byte() % (kMaxChannels + 1);
            engine.setOutputChannels(outputs);
            break;
        case 4:
            engine.setAuxChannels(in.byte() % 3);
            break;
        case 5:
        {
            // Plain values as the processor sends them, from a normalized one.
            const uint32_t id = in.byte() % (kPasteId + 1);
            const float normalized = in.unit();
            const float plain = static_cast<int32_t>(id) < kNumTableEntries
                                    ? table.toPlain(static_cast<int32_t>(id), normalized)
                                    : normalized;
            engine.applyParameter(id, plain);
            break;
        }
        case 6:
        {
            const int32_t n = in.u16() % (kMaxBlock + 1);
            processBlock(engine, in, buffers, inputs, outputs, n);
            frames += n;
            break;
        }
        case 7:
            engine.reset();
            break;
        case 8:
            engine.setRealtime((in.byte() & 1) != 0);
            break;
        case 9:
            LineChunkSupplier::runRound();
            break;
        case 10:
            // Long stretches without a set-up call between them.
            for (int32_t blocks = in.byte() % 64; blocks > 0 && frames < kMaxFrames; --blocks)
            {
                processBlock(engine, in, buffers, inputs, outputs, 512);
                frames += 512;
            }
            break;
        }
    }
    return 0;
}

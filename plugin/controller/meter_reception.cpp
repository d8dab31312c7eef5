// The receiving end of the processor's meter blocks: level meters, the mirror
// of values changed inside the processor, the numerator menus, the easy tap
// view's displays and the maximum-delay read-outs.

#include "eff_controller.h"

#include "controller_param_table.h"
#include "meter_block.h"
#include "param_ids.h"
#include "tap_delay_engine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace MyCompanyName
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

constexpr float kFastFallPerSecond = 0.5f;          // 30 dB per second
constexpr float kSlowFallFactor = 0.25f;            // 7.5 dB per second
constexpr float kMeterUnitsPerDecade = 0.33333334f; // one meter unit is 60 dB

// Meter order: fast input L, R, output L, R, then the same four slow.
constexpr ParamID kMeterIds[EffController::kNumMeters] = {
    kInputLId,     kInputRId,     kOutputLId,     kOutputRId,
    kInputSlowLId, kInputSlowRId, kOutputSlowLId, kOutputSlowRId,
};

// The peak floor keeps log10 of silence finite.
float meterLevel(float peak)
{
    return std::log10(peak + TapDelayEngine::kPeakFloor) * kMeterUnitsPerDecade + 1.f;
}

// Falls by fall, holds a higher level, stays within 0..1 (not a number: 0).
float advanceMeter(float meter, float fall, float level)
{
    meter = meter - fall;
    if (level > meter)
        meter = level;
    if (meter > 1.f)
        meter = 1.f;
    else if (!(meter >= 0.f))
        meter = 0.f;
    return meter;
}

// A block value as a parameter can hold it: within 0..1, not a number as 0.
float heldValue(float value)
{
    if (!(value >= 0.f))
        return 0.f;
    return value > 1.f ? 1.f : value;
}

bool readBlock(const DataExchangeBlock& block, MeterBlock& meterBlock)
{
    if (block.blockID == InvalidDataExchangeBlockID || !block.data ||
        block.size < sizeof(MeterBlock))
        return false;
    // the data carries no alignment promise
    std::memcpy(&meterBlock, block.data, sizeof(MeterBlock));
    return true;
}

} // namespace

void PLUGIN_API EffController::queueOpened(DataExchangeUserContextID /*userContextID*/,
                                           uint32 /*blockSize*/,
                                           TBool& /*dispatchOnBackgroundThread*/)
{
}

void PLUGIN_API EffController::queueClosed(DataExchangeUserContextID /*userContextID*/) {}

void PLUGIN_API EffController::onDataExchangeBlocksReceived(
    DataExchangeUserContextID /*userContextID*/, uint32 numBlocks, DataExchangeBlock* blocks,
    TBool /*onBackgroundThread*/)
{
    if (!blocks)
        return;

    MeterBlock newest;
    bool haveNewest = false;
    for (uint32 b = 0; b < numBlocks; ++b)
    {
        MeterBlock block;
        if (!readBlock(blocks[b], block))
            continue;
        advanceMeters(block);
        mirrorChangedValues(block);
        newest = block;
        haveNewest = true;
    }
    if (haveNewest)
        showNewestBlock(newest);
}

void EffController::advanceMeters(const MeterBlock& block)
{
    const float levels[4] = {meterLevel(block.inputPeakL), meterLevel(block.inputPeakR),
                             meterLevel(block.outputPeakL), meterLevel(block.outputPeakR)};
    const float fastFall = block.elapsedSeconds * kFastFallPerSecond;
    const float slowFall = fastFall * kSlowFallFactor;
    for (int m = 0; m < kNumMeters; ++m)
    {
        const bool fast = m < 4;
        meterValues[m] = advanceMeter(meterValues[m], fast ? fastFall : slowFall, levels[m % 4]);
    }
    for (int m = 0; m < kNumMeters; ++m)
        setParamNormalized(kMeterIds[m], meterValues[m]);
}

// Values changed inside the processor, each reported as an edit of its own.
// Only registered parameters are reported, with the value the parameter holds.
void EffController::mirrorChangedValues(const MeterBlock& block)
{
    for (int k = 0; k < MeterBlock::kNumValues; ++k)
    {
        if ((block.changedMask & (uint64_t{1} << k)) == 0)
            continue;
        const auto id = static_cast<ParamID>(k);
        setParamNormalized(id, block.values[k]);
        if (getParameterObject(id))
            reportEdit(id, getParamNormalized(id));
    }
}

void EffController::showNewestBlock(const MeterBlock& newest)
{
    float values[MeterBlock::kNumValues];
    for (int k = 0; k < MeterBlock::kNumValues; ++k)
        values[k] = heldValue(newest.values[k]);

    followNumeratorMenu(kPredelayNumeratorId, kPredelayNumeratorMenuId, values);
    followNumeratorMenu(kDelayNumeratorId, kDelayNumeratorMenuId, values);
    showEasyTapView(newest, values);

    const ParamTable& table = controllerParamTable;
    setParamNormalized(kMaxDelayTimeId, table.toNormalized(kMaxDelayTimeId, newest.maxDelayMs));
    setParamNormalized(kMaxDelayBarsId, table.toNormalized(kMaxDelayBarsId, newest.maxDelayBars));
}

// Place k on a line on which place n - 1 is at 1.0.
void EffController::showEasyTapView(const MeterBlock& newest, const float* values)
{
    const ParamTable& table = controllerParamTable;
    const float taps = table.toPlain(kNumberOfTapsId, values[kNumberOfTapsId]);
    const float skips = table.toPlain(kNumberOfSkipsId, values[kNumberOfSkipsId]);
    const auto places = static_cast<int32>(taps + skips);
    const int64_t spacing = newest.tapSpacingSamples;
    const int64_t predelay = newest.predelaySamples;
    const int64_t denominator = (places - 1) * spacing + predelay;
    for (int k = 0; k < kNumTapPositions; ++k)
    {
        const int64_t numerator = k * spacing + predelay;
        float position;
        if (denominator == 0)
            position = numerator > 0 ? 1.f : 0.f;
        else
            position = static_cast<float>(numerator) / static_cast<float>(denominator);
        setParamNormalized(kTapEzFirstId + k, position);
        setParamNormalized(kSkipsEzFirstId + k, position);

        const bool off = static_cast<int32>(values[kTapActiveEditFirstId + k]) == 0;
        setParamNormalized(kSkipActiveEzFirstId + k, off && k < places ? 1. : 0.);
    }
    for (int k = 0; k < kNumTapPositions; ++k)
    {
        const bool on = values[kTapActiveEditFirstId + k] != 0.f;
        setParamNormalized(kTapLevelEzFirstId + k, on ? values[kTapLevelEditFirstId + k] : 0.f);
    }
}

void EffController::followNumeratorMenu(ParamID numeratorId, ParamID menuId, const float* values)
{
    const ParamTable& table = controllerParamTable;
    const auto numerator = static_cast<int32>(numeratorId);
    const float current = table.toPlain(numerator, static_cast<float>(getParamNormalized(menuId)));
    const float wanted = table.toPlain(numerator, values[numeratorId]);
    if (current != wanted)
        setParamNormalized(menuId, table.toNormalized(numerator, wanted));
}

} // namespace MyCompanyName

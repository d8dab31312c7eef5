#include "param_table.h"

#include <cmath>

namespace {

// Default tap pattern: levels repeat every five taps, only the first five
// positions can be on.
constexpr int kPatternLength = 5;
constexpr float kDefaultTapLevelDb[kPatternLength] = {-9.0f, -6.0f, -7.5f, -12.0f, -3.0f};
constexpr float kDefaultTapActive[kPatternLength] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f};

float logOffsetToNormalized(float x, float a, float b, float o)
{
    const float r = 1.0f / (a + o);
    return std::log((x + o) * r) / std::log((b + o) * r);
}

float logOffsetToPlain(float y, float a, float b, float o)
{
    const float lnA = std::log(a + o);
    return std::exp((std::log(b + o) - lnA) * y + lnA) - o;
}

// Truncation toward zero through a 32-bit integer where one can hold the
// value; larger magnitudes are whole numbers already, NaN stays NaN.
float truncateToWhole(float v)
{
    if (v > -2147483648.0f && v < 2147483648.0f)
        return static_cast<float>(static_cast<int32_t>(v));
    return v;
}

bool inTable(int32_t id)
{
    return id >= 0 && id < kNumTableEntries;
}

}  // namespace

ParamTable::ParamTable()
{
    for (int32_t id = 0; id < kNumTableEntries; ++id)
        curve[id] = kNoCurve;

    auto set = [this](int32_t id, float def, float lo, float hi, ParamCurve c) {
        defaultValue[id] = def;
        minValue[id] = lo;
        maxValue[id] = hi;
        curve[id] = c;
    };
    set(kABId, 0.0f, 0.0f, 1.0f, kLinear);
    set(kBypassId, 0.0f, 0.0f, 1.0f, kLinear);
    set(kEditTapsId, 0.0f, 0.0f, 1.0f, kLinear);
    set(kPredelaySyncId, 1.0f, 0.0f, 1.0f, kLinear);
    set(kPredelayTimeId, 100.0f, 0.0f, 5000.0f, kLinear);
    set(kPredelayNumeratorId, 0.0f, 0.0f, 17.0f, kIntLinear);
    set(kPredelayDenominatorId, 1.0f, 0.0f, 4.0f, kIntLinear);
    set(kDelaySyncId, 1.0f, 0.0f, 1.0f, kLinear);
    set(kDelayTimeId, 100.0f, 5.0f, 1000.0f, kLinear);
    set(kDelayNumeratorId, 1.0f, 0.0f, 16.0f, kIntLinear);
    set(kDelayDenominatorId, 1.0f, 0.0f, 4.0f, kIntLinear);
    set(kDryWetId, 0.5f, 0.0f, 1.0f, kLinear);
    set(kOutputGainId, 0.0f, -24.0f, 24.0f, kLinear);
    set(kMaxDelayTimeId, 0.0f, 0.0f, 100000.0f, kLinear);
    set(kMaxDelayBarsId, 0.0f, 0.0f, 10000.0f, kLinear);

    // The easy-pattern defaults describe the default tap pattern: the
    // quietest sounding tap, the sounding taps and the skips among them.
    float quietestDb = 0.0f;
    int32_t taps = 0;
    int32_t skips = 0;
    for (int32_t k = 0; k < kNumTapPositions; ++k)
    {
        const float active = k < kPatternLength ? kDefaultTapActive[k] : 0.0f;
        const float levelDb = kDefaultTapLevelDb[k % kPatternLength];
        set(kTapActiveEditFirstId + k, active, 0.0f, 1.0f, kLinear);
        if (k < kPatternLength)
        {
            if (active != 0.0f)
            {
                ++taps;
                if (levelDb < quietestDb)
                    quietestDb = levelDb;
            }
            else
            {
                ++skips;
            }
        }
        set(kTapLevelEditFirstId + k, levelDb, -60.0f, 0.0f, kLinear);
    }
    set(kTapRangeId, quietestDb, -60.0f, -0.001f, kLinear);
    set(kNumberOfTapsId, static_cast<float>(taps), 0.0f, 16.0f, kIntLinear);
    set(kNumberOfSkipsId, static_cast<float>(skips), 0.0f, 16.0f, kIntLinear);
}

float ParamTable::toNormalized(int32_t id, float x) const
{
    if (!inTable(id))
        return -1.0f;
    const float a = minValue[id];
    const float b = maxValue[id];
    switch (curve[id])
    {
    case kIntLinear:
    case kLinear:
        return (x - a) / (b - a);
    case kDecibel:
        if (x > 1e-25f)
            return 20.0f * std::log10(x) / (b - a) + 1.0f;
        return -1.0f;
    case kExponential:
    {
        const float r = 1.0f / a;
        return std::log(x * r) / std::log(b * r);
    }
    case kSquareRoot:
        return (std::sqrt(x) - std::sqrt(a)) / (std::sqrt(b) - std::sqrt(a));
    case kCubeRoot:
        return (std::cbrt(x) - std::cbrt(a)) / (std::cbrt(b) - std::cbrt(a));
    case kLogOffset1:
        return logOffsetToNormalized(x, a, b, 1.0f);
    case kLogOffset4:
        return logOffsetToNormalized(x, a, b, 4.0f);
    case kLogOffset16:
        return logOffsetToNormalized(x, a, b, 16.0f);
    default:
        return -1.0f;
    }
}

float ParamTable::toPlain(int32_t id, float y) const
{
    if (!inTable(id))
        return -1.0f;
    const float a = minValue[id];
    const float b = maxValue[id];
    switch (curve[id])
    {
    case kIntLinear:
        return truncateToWhole((b - a) * y + a);
    case kLinear:
        return (b - a) * y + a;
    case kDecibel:
        return std::pow(10.0f, (y - 1.0f) * (b - a) * 0.05f);
    case kExponential:
        return a * std::exp(std::log(b / a) * y);
    case kSquareRoot:
    {
        const float s = std::sqrt(a) + (std::sqrt(b) - std::sqrt(a)) * y;
        return s * s;
    }
    case kCubeRoot:
    {
        const float c = std::cbrt(a) + (std::cbrt(b) - std::cbrt(a)) * y;
        return c * c * c;
    }
    case kLogOffset1:
        return logOffsetToPlain(y, a, b, 1.0f);
    case kLogOffset4:
        return logOffsetToPlain(y, a, b, 4.0f);
    case kLogOffset16:
        return logOffsetToPlain(y, a, b, 16.0f);
    default:
        return -1.0f;
    }
}

float ParamTable::defaultNormalized(int32_t id) const
{
    return inTable(id) ? toNormalized(id, defaultValue[id]) : -1.0f;
}

float ParamTable::plainOf(int32_t id, const float* normalizedValues) const
{
    return inTable(id) ? toPlain(id, normalizedValues[id]) : -1.0f;
}

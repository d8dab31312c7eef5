/*
 * Builds, once, a table of default, range and curve for every parameter id, then converts values
 * through the curve functions of param_curve.h. The constructor first marks every entry as having
 * no curve, so an id it never sets keeps that mark with a zero default and range. It then fills in
 * the fixed parameters and derives the easy-pattern defaults from the five-position tap pattern.
 * Each conversion checks the id against the table before reading any array.
 */
#include "param_table.h"

namespace Morlune2
{

namespace
{

// Default tap pattern: levels repeat every five taps, only the first five
// positions can be on.
constexpr int kPatternLength = 5;
constexpr float kDefaultTapLevelDb[kPatternLength] = {-9.0f, -6.0f, -7.5f, -12.0f, -3.0f};
constexpr float kDefaultTapActive[kPatternLength] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f};

// Valid ids run from 0 to kNumTableEntries - 1, and every public method checks this before
// indexing the arrays.
bool inTable(int32_t id)
{
    return id >= 0 && id < kNumTableEntries;
}

} // namespace

ParamTable::ParamTable()
{
    for (int32_t id = 0; id < kNumTableEntries; ++id)
        curve[id] = kNoCurve;

    auto set = [this](int32_t id, float def, float lo, float hi, ParamCurve c)
    {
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
        // Positions from 5 up default to off, so only the first five can sound.
        const float active = k < kPatternLength ? kDefaultTapActive[k] : 0.0f;
        // Levels repeat with the pattern: position 7 takes index 2, which is -7.5 dB.
        const float levelDb = kDefaultTapLevelDb[k % kPatternLength];
        set(kTapActiveEditFirstId + k, active, 0.0f, 1.0f, kLinear);
        // With the default pattern, positions 0, 1, 3 and 4 sound and position 2 is a skip. That
        // gives 4 taps, 1 skip and a quietest sounding level of -12 dB; the -7.5 dB of the skipped
        // position does not count.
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

float ParamTable::toNormalized(int32_t id, float plain) const
{
    return inTable(id) ? curveToNormalized(curve[id], minValue[id], maxValue[id], plain) : -1.0f;
}

float ParamTable::toPlain(int32_t id, float normalized) const
{
    return inTable(id) ? curveToPlain(curve[id], minValue[id], maxValue[id], normalized) : -1.0f;
}

float ParamTable::defaultNormalized(int32_t id) const
{
    return inTable(id) ? toNormalized(id, defaultValue[id]) : -1.0f;
}

float ParamTable::plainOf(int32_t id, const float* normalizedValues) const
{
    return inTable(id) ? toPlain(id, normalizedValues[id]) : -1.0f;
}

} // namespace Morlune2

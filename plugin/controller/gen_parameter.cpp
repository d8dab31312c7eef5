/*
 * Builds host parameters whose text is the plain value of the controller's table entry, with the
 * parameter id as the table index. setUp fills the ParameterInfo and starts the value at the
 * table's default. toString turns a normalized value into the plain one through the table and
 * prints it with a printf format scaled by the display multiplier, or passes the normalized value
 * to a to-string callback. fromString reads a typed number back through the same table. The
 * constructor decides the form: the format form leaves both callbacks null, and the callback form
 * leaves format null.
 */
#include "gen_parameter.h"

#include "ascii_text.h"
#include "controller_param_table.h"

#include "base/source/fstring.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace MyCompanyName
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

// The arguments are swapped to fit FromStringFunc, which takes the value first, while the table
// takes the index first.
float tableToNormalized(float value, int32 index)
{
    return controllerParamTable.toNormalized(index, value);
}

// NaN compares unequal to 0, so it needs its own test to print "auto" as well.
void printPlainOrAuto(char8* out, int32 index, float normalized, const char8* format)
{
    if (normalized == 0.f || std::isnan(normalized))
    {
        std::snprintf(out, genParameter::kTextBufferSize, "auto");
        return;
    }
    const float plain = controllerParamTable.toPlain(index, normalized);
    std::snprintf(out, genParameter::kTextBufferSize, format, static_cast<double>(plain));
}

} // namespace

void predelayTimeToString(char8* out, int32 index, float normalized)
{
    // "%0.f" rounds to a whole number, so a plain value of 12.6 prints as "13 ms".
    printPlainOrAuto(out, index, normalized, "%0.f ms");
}

void predelayNumeratorToString(char8* out, int32 index, float normalized)
{
    printPlainOrAuto(out, index, normalized, "%0.f");
}

genParameter::genParameter(int32 flags, int32 id, const char8* title, const char8* format,
                           float displayMultiplier)
    : displayMultiplier(displayMultiplier), format(format)
{
    setUp(flags, id, title);
}

genParameter::genParameter(int32 flags, int32 id, const char8* title, ToStringFunc toString)
    : toStringCallback(toString), fromStringCallback(tableToNormalized)
{
    setUp(flags, id, title);
}

genParameter::~genParameter() = default;

void genParameter::setUp(int32 flags, int32 id, const char8* title)
{
    tableIndex = id;

    widenAscii(title, info.title);
    // There is no short title and no unit text, since any unit is already part of the printed
    // text.
    info.shortTitle[0] = 0;
    info.units[0] = 0;

    const float defaultNormalized = controllerParamTable.defaultNormalized(id);
    info.id = static_cast<ParamID>(id);
    info.stepCount = 0;
    info.defaultNormalizedValue = defaultNormalized;
    info.unitId = kRootUnitId;
    info.flags = flags;
    // The current value starts at the table's default, the same value the host is told.
    setNormalized(defaultNormalized);
}

void genParameter::toString(ParamValue valueNormalized, String128 string) const
{
    const float normalized = static_cast<float>(valueNormalized);
    char8 text[kTextBufferSize] = {};
    if (format)
    {
        const float plain = controllerParamTable.toPlain(tableIndex, normalized);
        // With "%.1f" and a multiplier of 100, a plain value of 0.25 prints as "25.0".
        std::snprintf(text, sizeof(text), format, static_cast<double>(plain * displayMultiplier));
    }
    else
    {
        toStringCallback(text, tableIndex, normalized);
    }
    // A callback may fill the whole buffer without ending it, so widenAscii is given a final zero
    // in any case.
    text[kTextBufferSize - 1] = 0;
    widenAscii(text, string);
}

bool genParameter::fromString(const TChar* string, ParamValue& valueNormalized) const
{
    if (!string)
        return false;
    double number = 0.;
    // Text that is not a number, such as "auto", is refused and leaves valueNormalized untouched.
    if (!String(string).scanFloat(number, 0, true))
        return false;
    // "inf", "nan" or a number beyond single precision is no value to set
    if (!std::isfinite(number) || std::fabs(number) > FLT_MAX)
        return false;

    const float value = static_cast<float>(number);
    float normalized;
    // The format form divides by the multiplier to undo the display scale, so with a multiplier of
    // 100, a typed 25 goes into the table as 0.25.
    if (format)
        normalized = controllerParamTable.toNormalized(tableIndex, value / displayMultiplier);
    else
        normalized = fromStringCallback(value, tableIndex);
    valueNormalized = normalized;
    return true;
}

} // namespace MyCompanyName

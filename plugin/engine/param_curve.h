#pragma once

#include <cstdint>

namespace Morlune2
{

// How a parameter's plain value maps onto 0..1.
enum ParamCurve : int32_t
{
    kIntLinear = 0, // linear, plain values truncated to whole numbers
    kLinear = 1,
    kDecibel = 2, // plain is a linear gain, the range is in dB
    kExponential = 3,
    kSquareRoot = 4,
    kCubeRoot = 5,
    kLogOffset1 = 6,
    kLogOffset4 = 7,
    kLogOffset16 = 8,
    kNoCurve = 9 // empty entry: every conversion gives -1
};

// Conversions of a value under a curve over the plain range a..b, in single
// precision and without clamping. kNoCurve and unknown kinds give -1.
float curveToNormalized(int32_t curve, float a, float b, float plain);
float curveToPlain(int32_t curve, float a, float b, float normalized);

} // namespace Morlune2

/*
 * Converts parameter values between the plain range a..b and 0..1 under a chosen curve. For each
 * curve the two functions undo each other, except that kIntLinear truncates plain values. The
 * offset-log curves share two helpers.
 */
#include "param_curve.h"

#include <cmath>

namespace Morlune2
{

namespace
{

float logOffsetToNormalized(float x, float a, float b, float o)
{
    // Shifts the range so its low end maps to 0. With a=0, b=15 and o=1, x=3 gives ln4/ln16 = 0.5.
    const float r = 1.0f / (a + o);
    return std::log((x + o) * r) / std::log((b + o) * r);
}

float logOffsetToPlain(float y, float a, float b, float o)
{
    // Interpolates in log space from a+o to b+o, then removes the offset. With a=0, b=15 and o=1,
    // y=0.5 gives exp(ln16·0.5)−1 = 3.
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

} // namespace

float curveToNormalized(int32_t curve, float a, float b, float x)
{
    switch (curve)
    {
    case kIntLinear:
    case kLinear:
        return (x - a) / (b - a);
    case kDecibel:
        // Gain 1 always maps to 1, because a enters only through b−a. With a=−60 and b=0, gain 0.1
        // (−20 dB) maps to 0.667.
        if (x > 1e-25f)
            return 20.0f * std::log10(x) / (b - a) + 1.0f;
        return -1.0f;
    case kExponential:
    {
        const float r = 1.0f / a;
        // With a=20 and b=20000, x≈632 maps to about ln(31.6)/ln(1000) = 0.5.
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

float curveToPlain(int32_t curve, float a, float b, float y)
{
    switch (curve)
    {
    case kIntLinear:
        // With a=0, b=10 and y=0.55, 5.5 becomes 5.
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

} // namespace Morlune2

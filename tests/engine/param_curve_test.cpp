/*
 * Checks curveToNormalized and curveToPlain against hand-worked points in both directions, then
 * pins the edge cases: values outside the range pass through unclamped, the decibel curve gives -1
 * for gains at or below a tiny threshold, and kNoCurve or an unknown kind gives -1 from both
 * calls.
 */
#include "param_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Morlune2
{

namespace
{

// Points worked out by hand from each curve's formula.
struct CurvePoint
{
    // The curve kind as a ParamCurve; a and b are the plain values that map to 0 and 1 (for
    // kDecibel the span b − a in dB).
    ParamCurve curve;
    float a;
    float b;
    float plain;
    float normalized;
};

// The points fit these formulas: kDecibel is 1 + dB/(b − a), so 0.1 (-20 dB) over -60..0 gives 1 −
// 20/60 = 2/3; kExponential is a·(b/a)^n, so 0.5 gives 20·√1000 = 632.46; the root curves use the
// root of plain, a and b, so cube roots of -8, -1 and 8 give (-1 + 2)/4 = 0.25; kLogOffsetN takes
// logs of plain + N, so 36 + 4 = 40 over 4..400 gives 0.5.
const CurvePoint kPoints[] = {
    {kDecibel, -60.0f, 0.0f, 1.0f, 1.0f},
    {kDecibel, -60.0f, 0.0f, 0.001f, 0.0f},
    {kDecibel, -60.0f, 0.0f, 0.1f, 2.0f / 3.0f},
    {kDecibel, -60.0f, 0.0f, 0.031622777f, 0.5f},
    {kDecibel, -24.0f, 24.0f, 10.0f, 1.0f + 20.0f / 48.0f},
    {kExponential, 20.0f, 20000.0f, 20.0f, 0.0f},
    {kExponential, 20.0f, 20000.0f, 632.45553f, 0.5f},
    {kExponential, 20.0f, 20000.0f, 20000.0f, 1.0f},
    {kSquareRoot, 0.0f, 100.0f, 25.0f, 0.5f},
    {kSquareRoot, 4.0f, 16.0f, 9.0f, 0.5f},
    {kSquareRoot, 4.0f, 16.0f, 16.0f, 1.0f},
    {kCubeRoot, 0.0f, 1000.0f, 125.0f, 0.5f},
    {kCubeRoot, -8.0f, 8.0f, 0.0f, 0.5f},
    {kCubeRoot, -8.0f, 8.0f, -1.0f, 0.25f},
    {kLogOffset1, 0.0f, 99.0f, 9.0f, 0.5f},
    {kLogOffset1, 0.0f, 99.0f, 99.0f, 1.0f},
    {kLogOffset4, 0.0f, 396.0f, 36.0f, 0.5f},
    {kLogOffset4, 6.0f, 996.0f, 96.0f, 0.5f},
    {kLogOffset16, 0.0f, 1584.0f, 144.0f, 0.5f},
    {kLogOffset16, 0.0f, 1584.0f, 0.0f, 0.0f},
    {kLinear, -60.0f, -0.001f, -12.0f, 48.0f / 59.999f},
};

float tolerance(float expected)
{
    // Relative tolerance of 2e-6, with an absolute floor of 2e-6 for expected values below 1 in
    // magnitude.
    return 2e-6f * std::max(1.0f, std::fabs(expected));
}

TEST(ParamCurve, ConvertsBothWaysByItsFormula)
{
    for (const CurvePoint& p : kPoints)
    {
        EXPECT_NEAR(curveToNormalized(p.curve, p.a, p.b, p.plain), p.normalized,
                    tolerance(p.normalized))
            << "curve " << p.curve << " plain " << p.plain;
        EXPECT_NEAR(curveToPlain(p.curve, p.a, p.b, p.normalized), p.plain, tolerance(p.plain))
            << "curve " << p.curve << " normalized " << p.normalized;
    }
}

TEST(ParamCurve, NothingIsClamped)
{
    EXPECT_NEAR(curveToNormalized(kSquareRoot, 0.0f, 100.0f, 400.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(curveToPlain(kExponential, 20.0f, 20000.0f, 2.0f), 20.0e6f, 20.0f);
    EXPECT_NEAR(curveToPlain(kDecibel, -60.0f, 0.0f, 1.5f), 31.622777f, 1e-4f);
}

TEST(ParamCurve, DecibelGivesMinusOneAtAndBelowItsThreshold)
{
    const float threshold = 1e-25f;
    // Zero, a negative gain and the threshold itself have no finite decibel value worth keeping,
    // and all give -1.
    for (float gain : {0.0f, -1.0f, threshold})
        EXPECT_EQ(curveToNormalized(kDecibel, -60.0f, 0.0f, gain), -1.0f) << gain;
    const float above = std::nextafter(threshold, 1.0f);
    // Just above the threshold the gain is -500 dB, so 1 − 500/60 is far below 0 yet still
    // returned.
    EXPECT_NEAR(curveToNormalized(kDecibel, -60.0f, 0.0f, above), 1.0f - 500.0f / 60.0f, 1e-5f);
}

TEST(ParamCurve, DecibelRoundTripsGains)
{
    // 1e-20 lies far below the -60 dB end of the range, so the round trip also holds where
    // normalized is strongly negative.
    for (float gain : {1e-20f, 1e-3f, 0.5f, 1.0f, 4.0f})
    {
        const float back =
            curveToPlain(kDecibel, -60.0f, 0.0f, curveToNormalized(kDecibel, -60.0f, 0.0f, gain));
        EXPECT_NEAR(back, gain, gain * 1e-5f) << gain;
    }
}

TEST(ParamCurve, NoCurveAndUnknownKindsGiveMinusOne)
{
    for (int32_t curve :
         {static_cast<int32_t>(kNoCurve), 10, -1, std::numeric_limits<int32_t>::max()})
    {
        EXPECT_EQ(curveToNormalized(curve, 0.0f, 1.0f, 0.5f), -1.0f) << curve;
        EXPECT_EQ(curveToPlain(curve, 0.0f, 1.0f, 0.5f), -1.0f) << curve;
    }
}

} // namespace

} // namespace Morlune2

// Texts of the parameters shown in their own unit, through the host's route:
// getParamStringByValue and getParamValueByString of the controller.

#include "controller_host.h"

#include "controller_param_table.h"
#include "gen_parameter.h"
#include "param_ids.h"

#include <cmath>

namespace MyCompanyName
{
namespace test
{
using namespace Morlune2;

namespace
{

// The controller's own table supplies the defaults and the plain-to-normalized conversion for the
// expected values.
const ParamTable& table = controllerParamTable;

class GenParameterTest : public ControllerTest
{
protected:
    // The normalized value read from typed text, or nothing when refused.
    bool read(ParamID id, const char* typedText, ParamValue& normalized)
    {
        std::u16string wide = typed(typedText);
        // read only reports whether the controller accepted the text. The refusal tests check that
        // normalized is left alone on failure.
        return controller->getParamValueByString(id, const_cast<TChar*>(wide.data()), normalized) ==
               kResultOk;
    }
};

struct ShownCase
{
    ParamID id;
    float plain;
    const char* shown;
};

TEST_F(GenParameterTest, ShowsThePlainValueInItsUnit)
{
    // Each case makes a plain value normalized through the table, then has the controller turn it
    // back into text in the parameter's unit.
    const ShownCase cases[] = {
        {kDryWetId, 0.5f, "50.0"},
        {kDelayTimeId, 250.f, "250 ms"},
        {kPredelayTimeId, 250.f, "250 ms"},
        {kOutputGainId, -6.f, "-6.0"},
        {kTapRangeId, -12.f, "-12.0"},
        {kNumberOfTapsId, 7.9f, "7"}, // truncated, not rounded
        {kNumberOfSkipsId, 3.f, "3"},
        {kDelayNumeratorId, 0.f, "0"}, // an index: the 0.5 entry
        {kPredelayNumeratorId, 5.f, "5"},
        {kMaxDelayTimeId, 2500.f, "2500 ms"},
        {kMaxDelayBarsId, 1.25f, "1.25 bars"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(text(c.id, table.toNormalized(c.id, c.plain)), c.shown);
    }
}

TEST_F(GenParameterTest, AutoAtNormalizedZeroOfThePredelayParameters)
{
    for (ParamID id : {kPredelayTimeId, kPredelayNumeratorId})
    {
        // For these two parameters, normalized 0 and NaN both show as "auto".
        EXPECT_EQ(text(id, 0.), "auto");
        EXPECT_EQ(text(id, std::nan("")), "auto");
    }
    // the same zero in the format form is a number
    EXPECT_EQ(text(kDryWetId, 0.), "0.0");
}

struct ReadCase
{
    ParamID id;
    const char* typed;
    float plain;
};

TEST_F(GenParameterTest, ReadsTypedNumbersBackThroughTheTable)
{
    const ReadCase cases[] = {
        {kDryWetId, "50", 0.5f},          {kDryWetId, "50%", 0.5f},
        {kDelayTimeId, "250 ms", 250.f},  {kOutputGainId, "1,5", 1.5f},
        {kOutputGainId, "x-12", -12.f},   {kTapRangeId, "-30.5 dB", -30.5f},
        {kPredelayTimeId, "0", 0.f},      {kPredelayTimeId, "120 ms", 120.f},
        {kPredelayNumeratorId, "7", 7.f}, {kNumberOfTapsId, "9", 9.f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // -5 lies outside 0 to 1, so any accepted read must overwrite it.
        ParamValue normalized = -5.;
        ASSERT_TRUE(read(c.id, c.typed, normalized));
        // Typed text must read to the same normalized value that the table gives for the plain
        // number.
        EXPECT_FLOAT_EQ(static_cast<float>(normalized), table.toNormalized(c.id, c.plain));
    }
}

TEST_F(GenParameterTest, WholeNumbersComeBackUnchanged)
{
    for (ParamID id : {kPredelayNumeratorId, kDelayNumeratorId, kNumberOfTapsId, kNumberOfSkipsId})
    {
        // the predelay numerator's 0 shows as "auto"
        for (int k = id == kPredelayNumeratorId ? 1 : 0; k <= 16; ++k)
        {
            ParamValue normalized = 0.;
            // Each whole number up to 16 must show as the same number once read, so reading and
            // display agree without rounding drift.
            ASSERT_TRUE(read(id, std::to_string(k).c_str(), normalized));
            EXPECT_EQ(text(id, normalized), std::to_string(k)) << "id " << id;
        }
    }
}

TEST_F(GenParameterTest, RefusesTextWithoutANumberAndChangesNothing)
{
    // None of these words holds a finite number: the empty string, NaN, infinity and an exponent
    // too large for a double.
    for (const char* word : {"auto", "abc", "", "nan", "inf", "1e999"})
    {
        for (ParamID id : {kPredelayTimeId, kPredelayNumeratorId, kOutputGainId})
        {
            SCOPED_TRACE(word);
            ParamValue normalized = 0.25;
            EXPECT_FALSE(read(id, word, normalized));
            // The refused read leaves the value as it was.
            EXPECT_EQ(normalized, 0.25);
        }
    }
}

TEST_F(GenParameterTest, TypedZeroShowsAsAutoAgain)
{
    ParamValue normalized = 0.5;
    // "0 ms" reads as normalized 0, which shows as "auto".
    ASSERT_TRUE(read(kPredelayTimeId, "0 ms", normalized));
    EXPECT_EQ(normalized, 0.);
    EXPECT_EQ(text(kPredelayTimeId, normalized), "auto");
}

TEST_F(GenParameterTest, ANumberOutOfRangeIsClampedWhenSet)
{
    ParamValue normalized = 0.;
    // Reading does not clamp: 2000 ms gives a normalized value above 1.
    ASSERT_TRUE(read(kDelayTimeId, "2000", normalized));
    EXPECT_GT(normalized, 1.);
    controller->setParamNormalized(kDelayTimeId, normalized);
    // setParamNormalized clamps the value to 1, which is the 1000 ms end of the range.
    EXPECT_EQ(value(kDelayTimeId), 1.);
    EXPECT_EQ(text(kDelayTimeId, value(kDelayTimeId)), "1000 ms");
}

TEST_F(GenParameterTest, HostSeesNormalizedValuesOnly)
{
    for (ParamID id : {kPredelayTimeId, kDelayTimeId, kDryWetId, kMaxDelayBarsId})
    {
        // For these parameters the controller's conversions are the identity, so the host only
        // ever sees normalized values.
        EXPECT_EQ(controller->normalizedParamToPlain(id, 0.37), 0.37);
        EXPECT_EQ(controller->plainParamToNormalized(id, 0.37), 0.37);
    }
}

TEST_F(GenParameterTest, StartsAtTheTableDefault)
{
    for (ParamID id :
         {kPredelayTimeId, kPredelayNumeratorId, kDelayTimeId, kDelayNumeratorId, kNumberOfSkipsId,
          kNumberOfTapsId, kTapRangeId, kDryWetId, kOutputGainId, kMaxDelayTimeId, kMaxDelayBarsId})
    {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfoByTag(id, info), kResultOk);
        const auto tableDefault = static_cast<ParamValue>(table.defaultNormalized(id));
        EXPECT_EQ(info.defaultNormalizedValue, tableDefault) << "id " << id;
        EXPECT_EQ(value(id), tableDefault) << "id " << id;
        // A step count of 0 shows these parameters to the host as continuous.
        EXPECT_EQ(info.stepCount, 0) << "id " << id;
    }
}

TEST(GenParameter, TitleIsWidenedAndCutAt127Characters)
{
    const std::string longTitle(200, 'T');
    // A 200-character title must be cut to 127 UTF-16 characters in the info's title.
    genParameter parameter(0, kDelayTimeId, longTitle.c_str(), "%.0f");
    const auto& title = parameter.getInfo().title;
    EXPECT_EQ(std::u16string(title), std::u16string(127, u'T'));
}

} // namespace
} // namespace test
} // namespace MyCompanyName

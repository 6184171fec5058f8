/*
 * Checks the two mappings between a param's plain value and the normalised 0 to 1 value of a MIDI
 * setting. The result depends on the param's range and optional logarithmic mapper, and on the
 * setting's own range and response curve. Both tests walk a table: a row builds a param info and a
 * setting, runs one conversion and compares within a tolerance.
 */
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/ParamValueMapping.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Math/IFunction.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vantry::Audio::Plugin;
using Vantry::DataModel::Objects::CLogPositionMapper;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::eParamTypeReal;

namespace {


// The mapper spans the same min and max as the param. A null mapper stands for a linear param.
CParamInfo MakeInfo(double min, double max, bool logarithmic = false)
{
    return CParamInfo(eParamTypeReal, "p", nullptr, nullptr, nullptr, min, max, min,
        logarithmic ? new CLogPositionMapper(static_cast<int>(eParamTypeReal), min, max) : nullptr);
}

void SetRange(CMIDICCSetting& setting, double min, double max, int curve)
{
    setting.SetMin(min);
    setting.SetMax(max);
    setting.SetCurve(curve);
}

// Takes the expected value from the library's own inverse, so the tables hold no curve formula of
// their own.
double InverseCurve(int curve, double x)
{
    const Vantry::Math::IFunction* pCurve = nullptr;
    const Vantry::Math::IFunction* pInverse = nullptr;
    Vantry::Math::GetResponseCurveFunctions(curve, pCurve, pInverse);
    return pInverse->GetValue(x);
}

// Rows fill the fields by position, so the field order must match the table. Here plain is the
// input and normalised the expected result.
struct SToCase
{
    const char* name;
    double infoMin, infoMax;
    bool logarithmic;
    double settingMin, settingMax;
    int curve;
    double plain;
    double normalised;
};

// The last two fields are swapped against SToCase: normalised is the input and plain the expected
// result.
struct SFromCase
{
    const char* name;
    double infoMin, infoMax;
    bool logarithmic;
    double settingMin, settingMax;
    int curve;
    double normalised;
    double plain;
};

} // namespace

TEST(ParamValueMappingTest, ToNormalizedCases)
{
    const int linear = Vantry::Math::eParamValueCurveLinear;
    const int exp = Vantry::Math::eParamValueCurveExp;
    // About 632.46, which is the same ratio, about 31.6, away from 20 and from 20000. On a
    // logarithmic scale that is the middle, 0.5.
    const double geometricMean = std::sqrt(20.0 * 20000.0);
    // With equal min and max there is no setting range to divide by, so the result is the distance
    // in param positions: 100 lies at 0.5 of 0 to 200 and 50 at 0.25, which gives 0.25.
    const SToCase cases[] = {
        {"linear middle", 0, 200, false, 0, 200, linear, 100, 0.5},
        {"beyond the maximum gives g(1)", 0, 200, false, 0, 200, linear, 300, 1.0},
        {"below the minimum gives g(0)", 0, 200, false, 0, 200, linear, -50, 0.0},
        {"equal min and max: offset from the minimum", 0, 200, false, 50, 50, linear, 100, 0.25},
        {"equal min and max at the minimum", 0, 200, false, 50, 50, linear, 50, 0.0},
        {"logarithmic mapper", 20, 20000, true, 20, 20000, linear, geometricMean, 0.5},
        {"Exp curve", 0, 200, false, 0, 200, exp, 100, InverseCurve(exp, 0.5)},
    };
    for (const SToCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CParamInfo info = MakeInfo(c.infoMin, c.infoMax, c.logarithmic);
        CMIDICCSetting setting;
        SetRange(setting, c.settingMin, c.settingMax, c.curve);
        EXPECT_NEAR(c.normalised, ParamValueToNormalized(info, setting, c.plain), 1e-9);
    }
}

TEST(ParamValueMappingTest, FromNormalizedCases)
{
    const int linear = Vantry::Math::eParamValueCurveLinear;
    const int exp = Vantry::Math::eParamValueCurveExp;
    const double geometricMean = std::sqrt(20.0 * 20000.0);
    // A setting range of 20 to 80 turns 1.0 into 80, not the param's 200, and a range of 50 to 50
    // turns any input into 50. Out-of-range input is limited first: 1.5 becomes 1 and gives 200,
    // while NaN becomes 0 and gives the minimum.
    const SFromCase cases[] = {
        {"linear middle", 0, 200, false, 0, 200, linear, 0.5, 100},
        {"setting range inside the param's", 0, 200, false, 20, 80, linear, 1.0, 80},
        {"equal min and max", 0, 200, false, 50, 50, linear, 0.7, 50},
        {"logarithmic mapper", 20, 20000, true, 20, 20000, linear, 0.5, geometricMean},
        {"Exp curve round trip", 0, 200, false, 0, 200, exp, InverseCurve(exp, 0.5), 100},
        {"above 1 clamps to 1", 0, 200, false, 0, 200, linear, 1.5, 200},
        {"below 0 clamps to 0", 0, 200, false, 0, 200, linear, -0.2, 0},
        {"NaN counts as 0", 0, 200, false, 0, 200, linear, kNaN, 0},
    };
    for (const SFromCase& c : cases)
    {
        // Names the row in a failure message, as the rows share one assertion.
        SCOPED_TRACE(c.name);
        const CParamInfo info = MakeInfo(c.infoMin, c.infoMax, c.logarithmic);
        CMIDICCSetting setting;
        SetRange(setting, c.settingMin, c.settingMax, c.curve);
        // Plain values reach about 632 here, so rounding errors are larger than for results
        // between 0 and 1, and the tolerance is wider.
        EXPECT_NEAR(c.plain, ParamValueFromNormalized(info, setting, c.normalised), 1e-6);
    }
}

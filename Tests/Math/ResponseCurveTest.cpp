/*
 * Checks the thirteen numbered response curves against a table of expected names and type ids,
 * then against their numeric behaviour. The table is indexed by kind, so its rows have to stay in
 * the order of the enum values. Function pairs come through GetPair, which hands out pointers to
 * shared instances that no test deletes. The later tests cover the inverse relation, known values,
 * and what lookups answer for kinds, names and words that do not exist.
 */
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TFunction.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

using namespace Vantry::Math;

namespace {

// The ids are compared as text with EXPECT_STREQ, so their mixture of upper and lower case counts.
const char* const kIdentity = "{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}";
const char* const kSquare = "{F31A0DDB-1670-420a-AA0B-4AED41271DBC}";
const char* const kSquareRoot = "{9BA5267D-D300-4315-8C25-BDF46423F139}";
const char* const kNormExp = "{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}";
const char* const kNormLog = "{94E073D9-BACD-49be-B08C-A70980F5E84E}";
const char* const kNormExp1 = "{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}";
const char* const kNormLog1 = "{10DF14BD-357A-4458-905B-369AD2FD8B21}";
const char* const kNormExp2 = "{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}";
const char* const kNormLog2 = "{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}";
const char* const kNormExp3 = "{F9CA1474-22AE-400b-AFC8-D9A077738A81}";
const char* const kNormLog3 = "{7F4CF089-3DF2-40e4-83F3-736603B40160}";

// One row of expectations per kind. The table is mirrored around "Linear" at 6: rows k and 12 - k
// swap function and inverse. For example, row 4 pairs the square root with the square, and row 8
// the square with the square root.
struct SKind
{
    const char* storedName;
    // Null for kinds 3, 6 and 9, which have no skin word; that leaves the ten words the parser
    // knows.
    const char* skinWord;
    const char* label;
    const char* functionId;
    const char* inverseId;
};

// clang-format off
const SKind kKinds[kParamValueCurveCount] = {
    {"Log3",        "log3",        "Fast 5", kNormLog3,   kNormExp3},
    {"Log2",        "log2",        "Fast 4", kNormLog2,   kNormExp2},
    {"Log1",        "log1",        "Fast 3", kNormLog1,   kNormExp1},
    {"Log0",        nullptr,       "Fast 2", kIdentity,   kIdentity},
    {"Square Root", "square_root", "Fast 1", kSquareRoot, kSquare},
    {"Log",         "log",         "Fast",   kNormLog,    kNormExp},
    {"Linear",      nullptr,       "Linear", kIdentity,   kIdentity},
    {"Exp",         "exp",         "Slow",   kNormExp,    kNormLog},
    {"Square",      "square",      "Slow 1", kSquare,     kSquareRoot},
    {"Exp0",        nullptr,       "Slow 2", kIdentity,   kIdentity},
    {"Exp1",        "exp1",        "Slow 3", kNormExp1,   kNormLog1},
    {"Exp2",        "exp2",        "Slow 4", kNormExp2,   kNormLog2},
    {"Exp3",        "exp3",        "Slow 5", kNormExp3,   kNormLog3},
};
// clang-format on

struct SPair
{
    // Both start as null, so an output that GetResponseCurveFunctions left unset would stop at the
    // ASSERT_NE checks.
    const IFunction* pFunction = nullptr;
    const IFunction* pInverse = nullptr;
};

SPair GetPair(int kind)
{
    SPair pair;
    GetResponseCurveFunctions(kind, pair.pFunction, pair.pInverse);
    return pair;
}

} // namespace

TEST(ResponseCurveTest, EveryKindHasItsNamesAndItsPairOfSharedFunctions)
{
    EXPECT_EQ(kDefaultParamValueCurve, 6);
    for (int kind = 0; kind < kParamValueCurveCount; ++kind)
    {
        const SKind& expected = kKinds[kind];
        SCOPED_TRACE(expected.storedName);
        const SPair pair = GetPair(kind);
        ASSERT_NE(pair.pFunction, nullptr);
        ASSERT_NE(pair.pInverse, nullptr);
        EXPECT_STREQ(pair.pFunction->GetTypeId(), expected.functionId);
        EXPECT_STREQ(pair.pInverse->GetTypeId(), expected.inverseId);
        // A second request must give the same addresses, which shows that the functions are shared
        // and not created per call.
        const SPair again = GetPair(kind);
        EXPECT_EQ(again.pFunction, pair.pFunction);
        EXPECT_EQ(again.pInverse, pair.pInverse);

        EXPECT_STREQ(GetParamValueCurveStoredName(kind), expected.storedName);
        // EXPECT_STREQ accepts two null pointers as equal, so kinds without a skin word are
        // checked here too.
        EXPECT_STREQ(GetParamValueCurveSkinWord(kind), expected.skinWord);
        EXPECT_STREQ(GetParamValueCurveLabel(kind), expected.label);

        EParamValueCurve found = kDefaultParamValueCurve;
        EXPECT_TRUE(FindParamValueCurveByStoredName(expected.storedName, found));
        EXPECT_EQ(found, kind);
        if (expected.skinWord != nullptr)
        {
            EXPECT_EQ(ParseParamValueCurveSkinWord(expected.skinWord), kind);
        }
    }
    EXPECT_EQ(GetPair(eParamValueCurveLog).pFunction, &TFunction<&FunctionsLibrary::NormLog>::GetInstance());
}

TEST(ResponseCurveTest, InverseUndoesTheFunctionAndTheEndsAreFixed)
{
    for (int kind = 0; kind < kParamValueCurveCount; ++kind)
    {
        SCOPED_TRACE(kind);
        const SPair pair = GetPair(kind);
        EXPECT_EQ(pair.pFunction->GetValue(0), 0);
        // Position 0 must map to exactly 0, while position 1 may be off by rounding in the
        // logarithms and powers.
        EXPECT_NEAR(pair.pFunction->GetValue(1), 1, 1e-15);
        for (int step = 0; step <= 20; ++step)
        {
            // Dividing an integer counter gives 0, 0.05 and so on up to exactly 1, without the
            // error that repeated addition would build up.
            const double p = step / 20.0;
            EXPECT_NEAR(pair.pInverse->GetValue(pair.pFunction->GetValue(p)), p, 1e-13) << p;
        }
    }
}

TEST(ResponseCurveTest, ValuesAtKnownPositions)
{
    // This is log2(1 + 0.5), and the next line is 2^0.5 - 1. Both are compared exactly, so even a
    // change in the last bit of the formula's result fails.
    EXPECT_EQ(GetPair(eParamValueCurveLog).pFunction->GetValue(0.5), 0.5849625007211562);
    EXPECT_EQ(GetPair(eParamValueCurveExp).pFunction->GetValue(0.5), 0.4142135623730949);
    // The literals here are rounded, and each tolerance is half a unit of its last digit: 5e-6 for
    // five decimals, 5e-7 for six.
    EXPECT_NEAR(GetPair(eParamValueCurveLog3).pFunction->GetValue(0.5), 0.89982, 5e-6);
    EXPECT_NEAR(GetPair(eParamValueCurveExp3).pFunction->GetValue(0.5), 0.030639, 5e-7);

    const SPair squareRoot = GetPair(eParamValueCurveSquareRoot);
    // 0.25, 0.5 and 0.0625 are powers of two, so the exact comparison is not disturbed by
    // rounding.
    EXPECT_EQ(squareRoot.pFunction->GetValue(0.25), 0.5);
    EXPECT_EQ(squareRoot.pInverse->GetValue(0.25), 0.0625);
    const SPair square = GetPair(eParamValueCurveSquare);
    EXPECT_EQ(square.pFunction->GetValue(0.25), 0.0625);
    EXPECT_EQ(square.pInverse->GetValue(0.25), 0.5);
}

// Kinds 3 and 9 and every kind outside 0 to 12 respond like "Linear".
TEST(ResponseCurveTest, IdentityKindsAndKindsOutOfRange)
{
    const SPair linear = GetPair(eParamValueCurveLinear);
    EXPECT_EQ(linear.pFunction, &TFunction<&FunctionsLibrary::Identity>::GetInstance());
    EXPECT_EQ(linear.pInverse, linear.pFunction);
    EXPECT_EQ(linear.pFunction->GetValue(0.3), 0.3);
    // 3 and 9 are the identity kinds inside the range; 13 and -1 lie just outside it, and the two
    // limits would expose arithmetic on the index that overflows.
    for (int kind : {3, 9, 13, -1, INT_MIN, INT_MAX})
    {
        SCOPED_TRACE(kind);
        const SPair pair = GetPair(kind);
        EXPECT_EQ(pair.pFunction, linear.pFunction);
        EXPECT_EQ(pair.pInverse, linear.pInverse);
    }
    // Names do not fall back to "Linear" as the functions do: an unknown kind gives null, which
    // callers have to expect.
    for (int kind : {13, -1})
    {
        EXPECT_EQ(GetParamValueCurveStoredName(kind), nullptr);
        EXPECT_EQ(GetParamValueCurveSkinWord(kind), nullptr);
        EXPECT_EQ(GetParamValueCurveLabel(kind), nullptr);
    }
}

// Stored names match exactly, case included; skin words other than the ten give "Linear".
TEST(ResponseCurveTest, UnknownNamesAndWords)
{
    // Starts at a kind that is not the default, so a failed lookup that wrote to its output would
    // be noticed.
    EParamValueCurve kind = eParamValueCurveExp3;
    // "Fast" is the label of kind 5, not a stored name. The cast gives the null entry the same
    // type as the strings, without which the list's element type could not be deduced.
    for (const char* name : {"linear", "Square root", "", "Fast", static_cast<const char*>(nullptr)})
    {
        EXPECT_FALSE(FindParamValueCurveByStoredName(name, kind)) << (name ? name : "null");
        EXPECT_EQ(kind, eParamValueCurveExp3);
    }
    // Stored names such as "Square Root" are not skin words, and "log0" and "exp0" are not among
    // the ten either.
    for (const char* word : {"LOG", "linear", "log0", "exp0", "Square Root", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(ParseParamValueCurveSkinWord(word), eParamValueCurveLinear) << (word ? word : "null");
}

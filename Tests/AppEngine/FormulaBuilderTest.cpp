/*
 * Compiles formula text into constants, curves of one variable and surfaces of two, then evaluates
 * the results against known numbers. Text that cannot be built must come back as null, so the
 * tests check the pointer before they use it, and they hold each result in a unique_ptr because
 * the caller owns it. Two tables cover values and failures for constants. The single tests after
 * them cover variables, cloning, the process locale, parallel use, very long formulas and numbers
 * beyond the range of a double.
 */
#include "Vantry/AppEngine/Formula/CBinaryFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/Formula/CConstantFormulaBuilder.h"
#include "Vantry/AppEngine/Formula/CFormulaCompilation.h"
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"

#include "Serialization/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Vantry::Math::IBinaryFunction;
using Vantry::Math::IConstant;
using Vantry::Math::IFunction;

namespace {

struct SValueCase
{
    const char* formula;
    double value;
};

class ConstantFormulaValues : public ::testing::TestWithParam<SValueCase>
{
};

TEST_P(ConstantFormulaValues, Evaluate)
{
    std::unique_ptr<IConstant> constant(CreateConstantFromFormula(GetParam().formula));
    ASSERT_NE(constant, nullptr) << GetParam().formula;
    // EXPECT_DOUBLE_EQ accepts a difference of four units in the last place, which leaves room for
    // rounding in the mathematical functions.
    EXPECT_DOUBLE_EQ(constant->GetValue(), GetParam().value) << GetParam().formula;
}

// Some rows fix rules that differ from common notation. Powers group from the left, so 2^3^2 is
// 8^2 = 64, and the minus sign binds tighter than the power, so -2^2 is 4. Truth values count as 1
// and 0. Bits are numbered from zero: 5 is 101 in binary, so bit 2 is 1. An unknown character such
// as the last "?" is skipped and does not spoil the formula.
INSTANTIATE_TEST_SUITE_P(
    Values, ConstantFormulaValues,
    ::testing::Values(SValueCase{"2*pi", 6.283185307179586}, SValueCase{"pi", 3.141592653589793},
                      SValueCase{"1+2*3", 7}, SValueCase{"(1+2)*3", 9}, SValueCase{"2^3^2", 64}, SValueCase{"-2^2", 4},
                      SValueCase{"2^-1", 0.5}, SValueCase{"7 % 4", 3}, SValueCase{"10 / 4", 2.5},
                      SValueCase{"0.5 + .25", 0.75}, SValueCase{"true + true", 2}, SValueCase{"false", 0},
                      SValueCase{"3 > 2", 1}, SValueCase{"3 >= 3", 1}, SValueCase{"3 < 2", 0}, SValueCase{"2 <= 2", 1},
                      SValueCase{"2 = 2", 1}, SValueCase{"2 == 3", 0}, SValueCase{"2 <> 3", 1}, SValueCase{"2 != 2", 0},
                      SValueCase{"1 and 0", 0}, SValueCase{"1 || 0", 1}, SValueCase{"!0", 1}, SValueCase{"not 2", 0},
                      SValueCase{"exp(0)", 1}, SValueCase{"sqrt(16) + abs(-2)", 6}, SValueCase{"floor(2.7)", 2},
                      SValueCase{"ceil(2.2)", 3}, SValueCase{"round(2.5)", 3}, SValueCase{"min(3, 4)", 3},
                      SValueCase{"max(3, 4)", 4}, SValueCase{"bitvalue(5, 2)", 1}, SValueCase{"if(1, 2, 3)", 2},
                      SValueCase{"if(0, 2, 3)", 3}, SValueCase{"if(0, log(-1), 5)", 5}, SValueCase{"1 + 2 ?", 3}));

class ConstantFormulaFailures : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ConstantFormulaFailures, GiveNull)
{
    std::unique_ptr<IConstant> constant(CreateConstantFromFormula(GetParam()));
    EXPECT_EQ(constant, nullptr) << GetParam();
}

// The rows fail for different reasons: a constant knows no variables, function names are
// case-sensitive, the number of arguments must fit, and strings and dates have no numeric value,
// not even deep inside an expression as in 1 + (2 * 'a').
INSTANTIATE_TEST_SUITE_P(Failures, ConstantFormulaFailures,
                         ::testing::Values("x", "x y", "1)", "f(1,)", "+1", "--1", "", "'abc'", "1 + 'abc'",
                                           "#2024-01-01#", "Exp(0)", "EXP(0)", "foo(1)", "min(3)", "min(1, 2, 3)",
                                           "f()", "if(1, 2)", "iff(1, 2, 3)", "abs(1, 2, 3, 4)", "sin(y)",
                                           "1 + (2 * 'a')"));

TEST(FormulaBuilder, NullTextGivesNull)
{
    EXPECT_EQ(CreateConstantFromFormula(nullptr), nullptr);
    EXPECT_EQ(CreateFunctionFromFormula(nullptr, "x"), nullptr);
}

TEST(FormulaBuilder, CurvesUseTheirVariable)
{
    std::unique_ptr<IFunction> square(CreateFunctionFromFormula("x^2", "x"));
    ASSERT_NE(square, nullptr);
    EXPECT_DOUBLE_EQ(square->GetValue(3), 9);
    std::unique_ptr<IFunction> negated(CreateFunctionFromFormula("-x^2", "x"));
    ASSERT_NE(negated, nullptr);
    // The sign is applied before the power, so this is (-3)^2 = 9 and not -9.
    EXPECT_DOUBLE_EQ(negated->GetValue(3), 9);
    EXPECT_EQ(CreateFunctionFromFormula("t^2", "x"), nullptr);
    // Without a variable name there is no curve, even though the text itself is well formed.
    EXPECT_EQ(CreateFunctionFromFormula("x", nullptr), nullptr);
    std::unique_ptr<IFunction> t(CreateFunctionFromFormula("t^2 + sin(t)", "t"));
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->GetValue(2), 4 + std::sin(2.0));
    std::unique_ptr<IFunction> pi(CreateFunctionFromFormula("pi", "pi"));
    ASSERT_NE(pi, nullptr);
    // The constant wins over a variable of the same name: the argument 7 is ignored.
    EXPECT_DOUBLE_EQ(pi->GetValue(7), 3.141592653589793);
    std::unique_ptr<IFunction> sign(CreateFunctionFromFormula("if(x > 0, 1, -1)", "x"));
    ASSERT_NE(sign, nullptr);
    EXPECT_DOUBLE_EQ(sign->GetValue(2), 1);
    // Zero is not greater than zero, so the other branch is taken.
    EXPECT_DOUBLE_EQ(sign->GetValue(0), -1);
}

TEST(FormulaBuilder, SurfacesUseBothVariables)
{
    // Without arguments the builder names its variables x and y, with x as the first argument of
    // GetValue. That order is what y - x at (2, 3) = 1 checks.
    CBinaryFunctionFormulaBuilder builder;
    std::unique_ptr<IBinaryFunction> product(builder.Build("x*y"));
    ASSERT_NE(product, nullptr);
    EXPECT_DOUBLE_EQ(product->GetValue(2, 3), 6);
    std::unique_ptr<IBinaryFunction> difference(builder.Build("y - x"));
    ASSERT_NE(difference, nullptr);
    EXPECT_DOUBLE_EQ(difference->GetValue(2, 3), 1);
    std::unique_ptr<IBinaryFunction> mixed(builder.Build("if(x < y, -sqrt(y), max(x, 1)) + pi"));
    ASSERT_NE(mixed, nullptr);
    // Since 2 < 4 the first branch gives -sqrt(4) = -2, and pi is added to it.
    EXPECT_DOUBLE_EQ(mixed->GetValue(2, 4), -2 + 3.141592653589793);
    EXPECT_EQ(builder.Build("z"), nullptr);

    // When both variables share a name, the name means the first argument, here 2.
    CBinaryFunctionFormulaBuilder same("a", "a");
    std::unique_ptr<IBinaryFunction> first(same.Build("a"));
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->GetValue(2, 3), 2);
}

TEST(FormulaBuilder, ClonesAreIndependent)
{
    std::unique_ptr<IFunction> curve(CreateFunctionFromFormula("if(x > 0, x * 2, exp(x))", "x"));
    ASSERT_NE(curve, nullptr);
    std::unique_ptr<IFunction> copy(curve->Clone());
    // The original is destroyed before the copy is evaluated, so a clone that still pointed into
    // the original's nodes would be caught.
    curve.reset();
    EXPECT_DOUBLE_EQ(copy->GetValue(3), 6);
    EXPECT_DOUBLE_EQ(copy->GetValue(0), 1);
}

TEST(FormulaBuilder, NumbersIgnoreTheProcessLocale)
{
    const VantryTest::CommaDecimalLocale locale;
    if (!locale.IsActive())
        GTEST_SKIP() << "no comma-decimal locale available";
    std::unique_ptr<IConstant> half(CreateConstantFromFormula("0.5 + .25"));
    ASSERT_NE(half, nullptr);
    // A conversion that followed the comma locale would stop at the point and read 0.5 as 0.
    EXPECT_DOUBLE_EQ(half->GetValue(), 0.75);
}

TEST(FormulaBuilder, CompilesOnSeveralThreads)
{
    // One counter for each thread: every thread writes only its own element, so no lock is needed.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i)
            {
                std::unique_ptr<IFunction> curve(CreateFunctionFromFormula("2*x + if(x > 1, sin(x), 0.5)", "x"));
                // A failing formula between the good ones shows that an error on one thread
                // disturbs neither its next compilation nor another thread.
                std::unique_ptr<IConstant> bad(CreateConstantFromFormula("1 + 'a' ?"));
                // At 1 the condition x > 1 is false, so the result is 2*1 + 0.5. These values are
                // exact in binary, which allows a plain comparison.
                if (!curve || bad || curve->GetValue(1) != 2.5)
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    // The counters may be read only after all threads have been joined.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(FormulaBuilder, LongOperatorChainsBuild)
{
    // A chain of k terms makes a tree k levels deep, so this is the longest sum that the depth
    // limit admits.
    const int terms = Vantry::AppEngine::Formula::CFormulaCompilation::kMaxDepth;
    std::string text = "1";
    for (int i = 1; i < terms; ++i)
        text += "+1";
    std::unique_ptr<IConstant> sum(CreateConstantFromFormula(text.c_str()));
    ASSERT_NE(sum, nullptr);
    EXPECT_DOUBLE_EQ(sum->GetValue(), terms);

    // A chain far longer than any formula fails instead of building a tree too deep to
    // evaluate, store or delete.
    for (int i = 0; i < 200000; ++i)
        text += "+1";
    EXPECT_EQ(nullptr, CreateConstantFromFormula(text.c_str()));
}

// Out-of-range literals are not errors. A 1 with 400 zeros becomes infinity, and a minus sign then
// negates it. A 5 after 323 zeros is 5e-324, which rounds to the smallest subnormal, and a 1 after
// 310 zeros is 1e-311, also subnormal.
TEST(FormulaBuilder, NumbersOutOfRangeConvertAsStrtodDoes)
{
    const std::string zeros(400, '0');
    const struct
    {
        std::string formula;
        double value;
    } cases[] = {
        {"1" + zeros, std::numeric_limits<double>::infinity()},
        {"-1" + zeros, -std::numeric_limits<double>::infinity()},
        {"0." + zeros + "1", 0.0},
        {"1" + zeros + ".5", std::numeric_limits<double>::infinity()},
        {"0." + std::string(323, '0') + "5", std::numeric_limits<double>::denorm_min()},
        {"0." + std::string(310, '0') + "1", 1e-311},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<IConstant> constant(CreateConstantFromFormula(c.formula.c_str()));
        ASSERT_NE(constant, nullptr) << c.formula.size();
        // Compared exactly, since infinities and subnormals must match to the bit. The message
        // gives the length because the texts run to hundreds of characters.
        EXPECT_EQ(constant->GetValue(), c.value) << c.formula.size();
    }
}

} // namespace

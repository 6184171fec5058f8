/*
 * Checks how formula text becomes a function with named parameters. A name that is neither a
 * variable nor a built-in becomes a parameter: a scalar when it stands alone, a curve when called
 * with one argument, a surface when called with two. The tests set parameters by name and evaluate
 * the function that GetFunction() returns. CLiveCountedCurve follows the copies made on the way,
 * and the last two tests use it to show how long they live.
 */
#include "Vantry/AppEngine/Formula/TParametrizedFunctionFormulaBuilder.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/TBinaryFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using Vantry::Math::IBinaryFunction;
using Vantry::Math::IConstant;
using Vantry::Math::IFunction;
using Vantry::Math::TIParametrizedFunction;

namespace {

template <class I>
std::vector<std::string> Names(Vantry::Containers::IConstValueIterator<const char*>* pIterator)
{
    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> iterator(pIterator);
    std::vector<std::string> names;
    // The iterator counts as ended until Begin() is called.
    EXPECT_TRUE(iterator->IsEnd());
    for (iterator->Begin(); !iterator->IsEnd(); iterator->Next())
        names.emplace_back(iterator->GetValue());
    // Sorted, so the expected lists do not depend on the iterator's order. Capitals come before
    // small letters, which puts "Sin" ahead of "if".
    std::sort(names.begin(), names.end());
    return names;
}

template <class I>
std::vector<std::string> ScalarNames(TIParametrizedFunction<I>& f)
{
    return Names<I>(f.CreateConstantParameterNamesIterator());
}
template <class I>
std::vector<std::string> CurveNames(TIParametrizedFunction<I>& f)
{
    return Names<I>(f.CreateFunctionParameterNamesIterator());
}
template <class I>
std::vector<std::string> SurfaceNames(TIParametrizedFunction<I>& f)
{
    return Names<I>(f.CreateBinaryFunctionParameterNamesIterator());
}

using Strings = std::vector<std::string>;

// A flat curve that counts its live instances.
class CLiveCountedCurve : public Vantry::Math::CConstantFunction
{
public:
    explicit CLiveCountedCurve(double value) : CConstantFunction(value) { ++s_live; }
    // Copies count too, because the destructor lowers the count for every instance. With a
    // defaulted copy constructor the count would sink below the number alive.
    CLiveCountedCurve(const CLiveCountedCurve& other) : CConstantFunction(other) { ++s_live; }
    ~CLiveCountedCurve() override { --s_live; }
    IFunction* Clone() const override { return new CLiveCountedCurve(*this); }

    static int s_live;
};
int CLiveCountedCurve::s_live = 0;

TEST(ParametrizedFormula, ScalarParameters)
{
    std::unique_ptr<TIParametrizedFunction<IConstant>> formula(CreateParametrizedConstantFromFormula("a + b*2"));
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(ScalarNames(*formula), (Strings{"a", "b"}));
    EXPECT_TRUE(CurveNames(*formula).empty());
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(), 0);
    EXPECT_TRUE(formula->SetConstantParameter("a", 1));
    EXPECT_TRUE(formula->SetConstantParameter("b", 3));
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(), 7);

    // An unknown name, a null name, a name in the wrong case and a name of another kind are all
    // refused with false, and the value stays at 1 + 3 * 2 = 7.
    EXPECT_FALSE(formula->SetConstantParameter("c", 1));
    EXPECT_FALSE(formula->SetConstantParameter(nullptr, 1));
    EXPECT_FALSE(formula->SetConstantParameter("A", 1));
    EXPECT_FALSE(formula->SetFunctionParameter("a", Vantry::Math::CConstantFunction(1)));
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(), 7);
}

TEST(ParametrizedFormula, EveryOccurrenceHasItsPlaceholder)
{
    // Built by hand here, which keeps the concrete type at hand for GetConstantPlaceholders();
    // owner deletes it. The text "a + a" gives two placeholders, and one call sets both: 2 + 2 =
    // 4.
    auto* pFormula = new TParametrizedFunction<IConstant>();
    std::unique_ptr<TIParametrizedFunction<IConstant>> owner(pFormula);
    TParametrizedFunctionFormulaBuilder<IConstant> builder(pFormula);
    pFormula->SetFunction(builder.Build("a + a"));
    ASSERT_NE(pFormula->GetFunction(), nullptr);
    ASSERT_NE(pFormula->GetConstantPlaceholders("a"), nullptr);
    EXPECT_EQ(pFormula->GetConstantPlaceholders("a")->size(), 2U);
    EXPECT_TRUE(pFormula->SetConstantParameter("a", 2));
    EXPECT_DOUBLE_EQ(pFormula->GetFunction()->GetValue(), 4);
}

TEST(ParametrizedFormula, VariablesAndPiAreNoParameters)
{
    // No variable is named here, so x is a parameter like any other, while pi is a constant.
    // Below, x is passed as the variable and drops out of the names.
    std::unique_ptr<TIParametrizedFunction<IConstant>> constant(CreateParametrizedConstantFromFormula("x * pi"));
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(ScalarNames(*constant), (Strings{"x"}));

    std::unique_ptr<TIParametrizedFunction<IFunction>> curve(CreateParametrizedFunctionFromFormula("x * pi", "x"));
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(ScalarNames(*curve).empty());
    EXPECT_DOUBLE_EQ(curve->GetFunction()->GetValue(2), 2 * 3.141592653589793);

    std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> surface(
        CreateParametrizedBinaryFunctionFromFormula("x + y + k", "x", "y"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(ScalarNames(*surface), (Strings{"k"}));
    EXPECT_TRUE(surface->SetConstantParameter("k", 10));
    EXPECT_DOUBLE_EQ(surface->GetFunction()->GetValue(1, 2), 13);
}

TEST(ParametrizedFormula, CurveParameters)
{
    std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
        CreateParametrizedFunctionFromFormula("gain(x) + 1", "x"));
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(CurveNames(*formula), (Strings{"gain"}));
    // An unset curve returns its argument: 3 + 1 = 4. Once it is the constant 5, the formula gives
    // 5 + 1 = 6 whatever x is.
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(3), 4);
    EXPECT_TRUE(formula->SetFunctionParameter("gain", Vantry::Math::CConstantFunction(5)));
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(3), 6);
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(-8), 6);
    EXPECT_FALSE(formula->SetFunctionParameter("x", Vantry::Math::CConstantFunction(5)));
    EXPECT_FALSE(formula->SetConstantParameter("gain", 1));
}

TEST(ParametrizedFormula, SurfaceParametersAverageUntilSet)
{
    std::unique_ptr<TIParametrizedFunction<IConstant>> formula(CreateParametrizedConstantFromFormula("mix(a, b)"));
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(ScalarNames(*formula), (Strings{"a", "b"}));
    EXPECT_EQ(SurfaceNames(*formula), (Strings{"mix"}));
    formula->SetConstantParameter("a", 2);
    formula->SetConstantParameter("b", 4);
    // Unset, mix gives the mean, (2 + 4) / 2 = 3. Set to the product, it gives 2 * 4 = 8.
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(), 3);
    EXPECT_TRUE(formula->SetBinaryFunctionParameter(
        "mix", Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Product>::GetInstance()));
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(), 8);
    EXPECT_FALSE(formula->SetBinaryFunctionParameter(nullptr, Vantry::Math::CConstantBinaryFunction(1)));
}

TEST(ParametrizedFormula, LibraryNamesWithOtherArityAreParameters)
{
    std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
        CreateParametrizedFunctionFromFormula("sin(x) + min(x) + exp(x, 1) + if(x) + Sin(x) + band[2].gain", "x"));
    ASSERT_NE(formula, nullptr);
    // Only sin(x) matches a library function in both spelling and number of arguments. With one
    // argument min and if are free names, as is exp with two and Sin with its capital. The
    // brackets and the dot of band[2].gain belong to one scalar name.
    EXPECT_EQ(CurveNames(*formula), (Strings{"Sin", "if", "min"}));
    EXPECT_EQ(SurfaceNames(*formula), (Strings{"exp"}));
    EXPECT_EQ(ScalarNames(*formula), (Strings{"band[2].gain"}));
}

TEST(ParametrizedFormula, WithoutParametersIteratorsEndAtOnce)
{
    std::unique_ptr<TIParametrizedFunction<IConstant>> formula(CreateParametrizedConstantFromFormula("1 + 2"));
    ASSERT_NE(formula, nullptr);
    EXPECT_TRUE(ScalarNames(*formula).empty());
    EXPECT_TRUE(CurveNames(*formula).empty());
    EXPECT_TRUE(SurfaceNames(*formula).empty());
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(), 3);
}

TEST(ParametrizedFormula, FailuresGiveNull)
{
    // A call with three arguments or none, a missing operand, quoted text and an empty string all
    // fail, also when the bad part sits inside another call.
    for (const char* text : {"foo(a, b, c)", "a +", "'x' + a", "f()", "", "g(h(a), 'b')"})
        EXPECT_EQ(CreateParametrizedConstantFromFormula(text), nullptr) << text;
    EXPECT_EQ(CreateParametrizedConstantFromFormula(nullptr), nullptr);
    EXPECT_EQ(CreateParametrizedFunctionFromFormula("a(x", "x"), nullptr);
    EXPECT_EQ(CreateParametrizedBinaryFunctionFromFormula("m(x, y, z)", nullptr, nullptr), nullptr);
}

TEST(ParametrizedFormula, SettingTwiceLeavesOneLiveCopy)
{
    std::unique_ptr<TIParametrizedFunction<IFunction>> formula(CreateParametrizedFunctionFromFormula("g(x)", "x"));
    ASSERT_NE(formula, nullptr);
    const CLiveCountedCurve curve(1);
    ASSERT_EQ(CLiveCountedCurve::s_live, 1);
    formula->SetFunctionParameter("g", curve);
    // The temporary dies at the end of this statement, and its clone replaces that of the first
    // curve, so the count is 2 again rather than 3.
    formula->SetFunctionParameter("g", CLiveCountedCurve(2));
    EXPECT_EQ(CLiveCountedCurve::s_live, 2);  // the caller's and the installed one
    EXPECT_DOUBLE_EQ(formula->GetFunction()->GetValue(0), 2);
    formula.reset();
    EXPECT_EQ(CLiveCountedCurve::s_live, 1);
}

// The placeholders of one name share one clone per value, kept by the formula: replacing
// one placeholder's function (as reading a stored state does) leaves the others working.
TEST(ParametrizedFormula, PlaceholdersShareOneCloneThatTheFormulaKeeps)
{
    auto* pFormula = new TParametrizedFunction<IFunction>();
    std::unique_ptr<TIParametrizedFunction<IFunction>> owner(pFormula);
    CParametrizedFunctionFormulaBuilder builder(pFormula, "x");
    pFormula->SetFunction(builder.Build("g(x) + g(x + 1)"));
    ASSERT_NE(pFormula->GetFunction(), nullptr);
    const CLiveCountedCurve curve(3);
    ASSERT_TRUE(pFormula->SetFunctionParameter("g", curve));
    // Two placeholders but one clone: with the caller's curve that makes 2, not 3.
    EXPECT_EQ(CLiveCountedCurve::s_live, 2);
    // Refers to a list inside the formula, so it must not be used after owner.reset().
    const std::vector<Vantry::Math::CFunctionProxy*>& proxies = *pFormula->GetFunctionPlaceholders("g");
    ASSERT_EQ(proxies.size(), 2U);
    EXPECT_EQ(&proxies[0]->GetFunction(), &proxies[1]->GetFunction());
    proxies[0]->SetFunction(nullptr, 0);
    // The emptied placeholder returns its argument again, g(1) = 1, while the other still reads
    // the constant 3. That works because the formula, not a placeholder, keeps the clone alive.
    EXPECT_DOUBLE_EQ(pFormula->GetFunction()->GetValue(1), 1 + 3);
    owner.reset();
    EXPECT_EQ(CLiveCountedCurve::s_live, 1);
}

} // namespace

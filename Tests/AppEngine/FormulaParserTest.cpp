/*
 * Parses formulas into trees and checks their shape, mostly through a bracketed text form and once
 * by walking the nodes. A formula that cannot be parsed gives a null tree, which shows up as an
 * empty description, and many tests rely on that. The later tests probe the limits on nesting,
 * tree depth and token count from both sides, then check that compilations on the same thread do
 * not influence each other.
 */
#include "Vantry/AppEngine/Formula/CFormulaCompilation.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Vantry::AppEngine::Formula;

namespace {

std::string Tree(const char* formula)
{
    return CFormulaCompilation::DescribeFormula(formula).GetString();
}

struct SParseCase
{
    const char* formula;
    const char* tree;
};

class FormulaTreeShapes : public ::testing::TestWithParam<SParseCase>
{
};

TEST_P(FormulaTreeShapes, BuildsTheTree)
{
    EXPECT_EQ(Tree(GetParam().formula), GetParam().tree) << GetParam().formula;
}

// The operator or function comes first, followed by its operands. Names are wrapped in PARAM, a
// minus sign becomes NEGATE, and operators keep their spelling, so "or" and || give different
// texts. Chains group from the left: a < b < c compares the result of a < b with c. A call without
// arguments is a bare name without brackets.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FormulaTreeShapes,
    ::testing::Values(SParseCase{"x", "(PARAM x)"}, SParseCase{"sin(x)", "(sin (PARAM x))"},
                      SParseCase{"1+2*3", "(+ 1 (* 2 3))"}, SParseCase{"(1+2)*3", "(* (+ 1 2) 3)"},
                      SParseCase{"a || b && c", "(|| (PARAM a) (&& (PARAM b) (PARAM c)))"},
                      SParseCase{"a or b and c", "(or (PARAM a) (and (PARAM b) (PARAM c)))"},
                      SParseCase{"a = b <> c", "(<> (= (PARAM a) (PARAM b)) (PARAM c))"},
                      SParseCase{"a < b < c", "(< (< (PARAM a) (PARAM b)) (PARAM c))"},
                      SParseCase{"-x^2", "(^ (NEGATE (PARAM x)) 2)"}, SParseCase{"2^3^2", "(^ (^ 2 3) 2)"},
                      SParseCase{"2^-1", "(^ 2 (NEGATE 1))"}, SParseCase{"-2*3", "(* (NEGATE 2) 3)"},
                      SParseCase{"not a == b", "(== (not (PARAM a)) (PARAM b))"},
                      SParseCase{"not (a == b)", "(not (== (PARAM a) (PARAM b)))"},
                      SParseCase{"-(-x)", "(NEGATE (NEGATE (PARAM x)))"}, SParseCase{"f()", "f"},
                      SParseCase{"f(a, 1, 's', #d#)", "(f (PARAM a) 1 's' #d#)"},
                      SParseCase{"7 % 4 / 2 - 1", "(- (/ (% 7 4) 2) 1)"}, SParseCase{"true", "true"},
                      SParseCase{"1 + 2 ?", "(+ 1 2)"}));

TEST(FormulaParser, NodeKindsAreTheTokenCodes)
{
    CFormulaCompilation compilation("-x^2");
    FormulaNode* pRoot = compilation.Parse();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(CFormulaCompilation::GetKind(pRoot), eFormulaTokenPow);
    // The sign binds tighter than the power, so the negation is the first operand of ^ and not the
    // root.
    FormulaNode* pNegate = CFormulaCompilation::GetChild(pRoot, 0);
    EXPECT_EQ(CFormulaCompilation::GetKind(pNegate), eFormulaTokenNegate);
    FormulaNode* pParam = CFormulaCompilation::GetChild(pNegate, 0);
    EXPECT_EQ(CFormulaCompilation::GetKind(pParam), eFormulaTokenParam);
    EXPECT_EQ(CFormulaCompilation::GetKind(CFormulaCompilation::GetChild(pParam, 0)), eFormulaTokenIdent);
    EXPECT_EQ(CFormulaCompilation::GetKind(CFormulaCompilation::GetChild(pRoot, 1)), eFormulaTokenInteger);
    // Asking for a child past the last one gives null, so a caller can walk the operands until
    // null.
    EXPECT_EQ(CFormulaCompilation::GetChild(pRoot, 2), nullptr);
    EXPECT_EQ(compilation.Parse(), nullptr);  // one run per compilation
}

class FormulaSyntaxErrors : public ::testing::TestWithParam<const char*>
{
};

TEST_P(FormulaSyntaxErrors, GiveNoTree)
{
    CFormulaCompilation compilation(GetParam());
    EXPECT_EQ(compilation.Parse(), nullptr) << GetParam();
}

// An operand takes at most one sign or "not", so --1 and !-x fail while -(-x) is accepted
// elsewhere. "3." and "?" fail because the lexer leaves no token of them, which makes them the
// same as empty text.
INSTANTIATE_TEST_SUITE_P(Failures, FormulaSyntaxErrors,
                         ::testing::Values("x y", "1 2", "(1", "1)", "f(1,)", "f(,1)", "+1", "--1", "- -x",
                                           "not not x", "!-x", "", "a +", "f(1 2)", "a not", "3.", "?"));

TEST(FormulaParser, NullTextGivesNoTree)
{
    CFormulaCompilation compilation(nullptr);
    EXPECT_EQ(compilation.Parse(), nullptr);
}

TEST(FormulaParser, NestingIsBounded)
{
    // Repeats the opening text and closes it as often, so nested(2, "abs(") is abs(abs(1)). The
    // opening text must therefore contain exactly one opening bracket.
    const auto nested = [](int depth, const char* open) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += "1";
        text.append(static_cast<std::size_t>(depth), ')');
        return text;
    };
    const int limit = CFormulaCompilation::kMaxNesting;
    // Plain brackets add no node to the tree, so only the nesting limit applies, and the limit
    // itself is still allowed.
    EXPECT_FALSE(CFormulaCompilation::DescribeFormula(nested(limit, "(").c_str()).IsEmpty());
    EXPECT_TRUE(CFormulaCompilation::DescribeFormula(nested(limit + 1, "(").c_str()).IsEmpty());
    // Calls nest the tree as well: the depth bound comes first.
    EXPECT_FALSE(CFormulaCompilation::DescribeFormula(nested(CFormulaCompilation::kMaxDepth - 1, "abs(").c_str()).IsEmpty());
    // The innermost 1 is a level of its own, so kMaxDepth calls make one level too many, while one
    // call fewer just fits.
    EXPECT_TRUE(CFormulaCompilation::DescribeFormula(nested(CFormulaCompilation::kMaxDepth, "abs(").c_str()).IsEmpty());
    // Far beyond any stack: fails instead of crashing.
    EXPECT_TRUE(CFormulaCompilation::DescribeFormula(nested(50000, "-(").c_str()).IsEmpty());
    // Here the brackets are never closed, so the bound has to hold without a matching end.
    EXPECT_TRUE(CFormulaCompilation::DescribeFormula(std::string(50000, '(').c_str()).IsEmpty());
}

bool Parses(const std::string& formula)
{
    return !CFormulaCompilation::DescribeFormula(formula.c_str()).IsEmpty();
}

TEST(FormulaParser, StrayClosingBracketsDoNotLowerTheNestingCount)
{
    const int limit = CFormulaCompilation::kMaxNesting;
    // Stray closing brackets cannot hide the opening ones that follow from the count.
    EXPECT_FALSE(Parses("1+" + std::string(2700, ')') + std::string(2700, '(') + "1" + std::string(2700, ')')));
    EXPECT_FALSE(Parses("1+" + std::string(8000, ')') + "("));
    // A count that fell to -5000 on the stray brackets would take the opening ones after them for
    // harmless, although they exceed the limit by ten.
    EXPECT_FALSE(Parses(std::string(5000, ')') + std::string(static_cast<std::size_t>(limit) + 10, '(') + "1" +
                        std::string(static_cast<std::size_t>(limit) + 10, ')')));
    // Stray brackets stay syntax errors whatever follows.
    EXPECT_FALSE(Parses("1)+(2"));
    // Here and in the line above opening and closing brackets are equal in number, so counting
    // alone would accept them. Their order is what makes them errors.
    EXPECT_FALSE(Parses(")(1"));
    EXPECT_TRUE(Parses("(1)+(2)"));
}

// A call with n arguments "1": n + 1 tokens that build the tree, a tree two levels deep.
std::string CallWithArguments(unsigned count, const char* separator = ",")
{
    std::string text = "f(1";
    // The first argument is already in the text, so the loop adds count - 1 more: three arguments
    // give f(1,1,1). A count of 0 still gives f(1).
    for (unsigned i = 1; i < count; ++i)
        (text += separator) += "1";
    return text + ")";
}

TEST(FormulaParser, TokenLimitCountsOnlyTokensThatBuildTheTree)
{
    const unsigned limit = CFormulaCompilation::kMaxTokens;
    // The name f is a token too, so limit - 1 arguments reach the limit exactly and one more goes
    // over it.
    EXPECT_TRUE(Parses(CallWithArguments(limit - 1)));
    EXPECT_FALSE(Parses(CallWithArguments(limit)));
    // White space, parentheses and commas do not count.
    EXPECT_TRUE(Parses("1" + std::string(limit + 8, ' ')));
    EXPECT_TRUE(Parses(std::string(limit + 8, ' ') + "1"));
    // Each further argument brings one token that counts but also a comma and two runs of white
    // space that do not. If those counted, the total would be about twice the limit.
    EXPECT_TRUE(Parses(CallWithArguments(limit / 2, " ,\n        ")));
    std::string indented = "1";
    for (int line = 0; line < 100; ++line)
        indented += "\n" + std::string(100, ' ') + "+ 1";
    // This is a sum of 101 terms, or 201 tokens that count, spread over more than 10,000
    // characters.
    EXPECT_TRUE(Parses(indented));
}

TEST(FormulaParser, TreeDepthIsBounded)
{
    // chain(3) is 1+1+1, which becomes (+ (+ 1 1) 1) with three levels.
    const auto chain = [](int terms) {
        std::string text = "1";
        for (int i = 1; i < terms; ++i)
            text += "+1";
        return text;
    };
    // k terms joined by "+" make a tree k levels deep.
    EXPECT_TRUE(Parses(chain(CFormulaCompilation::kMaxDepth)));
    EXPECT_FALSE(Parses(chain(CFormulaCompilation::kMaxDepth + 1)));
    // Keeps the limit from being lowered so far that ordinary long sums no longer parse.
    EXPECT_GE(CFormulaCompilation::kMaxDepth, 100);
}

// A thread reuses the runtime objects of one compilation for the next: what a text gives
// does not depend on the texts compiled before it on the thread, nor on a compilation that
// is still alive.
TEST(FormulaParser, TreesDoNotDependOnEarlierCompilations)
{
    // Good texts alternate with ones that fail in the lexer, in the parser or at a limit, and
    // short ones with very long ones, so that leftovers of any of these would show in the text
    // that follows.
    const std::vector<std::string> texts = {
        "1+2*3", "1 +", "a ? b", "'open", "2^-x", std::string(CFormulaCompilation::kMaxNesting + 1, '(') + "1",
        CallWithArguments(2000), "f(x, y)", ")", "band[2].gain * 2", CallWithArguments(600) + " +", "not x"};
    std::vector<std::string> fresh;
    for (const std::string& text : texts)
    {
        std::string tree;
        // A new thread starts without earlier compilations, which makes its result the reference.
        // Joining at once makes the captured tree ready to read.
        std::thread([&] { tree = Tree(text.c_str()); }).join();
        fresh.push_back(tree);
    }
    // The second round lets the first text also follow the last one.
    for (int round = 0; round < 2; ++round)
    {
        for (std::size_t index = 0; index < texts.size(); ++index)
            EXPECT_EQ(Tree(texts[index].c_str()), fresh[index]) << texts[index];
    }
    CFormulaCompilation outer("a + b");
    FormulaNode* pOuter = outer.Parse();
    EXPECT_EQ(Tree("x * y"), "(* (PARAM x) (PARAM y))");
    // Described only after the other compilation has come and gone, so a tree whose nodes had been
    // reused would differ here.
    EXPECT_STREQ(CFormulaCompilation::Describe(pOuter).GetString(), "(+ (PARAM a) (PARAM b))");
}

} // namespace

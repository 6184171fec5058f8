/*
 * Compiles formula text into a tree of function objects by recursive descent over the syntax tree.
 * Build parses the text and passes the root to BuildNode, which picks a builder method by token
 * kind; those methods call BuildNode again for their children, so objects are made from the leaves
 * up. Names are left to the derived class through BuildIdentifier. A null from a child makes its
 * parent give null too, so one bad node fails the whole formula. Partial results are held in
 * unique_ptrs until the parent object has been constructed.
 */
#include "Vantry/AppEngine/Formula/TLocalFormulaBuilder.h"

#include "Vantry/AppEngine/Formula/TFormulaKind.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TFunction.h"

#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <new>

using Vantry::AppEngine::Formula::CFormulaCompilation;
using Vantry::Math::IBinaryFunction;
using Vantry::Math::IFunction;
namespace Library = Vantry::Math::FunctionsLibrary;

namespace {

template <Vantry::Math::UnaryLibraryFunction F>
IFunction* CloneFunction()
{
    // The instance is shared by the whole program, while a formula deletes its parts, so each use
    // gets a clone of its own.
    return Vantry::Math::TFunction<F>::GetInstance().Clone();
}

template <Vantry::Math::BinaryLibraryFunction F>
IBinaryFunction* CloneBinaryFunction()
{
    return Vantry::Math::TBinaryFunction<F>::GetInstance().Clone();
}

// Ties a name in the formula to a factory, so a function object is only made once the name has
// matched.
struct SUnaryCall
{
    const char* name;
    IFunction* (*make)();
};

// Searched in this order.
const SUnaryCall kUnaryCalls[] = {
    {"exp", &CloneFunction<&Library::Exp>},         {"log", &CloneFunction<&Library::Log>},
    {"cosh", &CloneFunction<&Library::Cosh>},       {"sinh", &CloneFunction<&Library::Sinh>},
    {"tanh", &CloneFunction<&Library::Tanh>},       {"sqrt", &CloneFunction<&Library::SquareRoot>},
    {"cos", &CloneFunction<&Library::Cos>},         {"sin", &CloneFunction<&Library::Sin>},
    {"tan", &CloneFunction<&Library::Tan>},         {"floor", &CloneFunction<&Library::Floor>},
    {"ceil", &CloneFunction<&Library::Ceil>},       {"round", &CloneFunction<&Library::Round>},
    {"abs", &CloneFunction<&Library::Abs>},
};

struct SBinaryCall
{
    const char* name;
    IBinaryFunction* (*make)();
};

// "if" is missing here because it takes three arguments and is handled by BuildIfCall.
const SBinaryCall kBinaryCalls[] = {
    {"min", &CloneBinaryFunction<&Library::Min>},
    {"max", &CloneBinaryFunction<&Library::Max>},
    {"bitvalue", &CloneBinaryFunction<&Library::BitValue>},
};

// The entry of the table with the name, or null.
template <class Call, std::size_t N>
const Call* FindCall(const Call (&calls)[N], const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const Call& call : calls)
    {
        // The comparison is exact and case-sensitive: "Sin" does not find "sin".
        if (std::strcmp(name, call.name) == 0)
            return &call;
    }
    return nullptr;
}

// The library function of a binary operator node, or null.
IBinaryFunction* MakeOperator(int kind)
{
    using namespace Vantry::AppEngine::Formula;
    // Must have a case for each code from eFormulaTokenOr to eFormulaTokenPow, the range BuildNode
    // sends here; a code without one makes the formula fail.
    switch (kind)
    {
    case eFormulaTokenOr: return CloneBinaryFunction<&Library::Or>();
    case eFormulaTokenAnd: return CloneBinaryFunction<&Library::And>();
    case eFormulaTokenEquals: return CloneBinaryFunction<&Library::Equality>();
    case eFormulaTokenNotEquals: return CloneBinaryFunction<&Library::NotEqual>();
    case eFormulaTokenLth: return CloneBinaryFunction<&Library::LowerThan>();
    case eFormulaTokenLtEq: return CloneBinaryFunction<&Library::LowerThanEqual>();
    case eFormulaTokenGt: return CloneBinaryFunction<&Library::GreaterThan>();
    case eFormulaTokenGtEq: return CloneBinaryFunction<&Library::GreaterThanEqual>();
    case eFormulaTokenPlus: return CloneBinaryFunction<&Library::Sum>();
    case eFormulaTokenMinus: return CloneBinaryFunction<&Library::Difference>();
    case eFormulaTokenMult: return CloneBinaryFunction<&Library::Product>();
    case eFormulaTokenDiv: return CloneBinaryFunction<&Library::Division>();
    case eFormulaTokenMod: return CloneBinaryFunction<&Library::Modulo>();
    case eFormulaTokenPow: return CloneBinaryFunction<&Library::Power>();
    default: return nullptr;
    }
}

// Decimal conversion in the C locale, whatever the process locale: succeeds when at
// least one character is read. Out of range gives what strtod gives: infinity, 0 or the
// nearest denormal.
bool ParseNumber(const char* text, double& value)
{
    // Made once, on the first call, and kept for the life of the process. If that one attempt
    // fails, the null is kept too and every later number literal fails.
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (s_cLocale == static_cast<locale_t>(nullptr))
        return false;
    char* pEnd = nullptr;
    // Under a process locale with a decimal comma, plain strtod would stop at the point and read
    // "1.5" as 1.
    const double parsed = strtod_l(text, &pEnd, s_cLocale);
    if (pEnd == text)
        return false;
    value = parsed;
    return true;
}

} // namespace

template <class I>
I* TLocalFormulaBuilder<I>::Build(const char* formula)
{
    if (formula == nullptr)
        return nullptr;
    // Turns exceptions, such as a failed allocation, into the null result that callers already
    // check for.
    try
    {
        CFormulaCompilation compilation(formula);
        FormulaNode* pTree = compilation.Parse();
        // The tree goes away with the compilation object on return, so the built function must not
        // keep nodes or their texts.
        return pTree != nullptr ? BuildNode(pTree) : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}

template <class I>
I* TLocalFormulaBuilder<I>::BuildNode(FormulaNode* pNode)
{
    using namespace Vantry::AppEngine::Formula;
    const int kind = CFormulaCompilation::GetKind(pNode);
    switch (kind)
    {
    case eFormulaTokenParam:
        return BuildIdentifier(pNode);
    case eFormulaTokenNegate:
        // Nothing is folded: a NEGATE node over the literal 3 becomes the Negate function composed
        // with the constant 3.
        return BuildComposition(pNode, CloneFunction<&Library::Negate>());
    case eFormulaTokenNot:
        return BuildComposition(pNode, CloneFunction<&Library::Not>());
    case eFormulaTokenInteger:
    case eFormulaTokenFloat:
    {
        double value = 0.0;
        return ParseNumber(CFormulaCompilation::GetText(pNode), value) ? MakeConstant(value) : nullptr;
    }
    case eFormulaTokenBoolean:
        return MakeConstant(std::strcmp(CFormulaCompilation::GetText(pNode), "true") == 0 ? 1.0 : 0.0);
    case eFormulaTokenIdent:
        // The argument count alone picks the table, so "min" with one argument is sought among the
        // unary names and fails.
        switch (CFormulaCompilation::GetChildCount(pNode))
        {
        case 1: return BuildUnaryCall(pNode);
        case 2: return BuildBinaryCall(pNode);
        case 3: return BuildIfCall(pNode);
        default: return nullptr;
        }
    default:
        // Relies on the operator codes being contiguous, 7 to 20. Not is 21 and has its own case
        // above, since it takes one operand.
        if (kind >= eFormulaTokenOr && kind <= eFormulaTokenPow)
            return BuildCombination(pNode, MakeOperator(kind));
        return nullptr;
    }
}

template <class I>
I* TLocalFormulaBuilder<I>::BuildCombination(FormulaNode* pNode, IBinaryFunction* pFunction)
{
    // Takes ownership before any check, so the early returns and an exception from a child all
    // delete the function.
    std::unique_ptr<IBinaryFunction> function(pFunction);
    if (!function || CFormulaCompilation::GetChildCount(pNode) != 2)
        return nullptr;
    std::unique_ptr<I> left(BuildNode(CFormulaCompilation::GetChild(pNode, 0)));
    if (!left)
        return nullptr;
    std::unique_ptr<I> right(BuildNode(CFormulaCompilation::GetChild(pNode, 1)));
    if (!right)
        return nullptr;
    // The owners let go only after the constructor has returned; released earlier, all three
    // objects would leak if the allocation threw. For "7 - 2" left is the constant 7 and right the
    // constant 2, and the order matters for operators like this one.
    I* pResult = new typename TFormulaKind<I>::Combination(left.get(), right.get(), function.get(), 1);
    left.release();
    right.release();
    function.release();
    return pResult;
}

template <class I>
I* TLocalFormulaBuilder<I>::BuildComposition(FormulaNode* pNode, IFunction* pFunction)
{
    // Owned from the start for the same reason as in BuildCombination.
    std::unique_ptr<IFunction> function(pFunction);
    if (!function || CFormulaCompilation::GetChildCount(pNode) != 1)
        return nullptr;
    std::unique_ptr<I> argument(BuildNode(CFormulaCompilation::GetChild(pNode, 0)));
    if (!argument)
        return nullptr;
    // Both stay owned here until the composition exists, then it owns them.
    I* pResult = TFormulaKind<I>::MakeComposition(function.get(), argument.get());
    argument.release();
    function.release();
    return pResult;
}

template <class I>
I* TLocalFormulaBuilder<I>::BuildUnaryCall(FormulaNode* pNode)
{
    const SUnaryCall* pCall = FindCall(kUnaryCalls, GetCallName(pNode, 1));
    // A name that is not found returns before make runs, so there is nothing to free.
    return pCall != nullptr ? BuildComposition(pNode, pCall->make()) : nullptr;
}

template <class I>
I* TLocalFormulaBuilder<I>::BuildBinaryCall(FormulaNode* pNode)
{
    const SBinaryCall* pCall = FindCall(kBinaryCalls, GetCallName(pNode, 2));
    // From here a call is treated like an operator: "max(1, 2)" combines the constants 1 and 2
    // through the Max surface.
    return pCall != nullptr ? BuildCombination(pNode, pCall->make()) : nullptr;
}

template <class I>
I* TLocalFormulaBuilder<I>::BuildIfCall(FormulaNode* pNode)
{
    const char* name = GetCallName(pNode, 3);
    if (name == nullptr || std::strcmp(name, "if") != 0)
        return nullptr;
    // All three arguments are built whatever the condition is, so an unknown name in a branch that
    // would never be chosen still fails the formula.
    std::unique_ptr<I> condition(BuildNode(CFormulaCompilation::GetChild(pNode, 0)));
    if (!condition)
        return nullptr;
    std::unique_ptr<I> whenTrue(BuildNode(CFormulaCompilation::GetChild(pNode, 1)));
    if (!whenTrue)
        return nullptr;
    std::unique_ptr<I> whenFalse(BuildNode(CFormulaCompilation::GetChild(pNode, 2)));
    if (!whenFalse)
        return nullptr;
    I* pResult = new typename TFormulaKind<I>::If(condition.get(), whenTrue.get(), whenFalse.get(), 1);
    condition.release();
    whenTrue.release();
    whenFalse.release();
    return pResult;
}

template <class I>
I* TLocalFormulaBuilder<I>::MakeConstant(double value)
{
    return new typename TFormulaKind<I>::Constant(value);
}

template <class I>
I* TLocalFormulaBuilder<I>::BuildPi(const char* name)
{
    // Not called by BuildNode: a derived builder has to ask for it in its BuildIdentifier.
    return name != nullptr && std::strcmp(name, "pi") == 0 ? MakeConstant(3.141592653589793) : nullptr;
}

template <class I>
const char* TLocalFormulaBuilder<I>::GetParameterName(FormulaNode* pNode)
{
    // A PARAM node carries its name in a child, unlike a call node, whose own text is the name.
    if (CFormulaCompilation::GetChildCount(pNode) != 1)
        return nullptr;
    FormulaNode* pName = CFormulaCompilation::GetChild(pNode, 0);
    // Points into the syntax tree, so it must be used or copied while the compilation is alive.
    return pName != nullptr ? CFormulaCompilation::GetText(pName) : nullptr;
}

template <class I>
const char* TLocalFormulaBuilder<I>::GetCallName(FormulaNode* pNode, int childCount)
{
    // With the count checked here, callers can fetch children 0 to childCount - 1 without testing
    // again.
    if (pNode == nullptr || CFormulaCompilation::GetChildCount(pNode) != childCount)
        return nullptr;
    return CFormulaCompilation::GetText(pNode);
}

// The member bodies are visible only in this file, so each kind needs a line here, matching the
// extern declarations in the header. A new kind also needs its TFormulaKind specialization.
template class TLocalFormulaBuilder<Vantry::Math::IConstant>;
template class TLocalFormulaBuilder<Vantry::Math::IFunction>;
template class TLocalFormulaBuilder<Vantry::Math::IBinaryFunction>;

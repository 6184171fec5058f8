#pragma once

#include "Vantry/AppEngine/Formula/CFormulaCompilation.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IConstant.h"
#include "Vantry/Math/IFunction.h"

// Turns the syntax tree of a formula into a function object of the kind I (IConstant,
// IFunction or IBinaryFunction). Every result is new and belongs to the caller; every
// failure is a null result, and what was built for the failing part is released. Lives on
// the caller's stack for one compilation.
template <class I>
class TLocalFormulaBuilder
{
public:
    TLocalFormulaBuilder() = default;
    TLocalFormulaBuilder(const TLocalFormulaBuilder&) = default;
    TLocalFormulaBuilder& operator=(const TLocalFormulaBuilder&) = default;

    // A PARAM node: a named value.
    virtual I* BuildIdentifier(FormulaNode* pNode) = 0;
    // The function (taken over, deleted on failure) applied to what the node's only child
    // builds.
    virtual I* BuildComposition(FormulaNode* pNode, Vantry::Math::IFunction* pFunction);
    // A call of a library function of one argument.
    virtual I* BuildUnaryCall(FormulaNode* pNode);
    // A call of "min", "max" or "bitvalue".
    virtual I* BuildBinaryCall(FormulaNode* pNode);
    // A call of "if" with three arguments.
    virtual I* BuildIfCall(FormulaNode* pNode);
    virtual ~TLocalFormulaBuilder() = default;

    // Compiles the text; null for a null text, a syntax error or a node that cannot be built.
    I* Build(const char* formula);
    I* BuildNode(FormulaNode* pNode);
    // The surface (taken over, deleted on failure) applied to what the node's two children
    // build, left first.
    I* BuildCombination(FormulaNode* pNode, Vantry::Math::IBinaryFunction* pFunction);

protected:
    // A constant of the builder's kind.
    static I* MakeConstant(double value);
    // The constant pi for the name "pi", else null.
    static I* BuildPi(const char* name);
    // The name of a PARAM node (the text of its only child), or null when it has another
    // shape.
    static const char* GetParameterName(FormulaNode* pNode);
    // The name of a call node with exactly childCount arguments, or null.
    static const char* GetCallName(FormulaNode* pNode, int childCount);
};

extern template class TLocalFormulaBuilder<Vantry::Math::IConstant>;
extern template class TLocalFormulaBuilder<Vantry::Math::IFunction>;
extern template class TLocalFormulaBuilder<Vantry::Math::IBinaryFunction>;

#pragma once

#include "Vantry/AppEngine/Formula/CBinaryFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/Formula/CConstantFormulaBuilder.h"
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/Formula/TParametrizedFunction.h"

#include <memory>
#include <type_traits>

// The plain builder of each kind of formula.
template <class I>
using TPlainFormulaBuilder = std::conditional_t<
    std::is_same_v<I, Vantry::Math::IConstant>, CConstantFormulaBuilder,
    std::conditional_t<std::is_same_v<I, Vantry::Math::IFunction>, CFunctionFormulaBuilder,
                       CBinaryFunctionFormulaBuilder>>;

// A plain builder whose unknown names become parameters of the target (not owned):
// scalar names, and calls with one or two arguments of names outside the library. A
// three-argument call must still be "if".
template <class I>
class TParametrizedFunctionFormulaBuilder : public TPlainFormulaBuilder<I>
{
public:
    using Base = TPlainFormulaBuilder<I>;

    // The variable names go to the plain builder.
    template <class... Names>
    explicit TParametrizedFunctionFormulaBuilder(TParametrizedFunction<I>* pTarget, Names... names)
        : Base(names...), m_pTarget(pTarget)
    {
    }

    I* BuildIdentifier(FormulaNode* pNode) override
    {
        if (I* pResult = Base::BuildIdentifier(pNode))
            return pResult;
        const char* name = Base::GetParameterName(pNode);
        if (!IsParameterName(name))
            return nullptr;
        auto* pPlaceholder = new typename TParametrizedFunction<I>::Constant(0.0);
        m_pTarget->AddConstantPlaceholder(name, pPlaceholder);
        return pPlaceholder;
    }

    I* BuildUnaryCall(FormulaNode* pNode) override
    {
        if (I* pResult = Base::BuildUnaryCall(pNode))
            return pResult;
        const char* name = Base::GetCallName(pNode, 1);
        if (!IsParameterName(name))
            return nullptr;
        auto* pPlaceholder = new Vantry::Math::CFunctionProxy();
        m_pTarget->AddFunctionPlaceholder(name, pPlaceholder);
        return this->BuildComposition(pNode, pPlaceholder);
    }

    I* BuildBinaryCall(FormulaNode* pNode) override
    {
        if (I* pResult = Base::BuildBinaryCall(pNode))
            return pResult;
        const char* name = Base::GetCallName(pNode, 2);
        if (!IsParameterName(name))
            return nullptr;
        auto* pPlaceholder = new Vantry::Math::CBinaryFunctionProxy();
        m_pTarget->AddBinaryFunctionPlaceholder(name, pPlaceholder);
        return this->BuildCombination(pNode, pPlaceholder);
    }

    ~TParametrizedFunctionFormulaBuilder() override = default;

private:
    bool IsParameterName(const char* name) const { return m_pTarget != nullptr && name != nullptr && *name != '\0'; }

    TParametrizedFunction<I>* m_pTarget;
};

// Curves of one named variable with parameters.
class CParametrizedFunctionFormulaBuilder : public TParametrizedFunctionFormulaBuilder<Vantry::Math::IFunction>
{
public:
    CParametrizedFunctionFormulaBuilder(TParametrizedFunction<Vantry::Math::IFunction>* pTarget, const char* variable)
        : TParametrizedFunctionFormulaBuilder(pTarget, variable)
    {
    }
    ~CParametrizedFunctionFormulaBuilder() override = default;
};

// Surfaces of two named variables with parameters.
class CParametrizedBinaryFunctionFormulaBuilder
    : public TParametrizedFunctionFormulaBuilder<Vantry::Math::IBinaryFunction>
{
public:
    CParametrizedBinaryFunctionFormulaBuilder(TParametrizedFunction<Vantry::Math::IBinaryFunction>* pTarget,
                                              const char* xName, const char* yName)
        : TParametrizedFunctionFormulaBuilder(pTarget, xName, yName)
    {
    }
    ~CParametrizedBinaryFunctionFormulaBuilder() override = default;
};

// The compiled formula with its parameters, or null when the text does not compile. The
// caller owns the result. Null variable names count as the empty name.
Vantry::Math::TIParametrizedFunction<Vantry::Math::IConstant>* CreateParametrizedConstantFromFormula(
    const char* formula);
Vantry::Math::TIParametrizedFunction<Vantry::Math::IFunction>* CreateParametrizedFunctionFromFormula(
    const char* formula, const char* variable);
Vantry::Math::TIParametrizedFunction<Vantry::Math::IBinaryFunction>* CreateParametrizedBinaryFunctionFromFormula(
    const char* formula, const char* xName, const char* yName);

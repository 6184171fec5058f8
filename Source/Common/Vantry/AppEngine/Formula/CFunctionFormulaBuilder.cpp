/*
 * Resolves the names in curve formulas: the inherited tree walk calls back here at each PARAM
 * node, and a null answer fails the whole build.
 */
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"

#include "Vantry/Math/TFunction.h"

CFunctionFormulaBuilder::CFunctionFormulaBuilder(const char* variable) : m_variable(variable != nullptr ? variable : "")
{
}

Vantry::Math::IFunction* CFunctionFormulaBuilder::BuildIdentifier(FormulaNode* pNode)
{
    const char* name = GetParameterName(pNode);
    // Tried first, so a variable that is itself named "pi" still yields the constant.
    if (Vantry::Math::IFunction* pPi = BuildPi(name))
        return pPi;
    if (name != nullptr && m_variable == name)
        return Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Identity>::GetInstance().Clone();
    return nullptr;
}

Vantry::Math::IFunction* CreateFunctionFromFormula(const char* formula, const char* variable)
{
    CFunctionFormulaBuilder builder(variable);
    return builder.Build(formula);
}

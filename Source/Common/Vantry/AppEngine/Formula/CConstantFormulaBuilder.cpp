/*
 * Builds scalar constants from formula text; identifiers go only to BuildPi, so variables cannot
 * resolve.
 */
#include "Vantry/AppEngine/Formula/CConstantFormulaBuilder.h"

Vantry::Math::IConstant* CConstantFormulaBuilder::BuildIdentifier(FormulaNode* pNode)
{
    return BuildPi(GetParameterName(pNode));
}

Vantry::Math::IConstant* CreateConstantFromFormula(const char* formula)
{
    CConstantFormulaBuilder builder;
    return builder.Build(formula);
}

#pragma once

#include "Vantry/AppEngine/Formula/TLocalFormulaBuilder.h"

// Builds scalar formulas: numbers, "pi", operators and calls; no variable.
class CConstantFormulaBuilder : public TLocalFormulaBuilder<Vantry::Math::IConstant>
{
public:
    CConstantFormulaBuilder() = default;

    // "pi"; any other name gives null.
    Vantry::Math::IConstant* BuildIdentifier(FormulaNode* pNode) override;
    ~CConstantFormulaBuilder() override = default;
};

// The scalar formula of the text, or null (null text, syntax error, unknown name, string
// or date-time literal). The caller owns the result.
Vantry::Math::IConstant* CreateConstantFromFormula(const char* formula);

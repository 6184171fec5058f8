#pragma once

#include "Vantry/AppEngine/Formula/TLocalFormulaBuilder.h"
#include "Vantry/Core/CCharString.h"

// Builds curves of one named variable ("x" unless set otherwise).
class CFunctionFormulaBuilder : public TLocalFormulaBuilder<Vantry::Math::IFunction>
{
public:
    // A null name counts as the empty one, which no identifier matches.
    explicit CFunctionFormulaBuilder(const char* variable = "x");

    void SetVariableName(const char* variable) { m_variable = variable != nullptr ? variable : ""; }
    const Vantry::Core::CCharString& GetVariableName() const { return m_variable; }

    // "pi", then the variable (the identity); any other name gives null.
    Vantry::Math::IFunction* BuildIdentifier(FormulaNode* pNode) override;
    ~CFunctionFormulaBuilder() override = default;

private:
    Vantry::Core::CCharString m_variable;
};

// The curve of the text in the named variable, or null (null text, syntax error, unknown
// name, string or date-time literal). A null variable matches no identifier. The caller
// owns the result.
Vantry::Math::IFunction* CreateFunctionFromFormula(const char* formula, const char* variable);

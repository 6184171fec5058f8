#pragma once

#include "Vantry/AppEngine/Formula/TLocalFormulaBuilder.h"
#include "Vantry/Core/CCharString.h"

// Builds surfaces of two named variables ("x" and "y" unless set otherwise). When both
// have the same name, the name means the first.
class CBinaryFunctionFormulaBuilder : public TLocalFormulaBuilder<Vantry::Math::IBinaryFunction>
{
public:
    // A null name counts as the empty one, which no identifier matches.
    explicit CBinaryFunctionFormulaBuilder(const char* xName = "x", const char* yName = "y");

    const Vantry::Core::CCharString& GetXName() const { return m_xName; }
    const Vantry::Core::CCharString& GetYName() const { return m_yName; }

    // "pi", then the first variable, then the second; any other name gives null.
    Vantry::Math::IBinaryFunction* BuildIdentifier(FormulaNode* pNode) override;
    ~CBinaryFunctionFormulaBuilder() override = default;

private:
    Vantry::Core::CCharString m_xName;
    Vantry::Core::CCharString m_yName;
};

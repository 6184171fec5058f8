/*
 * Resolves formula identifiers to pi or to one of two variable functions, handing out a clone of
 * the shared X or Y instance.
 */
#include "Vantry/AppEngine/Formula/CBinaryFunctionFormulaBuilder.h"

#include "Vantry/Math/TBinaryFunction.h"

namespace Library = Vantry::Math::FunctionsLibrary;

CBinaryFunctionFormulaBuilder::CBinaryFunctionFormulaBuilder(const char* xName, const char* yName)
    : m_xName(xName != nullptr ? xName : ""), m_yName(yName != nullptr ? yName : "")
{
}

Vantry::Math::IBinaryFunction* CBinaryFunctionFormulaBuilder::BuildIdentifier(FormulaNode* pNode)
{
    const char* name = GetParameterName(pNode);
    if (Vantry::Math::IBinaryFunction* pPi = BuildPi(name))
        return pPi;
    // BuildPi has already seen the name, null or not; this check keeps null out of the string
    // comparisons below.
    if (name == nullptr)
        return nullptr;
    if (m_xName == name)
        return Vantry::Math::TBinaryFunction<&Library::X>::GetInstance().Clone();
    if (m_yName == name)
        return Vantry::Math::TBinaryFunction<&Library::Y>::GetInstance().Clone();
    return nullptr;
}

#pragma once

#include "Vantry/Math/CBinaryFunctionComposition.h"
#include "Vantry/Math/CBinaryFunctionsCombination.h"
#include "Vantry/Math/CBinaryFunctionsIf.h"
#include "Vantry/Math/CConstant.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantComposition.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/CConstantsCombination.h"
#include "Vantry/Math/CConstantsIf.h"
#include "Vantry/Math/CFunctionsCombination.h"
#include "Vantry/Math/CFunctionsComposition.h"
#include "Vantry/Math/CFunctionsIf.h"

// The function classes a formula of the kind I (scalar, curve or surface) is made of. Every
// Make... takes ownership of its arguments, which must not be null.
template <class I>
struct TFormulaKind;

template <>
struct TFormulaKind<Vantry::Math::IConstant>
{
    using Constant = Vantry::Math::CConstant;
    using Combination = Vantry::Math::CConstantsCombination;
    using If = CConstantsIf;

    // The outer function is a curve in all three specializations; only the argument's kind varies,
    // and the result has the argument's kind.
    static Vantry::Math::IConstant* MakeComposition(const Vantry::Math::IFunction* pFunction,
                                                    const Vantry::Math::IConstant* pArgument)
    {
        return new Vantry::Math::CConstantComposition(pFunction, pArgument, 1);
    }
};

template <>
struct TFormulaKind<Vantry::Math::IFunction>
{
    using Constant = Vantry::Math::CConstantFunction;
    using Combination = Vantry::Math::CFunctionsCombination;
    using If = CFunctionsIf;

    // function(argument(x)): the argument is the first entry of the chain.
    static Vantry::Math::IFunction* MakeComposition(const Vantry::Math::IFunction* pFunction,
                                                    const Vantry::Math::IFunction* pArgument)
    {
        // The chain gets two entries, and both must be set before it is handed out.
        auto* pComposition = new Vantry::Math::CFunctionsComposition(2, 1);
        // For cos(sin(x)), entry 0 holds the curve built for sin(x) and entry 1 holds the cosine;
        // swapping them would give sin(cos(x)).
        pComposition->SetFunction(0, pArgument);
        pComposition->SetFunction(1, pFunction);
        return pComposition;
    }
};

template <>
struct TFormulaKind<Vantry::Math::IBinaryFunction>
{
    using Constant = Vantry::Math::CConstantBinaryFunction;
    using Combination = Vantry::Math::CBinaryFunctionsCombination;
    using If = CBinaryFunctionsIf;

    static Vantry::Math::IBinaryFunction* MakeComposition(const Vantry::Math::IFunction* pFunction,
                                                          const Vantry::Math::IBinaryFunction* pArgument)
    {
        return new Vantry::Math::CBinaryFunctionComposition(pFunction, pArgument, 1);
    }
};

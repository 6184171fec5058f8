/*
 * Ties a response-curve kind to its names and its pair of functions through one constant table
 * whose row index is the kind's number, so rows must stay in enum order. Lookups by number pass
 * through one range check that yields null. The text getters hand that null on, whereas the
 * function lookup replaces it with the linear row. Lookups by text scan the rows from 0 and return
 * the index of the match as the kind.
 */
#include "Vantry/Math/EParamValueCurve.h"

#include "Vantry/Math/TFunction.h"

#include <cstring>

namespace Vantry::Math {

namespace {

using SharedFunctionGetter = const IFunction& (*)();

// Gives every library function its own plain function with one common signature, so the constant
// table can hold addresses; the instance is requested when a lookup calls the pointer.
template <UnaryLibraryFunction F>
const IFunction& SharedFunction()
{
    return TFunction<F>::GetInstance();
}

struct SParamValueCurve
{
    const char* pStoredName;
    // Null in rows without a word, so test it before comparing; the other members are set in every
    // row.
    const char* pSkinWord;
    const char* pLabel;
    SharedFunctionGetter pFunction;
    SharedFunctionGetter pInverse;
};

using namespace FunctionsLibrary;

// clang-format off
constexpr SParamValueCurve kParamValueCurves[kParamValueCurveCount] = {
    {"Log3",        "log3",        "Fast 5", &SharedFunction<&NormLog3>,   &SharedFunction<&NormExp3>},
    {"Log2",        "log2",        "Fast 4", &SharedFunction<&NormLog2>,   &SharedFunction<&NormExp2>},
    {"Log1",        "log1",        "Fast 3", &SharedFunction<&NormLog1>,   &SharedFunction<&NormExp1>},
    {"Log0",        nullptr,       "Fast 2", &SharedFunction<&Identity>,   &SharedFunction<&Identity>},
    {"Square Root", "square_root", "Fast 1", &SharedFunction<&SquareRoot>, &SharedFunction<&Square>},
    {"Log",         "log",         "Fast",   &SharedFunction<&NormLog>,    &SharedFunction<&NormExp>},
    {"Linear",      nullptr,       "Linear", &SharedFunction<&Identity>,   &SharedFunction<&Identity>},
    {"Exp",         "exp",         "Slow",   &SharedFunction<&NormExp>,    &SharedFunction<&NormLog>},
    {"Square",      "square",      "Slow 1", &SharedFunction<&Square>,     &SharedFunction<&SquareRoot>},
    {"Exp0",        nullptr,       "Slow 2", &SharedFunction<&Identity>,   &SharedFunction<&Identity>},
    {"Exp1",        "exp1",        "Slow 3", &SharedFunction<&NormExp1>,   &SharedFunction<&NormLog1>},
    {"Exp2",        "exp2",        "Slow 4", &SharedFunction<&NormExp2>,   &SharedFunction<&NormLog2>},
    {"Exp3",        "exp3",        "Slow 5", &SharedFunction<&NormExp3>,   &SharedFunction<&NormLog3>},
};
// clang-format on

const SParamValueCurve* Find(int kind)
{
    // Kinds -1 and 13 both give null, 12 gives the last row.
    return kind >= 0 && kind < kParamValueCurveCount ? &kParamValueCurves[kind] : nullptr;
}

} // namespace

void GetResponseCurveFunctions(int kind, const IFunction*& pFunction, const IFunction*& pInverse)
{
    const SParamValueCurve* pCurve = Find(kind);
    if (pCurve == nullptr)
        pCurve = &kParamValueCurves[kDefaultParamValueCurve];
    // Both outputs are set for any kind: 4 gives SquareRoot with Square as its inverse, 8 the same
    // two exchanged, and 13 Identity twice.
    pFunction = &pCurve->pFunction();
    pInverse = &pCurve->pInverse();
}

const char* GetParamValueCurveStoredName(int kind)
{
    const SParamValueCurve* pCurve = Find(kind);
    return pCurve ? pCurve->pStoredName : nullptr;
}

bool FindParamValueCurveByStoredName(const char* name, EParamValueCurve& kind)
{
    // std::strcmp must not receive a null pointer.
    if (name == nullptr)
        return false;
    for (int i = 0; i < kParamValueCurveCount; ++i)
    {
        if (std::strcmp(name, kParamValueCurves[i].pStoredName) == 0)
        {
            kind = static_cast<EParamValueCurve>(i);
            return true;
        }
    }
    // The caller's kind is left untouched when nothing matches.
    return false;
}

const char* GetParamValueCurveSkinWord(int kind)
{
    const SParamValueCurve* pCurve = Find(kind);
    return pCurve ? pCurve->pSkinWord : nullptr;
}

EParamValueCurve ParseParamValueCurveSkinWord(const char* word)
{
    if (word != nullptr)
    {
        for (int i = 0; i < kParamValueCurveCount; ++i)
        {
            const char* pSkinWord = kParamValueCurves[i].pSkinWord;
            // Rows 3, 6 and 9 have no word and must be skipped before the comparison.
            if (pSkinWord != nullptr && std::strcmp(word, pSkinWord) == 0)
                return static_cast<EParamValueCurve>(i);
        }
    }
    // The text "linear" also ends here, since row 6 has no word. Kinds 3 and 9 written as no word
    // come back as 6, which uses the same identity pair.
    return kDefaultParamValueCurve;
}

const char* GetParamValueCurveLabel(int kind)
{
    const SParamValueCurve* pCurve = Find(kind);
    return pCurve ? pCurve->pLabel : nullptr;
}

} // namespace Vantry::Math

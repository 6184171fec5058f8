/*
 * Creates parametrized formulas of the three kinds through one shared template. The result object
 * is made first because the builder is given a pointer to it, then the text is compiled, and last
 * the compiled function is stored in it. Callers own what they get, and null means the text could
 * not be built.
 */
#include "Vantry/AppEngine/Formula/TParametrizedFunctionFormulaBuilder.h"

namespace {

// Builds into a new parametrized function; on failure it goes with every name recorded.
template <class I, class Builder, class... Names>
Vantry::Math::TIParametrizedFunction<I>* CreateParametrized(const char* formula, Names... names)
{
    auto target = std::make_unique<TParametrizedFunction<I>>();
    Builder builder(target.get(), names...);
    I* pFunction = builder.Build(formula);
    // Destroying the target here is harmless even if placeholders were recorded and are already
    // deleted, because its lists never own or dereference them when cleared.
    if (pFunction == nullptr)
        return nullptr;
    target->SetFunction(pFunction);
    return target.release();
}

} // namespace

Vantry::Math::TIParametrizedFunction<Vantry::Math::IConstant>* CreateParametrizedConstantFromFormula(
    const char* formula)
{
    return CreateParametrized<Vantry::Math::IConstant,
                              TParametrizedFunctionFormulaBuilder<Vantry::Math::IConstant>>(formula);
}

Vantry::Math::TIParametrizedFunction<Vantry::Math::IFunction>* CreateParametrizedFunctionFromFormula(
    const char* formula, const char* variable)
{
    return CreateParametrized<Vantry::Math::IFunction, CParametrizedFunctionFormulaBuilder>(formula, variable);
}

Vantry::Math::TIParametrizedFunction<Vantry::Math::IBinaryFunction>* CreateParametrizedBinaryFunctionFromFormula(
    const char* formula, const char* xName, const char* yName)
{
    return CreateParametrized<Vantry::Math::IBinaryFunction, CParametrizedBinaryFunctionFormulaBuilder>(formula, xName,
                                                                                                       yName);
}

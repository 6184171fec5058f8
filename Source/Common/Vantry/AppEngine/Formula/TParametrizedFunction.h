#pragma once

#include "Vantry/AppEngine/Formula/TFormulaKind.h"
#include "Vantry/AppEngine/Formula/TIParametrizedFunction.h"
#include "Vantry/Containers/TStdConstValueIterator.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Math/CBinaryFunctionProxy.h"
#include "Vantry/Math/CFunctionProxy.h"

#include <boost/unordered_map.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

// A compiled formula with its parameters: for each name, the placeholders that stand for
// it inside the formula, in the order the builder met them. The placeholders belong to
// the formula; the lists only point at them.
template <class I>
class TParametrizedFunction : public virtual Vantry::Math::TIParametrizedFunction<I>
{
public:
    using Constant = typename TFormulaKind<I>::Constant;
    template <class P>
    using TPlaceholders = boost::unordered_map<Vantry::Core::CCharString, std::vector<P*>,
                                               Vantry::CoreUtilities::CCharStringHash,
                                               Vantry::CoreUtilities::CCharStringEquals>;
    // The function installed last for each name, keyed by the name's placeholder list.
    template <class F>
    using TValues = std::unordered_map<const void*, std::unique_ptr<const F>>;
    using NamesIterator = Vantry::Containers::IConstValueIterator<const char*>;

    TParametrizedFunction() = default;
    TParametrizedFunction(const TParametrizedFunction&) = delete;
    TParametrizedFunction& operator=(const TParametrizedFunction&) = delete;

    I* GetFunction() override { return m_function.get(); }

    bool SetConstantParameter(const char* name, double value) override
    {
        std::vector<Constant*>* pList = Find(m_constants, name);
        if (pList == nullptr)
            return false;
        for (Constant* pPlaceholder : *pList)
            pPlaceholder->SetValue(value);
        return true;
    }

    bool SetFunctionParameter(const char* name, const Vantry::Math::IFunction& function) override
    {
        return SetProxies(m_functions, m_functionValues, name, function);
    }

    bool SetBinaryFunctionParameter(const char* name, const Vantry::Math::IBinaryFunction& function) override
    {
        return SetProxies(m_binaryFunctions, m_binaryFunctionValues, name, function);
    }

    NamesIterator* CreateConstantParameterNamesIterator() const override { return MakeIterator(m_constants); }
    NamesIterator* CreateFunctionParameterNamesIterator() const override { return MakeIterator(m_functions); }
    NamesIterator* CreateBinaryFunctionParameterNamesIterator() const override
    {
        return MakeIterator(m_binaryFunctions);
    }

    // The lists go first, then the formula with the placeholders.
    ~TParametrizedFunction() override
    {
        m_constants.clear();
        m_functions.clear();
        m_binaryFunctions.clear();
    }

    // Takes ownership of the compiled formula; the one held before is deleted.
    virtual void SetFunction(I* pFunction) { m_function.reset(pFunction); }

    // Builder side: records a new placeholder of the name (made by the caller, who hands
    // it to the formula).
    void AddConstantPlaceholder(const char* name, Constant* pPlaceholder) { m_constants[name].push_back(pPlaceholder); }
    void AddFunctionPlaceholder(const char* name, Vantry::Math::CFunctionProxy* pPlaceholder)
    {
        m_functions[name].push_back(pPlaceholder);
    }
    void AddBinaryFunctionPlaceholder(const char* name, Vantry::Math::CBinaryFunctionProxy* pPlaceholder)
    {
        m_binaryFunctions[name].push_back(pPlaceholder);
    }

    // The placeholders of a name, or null.
    const std::vector<Constant*>* GetConstantPlaceholders(const char* name) const { return Find(m_constants, name); }
    const std::vector<Vantry::Math::CFunctionProxy*>* GetFunctionPlaceholders(const char* name) const
    {
        return Find(m_functions, name);
    }
    const std::vector<Vantry::Math::CBinaryFunctionProxy*>* GetBinaryFunctionPlaceholders(const char* name) const
    {
        return Find(m_binaryFunctions, name);
    }

private:
    template <class P>
    static std::vector<P*>* Find(const TPlaceholders<P>& map, const char* name)
    {
        if (name == nullptr)
            return nullptr;
        // Looked up by the text itself: a lookup allocates nothing.
        auto found =
            map.find(name, Vantry::CoreUtilities::CCharStringHash(), Vantry::CoreUtilities::CCharStringEquals());
        return found != map.end() ? const_cast<std::vector<P*>*>(&found->second) : nullptr;
    }

    // The function is cloned once; the placeholders of the name refer to that clone, which
    // this object keeps until the next value of the name replaces it, so a placeholder whose
    // function is replaced on its own never frees one the others use.
    template <class P, class F>
    static bool SetProxies(const TPlaceholders<P>& map, TValues<F>& values, const char* name, const F& function)
    {
        std::vector<P*>* pList = Find(map, name);
        if (pList == nullptr)
            return false;
        std::unique_ptr<const F> copy(function.Clone());
        for (P* pPlaceholder : *pList)
            pPlaceholder->SetFunction(copy.get(), 0);
        values[pList] = std::move(copy);
        return true;
    }

    template <class P>
    static NamesIterator* MakeIterator(const TPlaceholders<P>& map)
    {
        return new Vantry::Containers::TStdConstValueIterator<const char*, TPlaceholders<P>>(&map);
    }

    TPlaceholders<Constant> m_constants;
    TPlaceholders<Vantry::Math::CFunctionProxy> m_functions;
    TPlaceholders<Vantry::Math::CBinaryFunctionProxy> m_binaryFunctions;
    // Outlive the formula, whose placeholders refer to them.
    TValues<Vantry::Math::IFunction> m_functionValues;
    TValues<Vantry::Math::IBinaryFunction> m_binaryFunctionValues;
    std::unique_ptr<I> m_function;
};

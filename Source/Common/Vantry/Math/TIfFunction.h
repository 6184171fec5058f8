#pragma once

#include "Vantry/Math/TFunctionsTriple.h"

#include <cmath>

// A conditional: the value of func2 when func1 is neither 0 (either sign) nor NaN, else the
// value of func3, all at the same arguments; only the chosen branch is evaluated. One owned
// flag covers the three functions, which must not be null. Base of the scalar, curve and
// surface conditionals.
template <class I>
class TIfFunction : public virtual I
{
public:
    TIfFunction(const I* pFunc1, const I* pFunc2, const I* pFunc3, int owned)
        : m_functions(pFunc1, pFunc2, pFunc3, owned)
    {
    }
    // Holds clones of the other's functions, owned.
    TIfFunction(const TIfFunction& other) = default;
    TIfFunction& operator=(const TIfFunction&) = delete;

    const I& GetCondition() const { return m_functions.GetFirst(); }
    const I& GetThen() const { return m_functions.GetSecond(); }
    const I& GetElse() const { return m_functions.GetThird(); }
    int GetOwned() const { return m_functions.GetOwned(); }

    // Writes "func1", "func2" and "func3" as polymorphic children.
    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
    {
        return m_functions.Write(stream, "func1", "func2", "func3");
    }

    ~TIfFunction() override = default;

    // Reads the three functions back; after a failed read of a complete stream a function
    // becomes CreateDefaultFunction (). A function stored as null counts as failed.
    bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
    {
        auto makeDefault = [this]() -> const I* { return CreateDefaultFunction(); };
        return m_functions.Read(stream, "func1", "func2", "func3", makeDefault, makeDefault, makeDefault);
    }

    // A new function used in place of one that failed to read; the caller owns it.
    virtual I* CreateDefaultFunction() const = 0;

protected:
    template <class... Args>
    double Choose(Args... args) const
    {
        const double condition = m_functions.GetFirst().GetValue(args...);
        if (condition == 0.0 || std::isnan(condition))
            return m_functions.GetThird().GetValue(args...);
        return m_functions.GetSecond().GetValue(args...);
    }

private:
    Vantry::Math::TFunctionsTriple<I, I, I> m_functions;
};

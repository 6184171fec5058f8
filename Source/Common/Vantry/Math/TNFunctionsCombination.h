#pragma once

#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TFunctionsTriple.h"

namespace Vantry::Math {

// Two functions of the kind I evaluated at the same point and merged by a surface:
// combineFunction(func1(p), func2(p)). One owned flag covers the three members, which must
// not be null. Base of the curve, surface and scalar combinations.
template <class I>
class TNFunctionsCombination : public virtual I
{
public:
    TNFunctionsCombination(const I* pFunc1, const I* pFunc2, const IBinaryFunction* pCombineFunction, int owned)
        : m_members(pFunc1, pFunc2, pCombineFunction, owned)
    {
    }
    // Shares the members the other owns, holds clones of those it borrows.
    TNFunctionsCombination(const TNFunctionsCombination& other)
        : I(other), m_members(other.m_members, typename Members::SShareOwned{})
    {
    }
    TNFunctionsCombination& operator=(const TNFunctionsCombination&) = delete;

    // Exchanges the three members at once; the old ones are deleted first when owned.
    void SetFunctions(const I* pFunc1, const I* pFunc2, const IBinaryFunction* pCombineFunction, int owned)
    {
        m_members.Set(pFunc1, pFunc2, pCombineFunction, owned);
    }

    const I& GetFunction1() const { return m_members.GetFirst(); }
    const I& GetFunction2() const { return m_members.GetSecond(); }
    const IBinaryFunction& GetCombineFunction() const { return m_members.GetThird(); }
    int GetOwned() const { return m_members.GetOwned(); }

    // Writes "func1", "func2" and "combineFunction" as polymorphic children.
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return m_members.Write(stream, "func1", "func2", "combineFunction");
    }

    ~TNFunctionsCombination() override = default;

    // Reads the three members back; after a failed read of a complete stream an operand
    // becomes CreateDefaultFunction () and the surface a clone of the shared Average.
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        auto makeOperand = [this]() -> const I* { return CreateDefaultFunction(); };
        auto makeCombine = []() -> const IBinaryFunction* {
            return TBinaryFunction<&FunctionsLibrary::Average>::GetInstance().Clone();
        };
        return m_members.Read(stream, "func1", "func2", "combineFunction", makeOperand, makeOperand, makeCombine);
    }

    // A new operand used in place of one that failed to read; the caller owns it.
    virtual I* CreateDefaultFunction() const = 0;

protected:
    // The combined value at the arguments (none, x, or x and y).
    template <class... Args>
    double Combine(Args... args) const
    {
        return m_members.GetThird().GetValue(m_members.GetFirst().GetValue(args...),
                                             m_members.GetSecond().GetValue(args...));
    }

private:
    using Members = TFunctionsTriple<I, I, IBinaryFunction, true>;
    Members m_members;
};

} // namespace Vantry::Math

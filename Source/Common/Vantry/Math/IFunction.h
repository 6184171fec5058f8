#pragma once

#include "Vantry/Math/IBaseFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ITypeSerializable.h"

#include <vector>

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeIFunction{"Math::IFunction", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"};

// A curve: a stored, clonable function of one variable. Evaluation is const, never fails
// and may run on several threads at once.
class IFunction : public virtual Serialization::ITypeSerializable, public virtual IBaseFunction
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override = 0;
    ~IFunction() override = default;
    const char* GetTypeId() const override = 0;
    double GetValue(double x) const override = 0;
    // A new, independent copy; the caller owns it.
    virtual IFunction* Clone() const = 0;
    bool DeSerialize(Serialization::IReadDataStream& stream) override = 0;

    // Appends to xs the x of every table point the function reads between x0 and x1 (either
    // order, ends included); false, with xs unchanged, when it reads no table (a formula).
    virtual bool GetTableXs(double x0, double x1, std::vector<double>& xs) const
    {
        (void)x0;
        (void)x1;
        (void)xs;
        return false;
    }
    // Per sample i: the largest value over the x interval between pBounds[i] and
    // pBounds[i + 1] (count + 1 bounds, either order): the values at both ends and at the
    // table points inside. Not-a-number values count only when all are. A function that
    // reads no table gives its value at pX[i]. pY must not be pX or pBounds.
    virtual void GetLargestValues(const double* pX, const double* pBounds, double* pY, int count) const;
};

// The larger of two values, not-a-number passed over; for GetLargestValues.
inline double LargerValue(double a, double b)
{
    return (b > a || a != a) ? b : a;
}

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeIFunction, Vantry::Math::IFunction);

#pragma once

namespace Vantry::Math {

// The evaluation of a function of one variable.
class IBaseFunction
{
public:
    virtual double GetValue(double x) const = 0;
    // GetValue at count points; pY may be pX.
    virtual void GetValues(const double* pX, double* pY, int count) const
    {
        for (int i = 0; i < count; ++i)
            pY[i] = GetValue(pX[i]);
    }
    virtual ~IBaseFunction() = default;
};

} // namespace Vantry::Math

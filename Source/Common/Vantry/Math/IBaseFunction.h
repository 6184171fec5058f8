#pragma once

namespace Vantry::Math {

// The evaluation of a function of one variable.
class IBaseFunction
{
public:
    virtual double GetValue(double x) const = 0;
    virtual ~IBaseFunction() = default;
};

} // namespace Vantry::Math

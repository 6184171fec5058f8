/*
 * Supplies a line and a plane with results that are easy to work out by hand, for tests that need
 * a function object.
 */
#pragma once

#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

namespace VantryTest {

// y = slope × x.
class CSlope : public Vantry::Math::CConstantFunction
{
public:
    explicit CSlope(double slope) : m_slope(slope) {}
    double GetValue(double x) const override { return m_slope * x; }
    Vantry::Math::IFunction* Clone() const override { return new CSlope(*this); }

private:
    double m_slope;
};

// z = x + 10 × y.
class CPlane : public Vantry::Math::CConstantBinaryFunction
{
public:
    // The factor 10 shows swapped arguments: (3, 2) gives 23, (2, 3) gives 32.
    double GetValue(double x, double y) const override { return x + 10 * y; }
    Vantry::Math::IBinaryFunction* Clone() const override { return new CPlane(*this); }
};

} // namespace VantryTest

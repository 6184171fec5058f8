/*
 * Holds a pair of double coordinates that starts at the origin and is stored as given, without
 * rounding or range checks.
 */
#pragma once

namespace Vantry::Core {

// A point with fractional coordinates, such as a layout origin.
class C2DDoublePoint
{
public:
    C2DDoublePoint() = default;
    C2DDoublePoint(double x, double y)
        : m_X(x)
        , m_Y(y)
    {
    }

    double GetX() const { return m_X; }
    double GetY() const { return m_Y; }
    void SetX(double x) { m_X = x; }
    void SetY(double y) { m_Y = y; }
    void Set(double x, double y)
    {
        m_X = x;
        m_Y = y;
    }

    // Compares exactly, with no tolerance: 0.1 + 0.2 differs from 0.3, and a NaN coordinate makes
    // a point unequal even to itself.
    bool operator==(const C2DDoublePoint& other) const { return m_X == other.m_X && m_Y == other.m_Y; }
    bool operator!=(const C2DDoublePoint& other) const { return !(*this == other); }

private:
    double m_X = 0.0;
    double m_Y = 0.0;
};

} // namespace Vantry::Core

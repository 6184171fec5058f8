#pragma once

namespace Vantry::Core {

class C2DRectangle;
class C2DVector;

// Position in whole pixels; origin at the top left, y growing downwards.
class C2DPoint {
public:
    C2DPoint() = default;
    C2DPoint(int x, int y)
        : m_X(x)
        , m_Y(y)
    {
    }

    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }
    void SetX(int x) { m_X = x; }
    void SetY(int y) { m_Y = y; }
    void Set(int x, int y)
    {
        m_X = x;
        m_Y = y;
    }

    bool operator==(const C2DPoint& other) const { return m_X == other.m_X && m_Y == other.m_Y; }
    bool operator!=(const C2DPoint& other) const { return !(*this == other); }
    C2DPoint& operator+=(const C2DVector& vector);

    // True when x <= px < x + width and y <= py < y + height.
    bool IsInside(const C2DRectangle& rectangle) const;

private:
    int m_X = 0;
    int m_Y = 0;
};

// Floating-point position of the drawing code.
struct CDoublePair {
    double x = 0.0;
    double y = 0.0;
};

inline void SetDoublePair(CDoublePair& pair, double x, double y)
{
    pair.x = x;
    pair.y = y;
}

} // namespace Vantry::Core

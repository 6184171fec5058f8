/*
 * Stores a signed offset that points and rectangles add to their position; the default of zero
 * moves nothing.
 */
#pragma once

namespace Vantry::Core {

// Displacement in whole pixels.
class C2DVector {
public:
    C2DVector() = default;
    C2DVector(int dx, int dy)
        : m_DX(dx)
        , m_DY(dy)
    {
    }

    int GetDX() const { return m_DX; }
    int GetDY() const { return m_DY; }
    void SetDX(int dx) { m_DX = dx; }
    void SetDY(int dy) { m_DY = dy; }
    void Set(int dx, int dy)
    {
        m_DX = dx;
        m_DY = dy;
    }

    // Reverses the direction in place, so adding the vector before and after this call returns a
    // point to its start.
    void Negate()
    {
        m_DX = -m_DX;
        m_DY = -m_DY;
    }

    bool operator==(const C2DVector& other) const { return m_DX == other.m_DX && m_DY == other.m_DY; }
    bool operator!=(const C2DVector& other) const { return !(*this == other); }

private:
    int m_DX = 0;
    int m_DY = 0;
};

} // namespace Vantry::Core

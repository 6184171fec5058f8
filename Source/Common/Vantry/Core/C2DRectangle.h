#pragma once

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/C2DVector.h"

namespace Vantry::Core {

// Area in whole pixels covering x <= px < x + width and y <= py < y + height. A width or height
// of 0 or less is empty; negative sizes stay until Normalize.
class C2DRectangle {
public:
    C2DRectangle() = default;
    C2DRectangle(int x, int y, int width, int height)
        : m_X(x)
        , m_Y(y)
        , m_Width(width)
        , m_Height(height)
    {
    }
    C2DRectangle(const C2DPoint& topLeft, const C2DSize& size)
        : C2DRectangle(topLeft.GetX(), topLeft.GetY(), size.GetWidth(), size.GetHeight())
    {
    }
    // Both corners inclusive.
    C2DRectangle(const C2DPoint& first, const C2DPoint& last)
        : C2DRectangle(first.GetX(), first.GetY(), last.GetX() - first.GetX() + 1, last.GetY() - first.GetY() + 1)
    {
    }

    int GetX() const { return m_X; }
    int GetY() const { return m_Y; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetX(int x) { m_X = x; }
    void SetY(int y) { m_Y = y; }
    void SetWidth(int width) { m_Width = width; }
    void SetHeight(int height) { m_Height = height; }
    C2DPoint GetTopLeft() const { return C2DPoint(m_X, m_Y); }
    C2DSize GetSize() const { return C2DSize(m_Width, m_Height); }
    bool IsEmpty() const { return m_Width <= 0 || m_Height <= 0; }

    bool operator==(const C2DRectangle& other) const
    {
        return m_X == other.m_X && m_Y == other.m_Y && m_Width == other.m_Width && m_Height == other.m_Height;
    }
    bool operator!=(const C2DRectangle& other) const { return !(*this == other); }

    void Offset(const C2DVector& vector)
    {
        m_X += vector.GetDX();
        m_Y += vector.GetDY();
    }
    // Negative sizes become positive with the corner moved, covering the same area.
    void Normalize();
    // Disjoint rectangles give an empty rectangle placed at the larger corner.
    C2DRectangle Intersection(const C2DRectangle& other) const;
    // Removes the part the other covers where the result is still one rectangle (the other spans
    // the whole width or the whole height); otherwise leaves the rectangle unchanged.
    void Subtract(const C2DRectangle& other);

private:
    int m_X = 0;
    int m_Y = 0;
    int m_Width = 0;
    int m_Height = 0;
};

} // namespace Vantry::Core

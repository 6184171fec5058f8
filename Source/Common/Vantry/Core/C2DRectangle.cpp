/*
 * Implements the pixel geometry that needs complete point, vector and rectangle types, including
 * two point methods whose header only forward-declares the others. Areas are half-open, so right
 * and bottom edges are computed as start plus size and lie just outside.
 */
#include "Vantry/Core/C2DRectangle.h"

#include <algorithm>

namespace Vantry::Core {

C2DPoint& C2DPoint::operator+=(const C2DVector& vector)
{
    m_X += vector.GetDX();
    m_Y += vector.GetDY();
    return *this;
}

bool C2DPoint::IsInside(const C2DRectangle& rectangle) const
{
    return rectangle.GetX() <= m_X && m_X < rectangle.GetX() + rectangle.GetWidth()
        && rectangle.GetY() <= m_Y && m_Y < rectangle.GetY() + rectangle.GetHeight();
}

void C2DRectangle::Normalize()
{
    if (m_Width < 0) {
        // The corner moves while the width is still negative: x 10 with width -4 becomes x 6 with
        // width 4.
        m_X += m_Width;
        m_Width = -m_Width;
    }
    if (m_Height < 0) {
        m_Y += m_Height;
        m_Height = -m_Height;
    }
}

C2DRectangle C2DRectangle::Intersection(const C2DRectangle& other) const
{
    const int x = std::max(m_X, other.m_X);
    const int y = std::max(m_Y, other.m_Y);
    const int right = std::min(m_X + m_Width, other.m_X + other.m_Width);
    const int bottom = std::min(m_Y + m_Height, other.m_Y + other.m_Height);
    // Spans 0..5 and 8..12 give 5 - 8 = -3, clamped to an empty size of 0.
    return C2DRectangle(x, y, std::max(0, right - x), std::max(0, bottom - y));
}

namespace {

// Cuts one axis of [start, start + length) by the other's [otherStart, otherStart + otherLength).
void CutAxis(int& start, int& length, int otherStart, int otherLength)
{
    const int end = start + length;
    const int otherEnd = otherStart + otherLength;
    // Cutting 0..10 by 6..12 leaves length 6; a cut strictly inside would leave two pieces, so
    // nothing changes.
    if (start < otherStart) {
        if (otherEnd >= end && otherStart < end)
            length = otherStart - start; // the far part is cut
    } else if (start < otherEnd) {
        // Cutting 5..15 by 0..8 gives start 8 and length 7.
        start = otherEnd; // the near part is cut
        length = end - otherEnd;
    }
}

} // namespace

void C2DRectangle::Subtract(const C2DRectangle& other)
{
    if (other.m_X <= m_X && other.m_X + other.m_Width >= m_X + m_Width)
        CutAxis(m_Y, m_Height, other.m_Y, other.m_Height);
    else if (other.m_Y <= m_Y && other.m_Y + other.m_Height >= m_Y + m_Height)
        CutAxis(m_X, m_Width, other.m_X, other.m_Width);
    // Full cover leaves a negative length, as 5..10 cut by 0..20 gives -10, which becomes 0 here.
    m_Width = std::max(0, m_Width);
    m_Height = std::max(0, m_Height);
}

} // namespace Vantry::Core

/*
 * Carries a width and height pair that defaults to 0 by 0.
 */
#pragma once

namespace Vantry::Core {

// Size in whole pixels.
class C2DSize {
public:
    C2DSize() = default;
    // Values are stored unchecked, so negative sizes pass through; a rectangle built from one
    // keeps them until it is normalized.
    C2DSize(int width, int height)
        : m_Width(width)
        , m_Height(height)
    {
    }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetWidth(int width) { m_Width = width; }
    void SetHeight(int height) { m_Height = height; }
    void Set(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

    // Compares both sides separately, so 2 by 3 and 3 by 2 differ although their areas match.
    bool operator==(const C2DSize& other) const { return m_Width == other.m_Width && m_Height == other.m_Height; }
    bool operator!=(const C2DSize& other) const { return !(*this == other); }

private:
    int m_Width = 0;
    int m_Height = 0;
};

} // namespace Vantry::Core

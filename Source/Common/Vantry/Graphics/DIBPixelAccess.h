#pragma once

// Pixel access over memory in the bitmap formats, and the clearing of such memory. Strides are
// in bytes, as the context or cairo gives them.

#include "Vantry/Graphics/IBitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vantry::Graphics {

// 32 bits: B, G, R, A in memory; writes are opaque.
struct CDIB32BGRIterator
{
    static RGBColor Get(const unsigned char* pRow, int x)
    {
        std::uint32_t word;
        memcpy(&word, pRow + static_cast<std::size_t>(x) * 4, 4);
        return RGBColor{static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                        static_cast<std::uint8_t>(word)};
    }
    static void Set(unsigned char* pRow, int x, const RGBColor& color)
    {
        const std::uint32_t word = 0xFF000000u | std::uint32_t(color.red) << 16 | std::uint32_t(color.green) << 8 |
                                   color.blue;
        memcpy(pRow + static_cast<std::size_t>(x) * 4, &word, 4);
    }
};

// 24 bits: B, G, R and an ignored byte, 4 bytes per pixel.
struct CDIB24BGRIterator
{
    static RGBColor Get(const unsigned char* pRow, int x)
    {
        const unsigned char* p = pRow + static_cast<std::size_t>(x) * 4;
        return RGBColor{p[2], p[1], p[0]};
    }
    static void Set(unsigned char* pRow, int x, const RGBColor& color)
    {
        unsigned char* p = pRow + static_cast<std::size_t>(x) * 4;
        p[0] = color.blue;
        p[1] = color.green;
        p[2] = color.red;
    }
};

// 16 bits: 1-5-5-5 in a little-endian word; reads scale the components to 8 bits.
struct CDIB16BGRIterator
{
    static std::uint8_t Expand(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
    static RGBColor Get(const unsigned char* pRow, int x)
    {
        const unsigned char* p = pRow + static_cast<std::size_t>(x) * 2;
        const unsigned v = p[0] | unsigned(p[1]) << 8;
        return RGBColor{Expand((v >> 10) & 31), Expand((v >> 5) & 31), Expand(v & 31)};
    }
    static void Set(unsigned char* pRow, int x, const RGBColor& color)
    {
        const unsigned v = ((unsigned(color.red) << 7) & 0x7c00) | ((color.green / 8u) << 5) | (color.blue >> 3u);
        unsigned char* p = pRow + static_cast<std::size_t>(x) * 2;
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
};

// 8 bits: one grey byte.
struct CDIB8MonoIterator
{
    static RGBColor Get(const unsigned char* pRow, int x)
    {
        const std::uint8_t v = pRow[x];
        return RGBColor{v, v, v};
    }
    static void Set(unsigned char* pRow, int x, const RGBColor& color)
    {
        pRow[x] = static_cast<unsigned char>((color.red + 2 * color.green + color.blue) >> 2);
    }
};

template <class Iterator>
class TDIBPixelAccess : public virtual IRGBPixelAccess
{
public:
    TDIBPixelAccess(void* pPixels, int width, int height, std::size_t stride)
        : m_pPixels(static_cast<unsigned char*>(pPixels))
        , m_Width(width)
        , m_Height(height)
        , m_Stride(stride)
    {
    }

    RGBColor GetPixel(const Core::C2DPoint& point) const override
    {
        return Iterator::Get(Row(point.GetY()), point.GetX());
    }
    void SetPixel(const Core::C2DPoint& point, const RGBColor& color) override
    {
        Iterator::Set(Row(point.GetY()), point.GetX(), color);
    }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    unsigned char* Row(int y) const { return m_pPixels + static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(m_Stride); }

    unsigned char* m_pPixels;
    int m_Width;
    int m_Height;
    std::size_t m_Stride;
};

// Pixel access for a depth (8, 16, 24 or 32) over memory of that layout; null for another depth
// or no memory.
IRGBPixelAccess* NewPixelAccess(void* pPixels, int depth, const Core::C2DSize& size, std::size_t stride);
// Zeroes stride x height bytes.
void ClearPixels(void* pPixels, const Core::C2DSize& size, std::size_t stride);

} // namespace Vantry::Graphics

#pragma once

// Helpers of the graphics tests: pixels of bitmaps and image surfaces, owned cairo and CF
// references, temporary folders.

#include "Support/FontTestSupport.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CairoDrawSurface.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <CoreGraphics/CoreGraphics.h>
#include <cairo.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace GraphicsTest {

using Pixel = std::array<unsigned, 4>; // B, G, R, A as stored

inline Pixel PixelAt(const void* pData, std::size_t stride, int x, int y)
{
    const auto* p = static_cast<const unsigned char*>(pData) + static_cast<std::size_t>(y) * stride + 4 * x;
    return Pixel{p[0], p[1], p[2], p[3]};
}

inline Pixel PixelAt(Vantry::Graphics::IBitmap& bitmap, int x, int y)
{
    return PixelAt(bitmap.GetPixels(), static_cast<std::size_t>(bitmap.GetSize().GetWidth()) * 4, x, y);
}

inline Pixel PixelAt(cairo_surface_t* pImage, int x, int y)
{
    cairo_surface_flush(pImage);
    return PixelAt(cairo_image_surface_get_data(pImage), static_cast<std::size_t>(cairo_image_surface_get_stride(pImage)),
                   x, y);
}

constexpr Pixel kClear{0, 0, 0, 0};
constexpr Pixel kRed{0, 0, 255, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{255, 0, 0, 255};

inline cairo_t* CairoOf(Vantry::Graphics::IDrawSurface& surface)
{
    return static_cast<cairo_t*>(surface.QueryInterface(Vantry::Graphics::kCairoContextInterfaceId));
}

inline void FillRect(Vantry::Graphics::IDrawSurface& surface, double x, double y, double w, double h)
{
    surface.GetPath().Clear();
    surface.GetPath().Rectangle(x, y, w, h);
    surface.FillPath();
    surface.GetPath().Clear();
}

// Owns one reference of a CF object.
template <typename T>
struct Ref
{
    T object = nullptr;

    explicit Ref(T o = nullptr) : object(o) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (object)
            CFRelease(object);
    }
    operator T() const { return object; }
};

// A folder of its own under VANTRY_HOME (or the system's temporary folder), removed at the end.
class TempFolder
{
public:
    TempFolder()
    {
        namespace fs = std::filesystem;
        const char* pHome = getenv("VANTRY_HOME");
        fs::path base = pHome && *pHome ? fs::path(pHome) : fs::temp_directory_path();
        std::string pattern = (base / "graphics-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const char* pName) const { return (m_Path / pName).string(); }

private:
    std::filesystem::path m_Path;
};

// A 32-bit bitmap painted in one colour through its own pixels.
inline std::unique_ptr<Vantry::Graphics::CDIBBitmap> NewFilledBitmap(int width, int height, Pixel colour)
{
    auto pBitmap = std::make_unique<Vantry::Graphics::CDIBBitmap>(Vantry::Core::C2DSize(width, height), 32);
    auto* pBytes = static_cast<unsigned char*>(pBitmap->GetPixels());
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 4; ++c)
            pBytes[i * 4 + c] = static_cast<unsigned char>(colour[static_cast<std::size_t>(c)]);
    return pBitmap;
}

} // namespace GraphicsTest

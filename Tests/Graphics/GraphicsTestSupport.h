#pragma once

// Helpers of the graphics tests: pixels of bitmaps and image surfaces, owned cairo and CF
// references, temporary folders.

#include "Platform/CGTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "Support/PictureCompare.h"
#include "Support/FontTestSupport.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CairoDrawSurface.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <CoreGraphics/CoreGraphics.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace GraphicsTest {

using CGTest::Pixel;
using CGTest::PixelAt;
using CGTest::Ref;
using CGTest::kClear;
using CGTest::kRed;

inline Pixel PixelAt(Vantry::Graphics::IBitmap& bitmap, int x, int y)
{
    return PixelAt(bitmap.GetPixels(), static_cast<std::size_t>(bitmap.GetSize().GetWidth()) * 4, x, y);
}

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

// A folder of its own, removed at the end.
class TempFolder
{
public:
    std::string File(const char* pName) const { return m_Folder / pName; }

private:
    TestSupport::CTemporaryFolder m_Folder{"graphics"};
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

// Compares with the reference; VANTRY_UPDATE_REFERENCES=1 writes it instead.
inline void ExpectLikeReference(cairo_surface_t* pPicture, const char* pName, int tolerance)
{
    const std::string path = std::string(VANTRY_TESTS_DIR) + "/Graphics/Reference/" + pName;
    const char* pUpdate = getenv("VANTRY_UPDATE_REFERENCES");
    if (pUpdate && *pUpdate == '1')
    {
        ASSERT_EQ(cairo_surface_write_to_png(pPicture, path.c_str()), CAIRO_STATUS_SUCCESS);
        return;
    }
    cairo_surface_t* pReference = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(pReference), CAIRO_STATUS_SUCCESS) << path;
    const PictureCompare::Result result = PictureCompare::CompareSurfaces(pPicture, pReference, tolerance);
    EXPECT_TRUE(result.sameSize) << pName;
    EXPECT_EQ(result.differingPixels, 0u) << pName << ": largest difference " << result.largestDifference;
    cairo_surface_destroy(pReference);
}

// Counts the calls of its Count (the target of a TCommand listener).
struct SCounter
{
    int count = 0;
    void Count() { ++count; }
};

} // namespace GraphicsTest

#pragma once

// Curves, surfaces, bitmaps and pixel reads of the XY curves, colour scale and colour map tests.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CairoDrawSurface.h"
#include "Vantry/Graphics/HsvColor.h"
#include "Vantry/Graphics/I2DGraphics.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ColorMapsTest {

using namespace Vantry;

// A curve function given by a callable, counting its evaluations.
class CCountedCurve : public Math::CConstantFunction
{
public:
    explicit CCountedCurve(std::function<double(double)> function) : m_Function(std::move(function)) {}
    double GetValue(double x) const override
    {
        ++calls;
        return m_Function(x);
    }
    Math::IFunction* Clone() const override { return new CCountedCurve(m_Function); }

    mutable long calls = 0;

private:
    std::function<double(double)> m_Function;
};

// A surface function given by a callable, counting its evaluations.
class CCountedSurface : public Math::CConstantBinaryFunction
{
public:
    explicit CCountedSurface(std::function<double(double, double)> function) : m_Function(std::move(function)) {}
    double GetValue(double x, double y) const override
    {
        ++calls;
        return m_Function(x, y);
    }
    Math::IBinaryFunction* Clone() const override { return new CCountedSurface(m_Function); }

    mutable long calls = 0;

private:
    std::function<double(double, double)> m_Function;
};

inline DataModel::Objects::CParamInfo UnitInfo(double defaultValue = 0.0)
{
    return VantryTest::MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1, defaultValue);
}

// A curve over x in [0, 1] with values in [0, 1], held by reference (not cloned).
struct SUnitCurve
{
    explicit SUnitCurve(std::function<double(double)> f) : function(std::move(f)), curve(&function, false)
    {
        curve.GetDescription().SetXInfo(UnitInfo());
        curve.GetDescription().SetYInfo(UnitInfo());
    }

    CCountedCurve function;
    DataModel::Objects::CCaptureCurve curve;
};

// A surface over the unit square with values in [0, 1], held by reference.
struct SUnitSurface
{
    explicit SUnitSurface(std::function<double(double, double)> f) : function(std::move(f)), surface(&function, false)
    {
        surface.GetDescription().SetXInfo(UnitInfo());
        surface.GetDescription().SetYInfo(UnitInfo());
        surface.GetDescription().SetZInfo(UnitInfo());
    }

    CCountedSurface function;
    DataModel::Objects::CCaptureSurface surface;
};

// The 32-bit pixel (alpha, red, green, blue from the top byte down) of a 32-bit bitmap.
inline uint32_t BitmapPixel(const Graphics::IBitmap& bitmap, int x, int y)
{
    const auto* pPixels = static_cast<const uint32_t*>(bitmap.GetPixels());
    return pPixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.GetSize().GetWidth()) + static_cast<size_t>(x)];
}

// The opaque pixel of the colour pair at t.
inline uint32_t OpaqueColorAt(const Graphics::HsvRange& colors, double t)
{
    Graphics::RGBColor color;
    Graphics::InterpolateHsv(colors, color, t);
    return 0xFF000000u | (uint32_t(color.red) << 16) | (uint32_t(color.green) << 8) | color.blue;
}

// A 32-bit bitmap with a drawing surface over it.
struct SCanvas
{
    SCanvas(int w, int h) : bitmap(Core::C2DSize(w, h), 32), surface(bitmap.CreateDrawSurface()) {}

    uint32_t Pixel(int x, int y) const
    {
        surface->Flush();
        return BitmapPixel(bitmap, x, y);
    }

    Graphics::CDIBBitmap bitmap;
    std::unique_ptr<Graphics::IDrawSurface> surface;
};

// A cairo image with a drawing surface over it, for the context's status.
struct SCairoImage
{
    SCairoImage(int w, int h)
        : image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cairo(cairo_create(image)),
          surface(std::make_unique<Graphics::CairoDrawSurface>(cairo))
    {
    }
    ~SCairoImage()
    {
        surface.reset();
        cairo_destroy(cairo);
        cairo_surface_destroy(image);
    }
    SCairoImage(const SCairoImage&) = delete;
    SCairoImage& operator=(const SCairoImage&) = delete;

    uint32_t Pixel(int x, int y) const
    {
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(image) + x * 4);
    }
    // The context still draws: a red square filled at (x, y) after the widget.
    bool StillDraws(int x, int y)
    {
        cairo_set_source_rgb(cairo, 1, 0, 0);
        cairo_rectangle(cairo, x, y, 1, 1);
        cairo_fill(cairo);
        return cairo_status(cairo) == CAIRO_STATUS_SUCCESS && Pixel(x, y) == 0xFFFF0000u;
    }

    cairo_surface_t* image;
    cairo_t* cairo;
    std::unique_ptr<Graphics::CairoDrawSurface> surface;
};

// Records the rectangles of a drawable's redraw events while it lives.
class CRedrawRecorder : public Core::TIArgCommand<const Core::C2DRectangle&>
{
public:
    explicit CRedrawRecorder(const Graphics::I2DGraphics& graphics) : m_Graphics(graphics)
    {
        m_Graphics.GetRedrawEvent().AddListener(this);
    }
    ~CRedrawRecorder() override { m_Graphics.GetRedrawEvent().RemoveAllListeners(this); }
    CRedrawRecorder(const CRedrawRecorder&) = delete;
    CRedrawRecorder& operator=(const CRedrawRecorder&) = delete;

    void Execute(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    // The redraws since the last call.
    int Take()
    {
        const int count = static_cast<int>(rectangles.size());
        rectangles.clear();
        return count;
    }

    std::vector<Core::C2DRectangle> rectangles;

private:
    const Graphics::I2DGraphics& m_Graphics;
};

// Channels of a 32-bit pixel.
inline int AlphaOf(uint32_t pixel)
{
    return int(pixel >> 24);
}
inline int RedOf(uint32_t pixel)
{
    return int((pixel >> 16) & 0xFF);
}
inline int GreenOf(uint32_t pixel)
{
    return int((pixel >> 8) & 0xFF);
}
inline int BlueOf(uint32_t pixel)
{
    return int(pixel & 0xFF);
}

} // namespace ColorMapsTest

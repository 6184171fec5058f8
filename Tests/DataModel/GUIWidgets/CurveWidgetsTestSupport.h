/*
 * Gives the curve tests a curve they can watch and pixels they can read. A plain function is
 * wrapped so that evaluations are counted, and SCurve puts it behind a curve with both axes from 0
 * to 1. Drawings can then be judged in two ways: from the text of recorded path calls, turned back
 * into points, or from the memory of a small cairo image.
 */
#pragma once

// Curves, images and pixel measures of the curve widget tests.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/Graphics/CairoDrawSurface.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace CurveWidgetsTest {

using namespace Vantry;

// A curve given by a function, counting and recording where it is evaluated.
class CSampledFunction : public Math::CConstantFunction
{
public:
    explicit CSampledFunction(std::function<double(double)> function) : m_Function(std::move(function)) {}
    double GetValue(double x) const override
    {
        ++calls;
        if (recording)
            xs.push_back(x);
        return m_Function(x);
    }
    // The copy takes the function but starts with its own zero count and empty list, so
    // evaluations made on a clone don't show in the original.
    Math::IFunction* Clone() const override { return new CSampledFunction(m_Function); }
    void Set(std::function<double(double)> function) { m_Function = std::move(function); }

    mutable int calls = 0;
    mutable std::vector<double> xs;
    // Switching this off stops the list from growing; calls goes on counting.
    bool recording = true;

private:
    std::function<double(double)> m_Function;
};

// A curve over x in [0, 1] with values in [0, 1] (y default given), evaluated by the function.
struct SCurve
{
    explicit SCurve(std::function<double(double)> f, double yDefault = 0.0)
        : function(std::move(f)), curve(&function, false)
    {
        curve.GetDescription().SetXInfo(VantryTest::MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1));
        curve.GetDescription().SetYInfo(VantryTest::MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1, yDefault));
    }

    // Must stay declared before curve, which is given its address: members are built in this order
    // and destroyed in reverse.
    CSampledFunction function;
    DataModel::Objects::CCaptureCurve curve;
};

struct SPathPoint
{
    double x, y;
};

// The points of the recorded MoveTo and LineTo calls, in order.
inline std::vector<SPathPoint> PathPoints(const GraphicsTest::RecordingDrawSurface& recorder)
{
    std::vector<SPathPoint> points;
    for (const std::string& call : recorder.calls)
    {
        // Both prefixes, with their space, are seven characters long, which the substr(7) below
        // relies on: "LineTo 3 4.5" leaves "3 4.5".
        if (call.rfind("MoveTo ", 0) != 0 && call.rfind("LineTo ", 0) != 0)
            continue;
        std::istringstream in(call.substr(7));
        SPathPoint p{};
        in >> p.x >> p.y;
        points.push_back(p);
    }
    return points;
}

// An ARGB32 image with a drawing surface over it.
struct SImage
{
    SImage(int w, int h)
        : width(w), height(h), image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cairo(cairo_create(image)),
          surface(std::make_unique<Graphics::CairoDrawSurface>(cairo))
    {
    }
    ~SImage()
    {
        // The surface draws through the cairo context, so it goes first. Left to its unique_ptr,
        // it would be destroyed only after this body, when the context is already released.
        surface.reset();
        cairo_destroy(cairo);
        cairo_surface_destroy(image);
    }
    // A copy would release the same context and image a second time.
    SImage(const SImage&) = delete;
    SImage& operator=(const SImage&) = delete;

    // 0..1
    double Alpha(int x, int y) const
    {
        // Cairo requires a flush before the pixels are read directly, so that pending drawing has
        // reached the memory.
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        // Alpha is the top byte of a native 32-bit pixel, thus byte 3 on a little-endian machine.
        // With a stride of 32, pixel 2, 1 is read at 32 + 8 + 3 = 43.
        return data[y * stride + x * 4 + 3] / 255.0;
    }
    uint32_t Pixel(int x, int y) const
    {
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        // The whole word, with colours premultiplied by alpha: opaque red reads 0xFFFF0000.
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    }

    int width;
    int height;
    cairo_surface_t* image;
    cairo_t* cairo;
    std::unique_ptr<Graphics::CairoDrawSurface> surface;
};

} // namespace CurveWidgetsTest

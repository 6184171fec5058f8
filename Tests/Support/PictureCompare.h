#pragma once

// Picture comparison for graphics tests: two 32-bit pictures (B, G, R, A bytes per pixel) compared
// channel by channel within a tolerance, answering how many pixels differ.

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace PictureCompare {

struct Result
{
    bool sameSize = false;
    size_t differingPixels = 0;
    int largestDifference = 0; // over every channel of every pixel
};

inline Result ComparePixels(const unsigned char* a, size_t strideA, const unsigned char* b, size_t strideB, int width,
                            int height, int tolerance)
{
    Result result;
    result.sameSize = true;
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* rowA = a + static_cast<size_t>(y) * strideA;
        const unsigned char* rowB = b + static_cast<size_t>(y) * strideB;
        for (int x = 0; x < width * 4; x += 4)
        {
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(rowA[x + c]) - int(rowB[x + c])));
            result.largestDifference = std::max(result.largestDifference, worst);
            if (worst > tolerance)
                ++result.differingPixels;
        }
    }
    return result;
}

// Image surfaces of 32-bit formats.
inline Result CompareSurfaces(cairo_surface_t* a, cairo_surface_t* b, int tolerance)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int width = cairo_image_surface_get_width(a);
    int height = cairo_image_surface_get_height(a);
    if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b))
        return Result{};
    return ComparePixels(cairo_image_surface_get_data(a), static_cast<size_t>(cairo_image_surface_get_stride(a)),
                         cairo_image_surface_get_data(b), static_cast<size_t>(cairo_image_surface_get_stride(b)), width,
                         height, tolerance);
}

} // namespace PictureCompare

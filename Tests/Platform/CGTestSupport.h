#pragma once

// Helpers for the Core Graphics, cairo Quartz and ImageIO tests.

#include <CoreGraphics/CoreGraphics.h>
#include <cairo.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace CGTest {

// cairo's static data is released at exit, so that LeakSanitizer sees a clean process.
inline const bool s_cairoResetRegistered = (atexit(cairo_debug_reset_static_data), true);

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
    T get() const { return object; }
};

using Pixel = std::array<unsigned, 4>; // B, G, R, A as stored

inline Pixel PixelAt(const void* data, size_t bytesPerRow, int x, int y)
{
    const auto* p = static_cast<const unsigned char*>(data) + static_cast<size_t>(y) * bytesPerRow + 4 * x;
    return Pixel{p[0], p[1], p[2], p[3]};
}

inline Pixel PixelAt(CGContextRef c, int x, int y)
{
    return PixelAt(CGBitmapContextGetData(c), CGBitmapContextGetBytesPerRow(c), x, y);
}

inline Pixel PixelAt(cairo_surface_t* image, int x, int y)
{
    cairo_surface_flush(image);
    return PixelAt(cairo_image_surface_get_data(image), static_cast<size_t>(cairo_image_surface_get_stride(image)),
                   x, y);
}

constexpr Pixel kRed{0, 0, 255, 255};
constexpr Pixel kClear{0, 0, 0, 0};

// A 32-bit premultiplied context with memory of its own.
inline CGContextRef NewContext32(size_t width, size_t height)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, width, height, 8, width * 4, space,
                                           kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(space);
    return c;
}

// Makes a context top-down, as the framework's flipped bitmaps and view drawing do.
inline void MakeTopDown(CGContextRef c, CGFloat height)
{
    CGContextSetTextMatrix(c, CGAffineTransformMake(1, 0, 0, -1, 0, 0));
    CGContextTranslateCTM(c, 0, height);
    CGContextScaleCTM(c, 1, -1);
}

} // namespace CGTest

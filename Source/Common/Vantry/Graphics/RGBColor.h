#pragma once

#include <cstdint>

namespace Vantry::Graphics {

// An opaque colour of three 8-bit components.
struct RGBColor
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    constexpr RGBColor() = default;
    constexpr RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) : red(r), green(g), blue(b)
    {
    }

    bool operator==(const RGBColor& other) const = default;
};

} // namespace Vantry::Graphics

#pragma once

#include <cstdint>

namespace Vantry::Graphics {

// How one line of text sits in its rectangle.
struct TextOptions
{
    static constexpr std::uint8_t kSingleLine = 1u << 0;
    static constexpr std::uint8_t kWordBreak = 1u << 1;

    enum EAlignment
    {
        kAlignStart = 0, // top, left
        kAlignCenter = 1,
        kAlignEnd = 2, // bottom, right
    };

    // Without kSingleLine, kWordBreak draws the text on as many lines as the width needs
    // (broken at spaces and line feeds); sizing always measures one line.
    std::uint8_t flags = kSingleLine;
    std::int32_t verticalAlignment = kAlignCenter;
    std::int32_t horizontalAlignment = kAlignCenter;
    // Rotation of the text in degrees.
    double escapement = 0.0;
};

} // namespace Vantry::Graphics

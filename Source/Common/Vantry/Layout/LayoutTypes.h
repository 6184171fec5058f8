#pragma once

namespace Vantry::Layout {

// Stored and published as integers; values outside the list are kept and place at 0.
enum EHAlign : int
{
    kHAlignLeft = 0,
    kHAlignCenter = 1,
    kHAlignRight = 2
};

enum EVAlign : int
{
    kVAlignTop = 0,
    kVAlignCenter = 1,
    kVAlignBottom = 2
};

enum ELayoutType : int
{
    kLayoutHorizontal = 0,
    kLayoutVertical = 1,
    kLayoutStack = 2
};

} // namespace Vantry::Layout

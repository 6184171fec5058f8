#pragma once

#include "Vantry/Graphics/IFontDescription.h"

#include <CoreGraphics/CGContext.h>
#include <CoreText/CTFont.h>

namespace Vantry::Graphics {

// A font description paired with a native font made from it on demand.
class IFont
{
public:
    // Writable; changing it makes the font rebuild its native font.
    virtual IFontDescription& GetDescription() = 0;
    virtual const IFontDescription& GetDescription() const = 0;
    // The native font's size in points; the context is not used.
    virtual double GetPointSize(CGContextRef context) const = 0;
    // A new font of the same class over a copy of the description (owned by the caller).
    virtual IFont* Clone() const = 0;
    // Still owned by the font; made when the description changed.
    virtual CTFontRef GetNativeFont() = 0;
    virtual CTFontRef GetNativeFont() const = 0;
    virtual ~IFont() = default;
    virtual void CopyFrom(const IFont& other) = 0;
};

} // namespace Vantry::Graphics

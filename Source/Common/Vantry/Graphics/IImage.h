#pragma once

// Platform images (CGImageRef) shared through a counted holder.

#include "Vantry/Core/C2DSize.h"

#include <CoreGraphics/CGImage.h>

namespace Vantry::Graphics {

class IImage
{
public:
    virtual CGImageRef GetNativeImage() const = 0;
    virtual CGImageRef GetNativeImage() = 0;
    // Pixel width and height; 0 x 0 without an image.
    virtual Core::C2DSize GetSize() const = 0;
    // 0 without an image.
    virtual int GetBitsPerPixel() const = 0;
    virtual ~IImage() = default;
};

class ISharedImage : public virtual IImage
{
public:
    // A new image sharing the same native image (owned by the caller).
    virtual ISharedImage* CreateSharedCopy() const = 0;
    virtual ISharedImage* CreateSharedCopy() = 0;
    virtual int GetShareCount() const = 0;
};

} // namespace Vantry::Graphics

/*
 * Creates and inspects CoreGraphics bitmap contexts, loads image files into them and wraps their
 * pixels in platform images. GetBitmapFormat sets the pixel layout both for new contexts and for
 * images made over existing ones, so the two directions agree. Pixels are allocated here with
 * new[] and handed to CoreGraphics, which does not free them; they must outlive the context and
 * any image that shares them. The getters go through GetBitmapContextData, which filters out
 * contexts that have no bitmap.
 */
#include "Vantry/Graphics/CGUtilities.h"

#include "Vantry/Graphics/SharedNativeHolder.h"

#include <CoreFoundation/CoreFoundation.h>
#include <ImageIO/ImageIO.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace Vantry::Graphics {

namespace {

constexpr int kBitmapContextType = 4;

using GetTypeFunction = int (*)(CGContextRef);

// The function is looked up at run time, so a system without it yields null here instead of a link
// failure. The static keeps the answer, found or not, after the first call.
GetTypeFunction GetContextTypeFunction()
{
    static const GetTypeFunction s_function =
        reinterpret_cast<GetTypeFunction>(dlsym(RTLD_DEFAULT, "CGContextGetType"));
    return s_function;
}

bool IsValidSide(int side)
{
    return side > 0 && side <= kMaxBitmapSide;
}

} // namespace

BitmapFormat GetBitmapFormat(int bitsPerPixel, const Core::C2DSize& size)
{
    BitmapFormat format;
    // A negative width counts as 0, so it cannot turn into a huge unsigned row size.
    const std::int64_t width = size.GetWidth() > 0 ? size.GetWidth() : 0;
    switch (bitsPerPixel)
    {
    case 1:
    case 8:
        format.bitmapInfo = kCGImageAlphaNone;
        format.colorSpace = CGColorSpaceCreateDeviceGray();
        // One byte per pixel, with rows padded to a multiple of 4 bytes: width 5 gives (40 + 31)
        // >> 3 = 8, and width 4 gives 7, masked down to 4. A depth of 1 is stored as 8-bit grey
        // too.
        format.bytesPerRow = static_cast<std::size_t>(((width * 8 + 31) >> 3) & ~std::int64_t(3));
        format.bitsPerComponent = 8;
        break;
    case 16:
        format.bitmapInfo = kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder16Little;
        format.colorSpace = CGColorSpaceCreateDeviceRGB();
        // An odd width is rounded up to keep rows a multiple of 4 bytes: width 5 takes 6 * 2 = 12
        // bytes.
        format.bytesPerRow = static_cast<std::size_t>((width + (width & 1)) * 2);
        format.bitsPerComponent = 5;
        break;
    case 24:
        // The skipped first component with little-endian 32-bit order puts the bytes in memory as
        // blue, green, red, unused.
        format.bitmapInfo = kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little;
        format.colorSpace = CGColorSpaceCreateDeviceRGB();
        format.bytesPerRow = static_cast<std::size_t>(width * 4);
        format.bitsPerComponent = 8;
        break;
    case 32:
        format.bitmapInfo = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
        format.colorSpace = CGColorSpaceCreateDeviceRGB();
        format.bytesPerRow = static_cast<std::size_t>(width * 4);
        format.bitsPerComponent = 8;
        break;
    default:
        // An unknown depth still carries a colour space that must be released. Its row size of 0
        // is what makes CreateBitmapContext give up.
        format.colorSpace = CGColorSpaceCreateDeviceRGB();
        break;
    }
    return format;
}

CGContextRef CreateBitmapContext(const Core::C2DSize& size, int bitsPerPixel)
{
    // Sizes come from skins: anything cairo cannot hold is refused before any arithmetic.
    if (!IsValidSide(size.GetWidth()) || !IsValidSide(size.GetHeight()))
        return nullptr;
    BitmapFormat format = GetBitmapFormat(bitsPerPixel, size);
    // Computed in 64 bits: the largest accepted case, 32767 by 32767 at 4 bytes a pixel, is
    // 4,294,705,156 bytes, more than a signed 32-bit int holds.
    const std::uint64_t total = std::uint64_t(format.bytesPerRow) * std::uint64_t(size.GetHeight());
    CGContextRef context = nullptr;
    if (total != 0)
    {
        // The trailing parentheses zero the pixels, and nothrow turns a failed allocation into a
        // null result instead of an exception.
        auto* pPixels = new (std::nothrow) unsigned char[total]();
        if (pPixels)
        {
            context = CGBitmapContextCreate(pPixels, static_cast<std::size_t>(size.GetWidth()),
                                            static_cast<std::size_t>(size.GetHeight()), format.bitsPerComponent,
                                            format.bytesPerRow, format.colorSpace, format.bitmapInfo);
            // No context means no one else knows these pixels, so they are freed here. On success
            // the caller finds them through GetBitmapContextData and must free them after
            // releasing the context.
            if (!context)
                delete[] pPixels;
        }
    }
    // The context holds its own reference to the colour space, so this one is dropped on success
    // and failure alike.
    CGColorSpaceRelease(format.colorSpace);
    return context;
}

void FlipContext(CGContextRef context, double height)
{
    if (!context)
        return;
    // The text matrix is mirrored as well, because the flipped transform alone would draw glyphs
    // upside down.
    CGContextSetTextMatrix(context, CGAffineTransformMake(1, 0, 0, -1, 0, 0));
    // Translation comes before scaling, so y maps to height - y: with height 100, y = 0 lands at
    // 100, the top edge, and y = 100 at 0. In the reverse order the shift would itself be mirrored
    // and move drawing off the bitmap.
    CGContextTranslateCTM(context, 0, height);
    CGContextScaleCTM(context, 1, -1);
}

CGContextRef CreateFlippedBitmapContext(const Core::C2DSize& size, int bitsPerPixel)
{
    CGContextRef context = CreateBitmapContext(size, bitsPerPixel);
    FlipContext(context, size.GetHeight());
    return context;
}

void* GetBitmapContextData(CGContextRef context)
{
    if (!context)
        return nullptr;
    GetTypeFunction getType = GetContextTypeFunction();
    // When the type function is unavailable, CoreGraphics is asked for the data directly;
    // otherwise a context of another type is turned away before any bitmap call is made on it.
    if (!getType || getType(context) == kBitmapContextType)
        return CGBitmapContextGetData(context);
    return nullptr;
}

CGContextRef AsBitmapContext(CGContextRef context)
{
    // A context without pixel data counts as no bitmap, and the size, depth and row getters below
    // then answer zero.
    return GetBitmapContextData(context) ? context : nullptr;
}

Core::C2DSize GetBitmapContextSize(CGContextRef context)
{
    if (!AsBitmapContext(context))
        return Core::C2DSize();
    return Core::C2DSize(static_cast<int>(CGBitmapContextGetWidth(context)),
                         static_cast<int>(CGBitmapContextGetHeight(context)));
}

int GetBitmapContextBitsPerPixel(CGContextRef context)
{
    if (!AsBitmapContext(context))
        return 0;
    const auto bitsPerPixel = static_cast<int>(CGBitmapContextGetBitsPerPixel(context));
    // RGB without alpha in 32 bits is the framework's 24-bit depth.
    if (bitsPerPixel == 32 && CGBitmapContextGetAlphaInfo(context) == kCGImageAlphaNoneSkipFirst)
        return 24;
    return bitsPerPixel;
}

std::size_t GetBitmapContextBytesPerRow(CGContextRef context)
{
    return AsBitmapContext(context) ? CGBitmapContextGetBytesPerRow(context) : 0;
}

void SaveCGContextState(CGContextRef context)
{
    if (context)
        CGContextSaveGState(context);
}

void RestoreCGContextState(CGContextRef context)
{
    if (context)
        CGContextRestoreGState(context);
}

void ReleaseCFObjectIfAny(CFTypeRef object)
{
    if (object)
        CFRelease(object);
}

Core::C2DSize GetImageSize(CGImageRef image)
{
    if (!image)
        return Core::C2DSize();
    return Core::C2DSize(static_cast<int>(static_cast<float>(CGImageGetWidth(image)) + 0.5f),
                         static_cast<int>(static_cast<float>(CGImageGetHeight(image)) + 0.5f));
}

int GetImageBitsPerPixel(CGImageRef image)
{
    return image ? static_cast<int>(CGImageGetBitsPerPixel(image)) : 0;
}

bool IsImageSizeAccepted(double width, double height)
{
    // The side limit alone is not enough: 32767 by 32767 passes it but has over a billion pixels.
    // 8192 by 8192 is exactly kMaxImagePixels and is accepted. A NaN side fails the comparisons
    // and is refused.
    return width >= 1.0 && height >= 1.0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= static_cast<double>(kMaxImagePixels);
}

namespace {

// The pixel size the source's header declares, when it declares one.
bool GetSourceImageSize(CGImageSourceRef source, double& width, double& height)
{
    CFDictionaryRef properties = CGImageSourceCopyPropertiesAtIndex(source, 0, nullptr);
    if (!properties)
        return false;
    const auto pWidth = static_cast<CFNumberRef>(CFDictionaryGetValue(properties, kCGImagePropertyPixelWidth));
    const auto pHeight = static_cast<CFNumberRef>(CFDictionaryGetValue(properties, kCGImagePropertyPixelHeight));
    // Both numbers belong to the dictionary, so they are read before it is released. A missing or
    // unreadable value makes the result false, and the outputs must then not be used.
    const bool read = pWidth && pHeight && CFNumberGetValue(pWidth, kCFNumberDoubleType, &width) &&
                      CFNumberGetValue(pHeight, kCFNumberDoubleType, &height);
    CFRelease(properties);
    return read;
}

} // namespace

CGContextRef LoadSystemImageFile(const char* pPath, bool* pFlag)
{
    if (pFlag)
        *pFlag = false;
    if (!pPath || !*pPath)
        return nullptr;
    CFStringRef path = CFStringCreateWithCString(nullptr, pPath, kCFStringEncodingUTF8);
    // Each object is made only if the one before it exists, so any failure falls through to the
    // shared releases at the end with nulls in place.
    CFURLRef url = path ? CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false) : nullptr;
    CGImageSourceRef source = url ? CGImageSourceCreateWithURL(url, nullptr) : nullptr;
    CGImageRef image = nullptr;
    double width = 0.0;
    double height = 0.0;
    // The header's size is checked before the image is created, and a file that declares no size
    // is refused as well.
    if (source && GetSourceImageSize(source, width, height) && IsImageSizeAccepted(width, height))
    {
        const void* keys[] = {kCGImageSourceShouldCache, CFSTR("kCGImageSourceShouldPreferRGB32")};
        const void* values[] = {kCFBooleanTrue, kCFBooleanTrue};
        CFDictionaryRef options = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks);
        image = CGImageSourceCreateImageAtIndex(source, 0, options);
        ReleaseCFObjectIfAny(options);
    }
    CGContextRef context = nullptr;
    if (image)
    {
        const Core::C2DSize size = GetImageSize(image);
        // The size is checked again here, since CreateBitmapContext refuses sides out of range
        // whatever the header said.
        context = CreateBitmapContext(size, 32);
        if (context)
        {
            // Drawn while the context still has its default bottom-up axes, which puts the
            // picture's top row first in memory. Flipping beforehand would store it upside down;
            // done afterwards, the flip affects later drawing alone.
            CGContextDrawImage(context, CGRectMake(0, 0, size.GetWidth(), size.GetHeight()), image);
            FlipContext(context, size.GetHeight());
        }
    }
    ReleaseCFObjectIfAny(image);
    ReleaseCFObjectIfAny(source);
    ReleaseCFObjectIfAny(url);
    ReleaseCFObjectIfAny(path);
    return context;
}

namespace {

// The image of CreateImageFromBitmapContext; callbackOwned tells whether a data provider was
// made, whose release runs the callback (at once when no image came of it).
CGImageRef NewImageOfContext(CGContextRef context, bool adopt, CGDataProviderReleaseDataCallback releaseCallback,
                             void* pCallbackData, bool& callbackOwned)
{
    callbackOwned = false;
    if (!context)
        return nullptr;
    // Pixels, size and depth are taken while the context is alive, because an adopted one is
    // released before this function returns.
    void* pPixels = GetBitmapContextData(context);
    const Core::C2DSize size = GetBitmapContextSize(context);
    const int depth = GetBitmapContextBitsPerPixel(context);
    BitmapFormat format = GetBitmapFormat(depth, size);
    CGImageRef image = nullptr;
    CGDataProviderRef provider = nullptr;
    if (format.bitsPerComponent != 0 && pPixels)
    {
        // Adoption without a callback needs a default one, or nothing would free the pixels when
        // the image goes.
        if (!releaseCallback && adopt)
            releaseCallback = FreeImagePixels;
        // The row size comes from the context and not from the computed format, since an existing
        // context may pad its rows differently.
        const std::size_t bytesPerRow = CGBitmapContextGetBytesPerRow(context);
        provider = CGDataProviderCreateWithData(pCallbackData, pPixels,
                                                bytesPerRow * static_cast<std::size_t>(size.GetHeight()),
                                                releaseCallback);
        callbackOwned = provider != nullptr;
        if (provider)
            image = CGImageCreate(static_cast<std::size_t>(size.GetWidth()), static_cast<std::size_t>(size.GetHeight()),
                                  format.bitsPerComponent, CGBitmapContextGetBitsPerPixel(context), bytesPerRow,
                                  format.colorSpace, format.bitmapInfo, provider, nullptr, true,
                                  kCGRenderingIntentDefault);
    }
    else
    {
        // Without a known format or pixels, CoreGraphics makes the image itself and no provider is
        // involved, so callbackOwned stays false.
        image = CGBitmapContextCreateImage(context);
        if (adopt)
        {
            CFRelease(context);
            delete[] static_cast<unsigned char*>(pPixels);
            // Cleared so that the release further down does not drop the adopted context a second
            // time.
            context = nullptr;
        }
    }
    CGColorSpaceRelease(format.colorSpace);
    // The context goes before the provider, which may free the pixels it still writes back.
    if (adopt && context)
        CFRelease(context);
    // A created image holds its own reference to the provider. If no image was made, this is the
    // last reference and the release callback runs now.
    if (provider)
        CGDataProviderRelease(provider);
    return image;
}

} // namespace

CGImageRef CreateImageFromBitmapContext(CGContextRef context, bool adopt,
                                        CGDataProviderReleaseDataCallback releaseCallback, void* pCallbackData)
{
    bool callbackOwned = false;
    return NewImageOfContext(context, adopt, releaseCallback, pCallbackData, callbackOwned);
}

CGImageRef CreateImageFromBitmapContext(CGContextRef context)
{
    // Adopts the context with the default cleanup, so its pixels must come from new[], as those of
    // CreateBitmapContext do, and the caller must not use the context afterwards.
    return CreateImageFromBitmapContext(context, true, nullptr, nullptr);
}

CGImageRef CreateImageFromSharedHolder(SharedNativeHolder* pHolder)
{
    if (!pHolder || !pHolder->object)
        return nullptr;
    // The image's sharer is counted before the provider exists: a provider whose image fails
    // gives it back through the callback at once.
    AddHolderSharer(pHolder, false);
    bool callbackOwned = false;
    // Not adopted, because the context belongs to the holder and its other sharers go on using it.
    // The holder is passed as callback data so that releasing the image's data gives back this
    // share.
    CGImageRef image = NewImageOfContext(static_cast<CGContextRef>(const_cast<void*>(pHolder->object)), false,
                                         ReleaseHolderImageData, pHolder, callbackOwned);
    // Without a provider the callback will not run, so the share is given back by hand. With a
    // provider but no image the callback has already done it, and a second release would take away
    // another sharer's count. The event is raised just when an image came of it.
    if (!callbackOwned)
        ReleaseHolderSharer(pHolder, nullptr);
    else if (image)
        pHolder->event.Notify();
    return image;
}

} // namespace Vantry::Graphics

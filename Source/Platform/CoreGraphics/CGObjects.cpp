// Colour spaces, data providers, images and the pixel formats they share with the bitmap contexts.

#include <CoreGraphics/CoreGraphicsTestHooks.h>

#include "CoreGraphics/CGInternal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace PlatformImpl {

// The instance size passed for each class is that of its struct in CGInternal.h, and the type ID
// is the one that the Checked calls below ask for.
OBJC_BUILTIN_CLASS(CGColorSpace, "CGColorSpace", NSObject, NSObject, sizeof(CGColorSpace), kColorSpaceTypeID);
OBJC_BUILTIN_CLASS(CGDataProvider, "CGDataProvider", NSObject, NSObject, sizeof(CGDataProvider),
                   kDataProviderTypeID);
OBJC_BUILTIN_CLASS(CGImage, "CGImage", NSObject, NSObject, sizeof(CGImage), kImageTypeID);

namespace {

// Constant initialisation makes the counter usable before any dynamic initialiser runs, and the
// atomic keeps counts from several threads from being lost.
constinit std::atomic<unsigned long> s_invalidCount{0};

// Gives the bytes back through the callback passed to CGDataProviderCreateWithData. A null
// callback means there is nobody to tell.
void ProviderDealloc(id self, SEL sel)
{
    auto* provider = reinterpret_cast<CGDataProvider*>(self);
    CGDataProviderReleaseDataCallback callback = provider->releaseData;
    // Cleared before the call, so the callback cannot be run a second time from this object.
    provider->releaseData = nullptr;
    if (callback)
        callback(provider->info, provider->data, provider->size);
    // The superclass's dealloc comes last because the fields must not be read once it has run.
    SendSuper(self, &CGDataProvider_class, sel);
}

// Drops the two references that CGImageCreate took. If the image held the last one to its
// provider, ProviderDealloc and the release callback run from here.
void ImageDealloc(id self, SEL sel)
{
    auto* image = reinterpret_cast<CGImage*>(self);
    if (image->provider)
        CFRelease(image->provider);
    if (image->space)
        CFRelease(image->space);
    image->provider = nullptr;
    image->space = nullptr;
    SendSuper(self, &CGImage_class, sel);
}

// The order matters: NSObject is looked up before the classes that derive from it, and each class
// is registered before its dealloc is added.
void RegisterClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    _objc_registerBuiltinClass(&CGColorSpace_class);
    _objc_registerBuiltinClass(&CGDataProvider_class);
    AddMethod(&CGDataProvider_class, "dealloc", ProviderDealloc, "v@:");
    _objc_registerBuiltinClass(&CGImage_class);
    AddMethod(&CGImage_class, "dealloc", ImageDealloc, "v@:");
}

// The comma expression runs RegisterClasses during static initialisation; the bool exists only to
// carry that call.
[[maybe_unused]] const bool s_registered = (RegisterClasses(), true);

// Makes an instance with no extra bytes beyond the class's instance size. The result can be null,
// so callers test it before filling in fields.
template <typename T>
T* NewObject(objc_class& cls)
{
    return reinterpret_cast<T*>(class_createInstance(&cls, 0));
}

CGColorSpaceRef NewColorSpace(CGColorSpaceModel model)
{
    CGColorSpace* space = NewObject<CGColorSpace>(CGColorSpace_class);
    if (space)
        space->model = model;
    return space;
}

// Bits outside this mask are ignored when a format is looked up. The float bit is inside it
// although InfoOf never sets it, so a request for float components matches nothing.
constexpr uint32_t kFormatMask = kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask | kCGBitmapFloatComponents;

// The two 32-bit RGB rows are equal in all but the format, so only the bitmap info from InfoOf
// tells them apart.
constexpr FormatInfo kFormats[] = {
    {PixelFormat::Grey8, 8, 8, kCGColorSpaceModelMonochrome},
    {PixelFormat::Rgb555, 5, 16, kCGColorSpaceModelRGB},
    {PixelFormat::Rgb32, 8, 32, kCGColorSpaceModelRGB},
    {PixelFormat::Premul32, 8, 32, kCGColorSpaceModelRGB},
};

// The one bitmap info that each format accepts. For Rgb555 it is 4096 + 6 = 4102, for Rgb32 8192 +
// 6 = 8198 and for Premul32 8192 + 2 = 8194.
CGBitmapInfo InfoOf(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::Grey8: return 0;
    case PixelFormat::Rgb555: return kCGBitmapByteOrder16Little | kCGImageAlphaNoneSkipFirst;
    case PixelFormat::Rgb32: return kCGBitmapByteOrder32Little | kCGImageAlphaNoneSkipFirst;
    case PixelFormat::Premul32: return kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst;
    }
    return 0;
}

// Scales 0..31 to 0..255, rounded to nearest by adding 15, half the divisor. 31 gives 7920 / 31 =
// 255 and 16 gives 4095 / 31 = 132.
uint8_t Expand5(unsigned v)
{
    return static_cast<uint8_t>((v * 255 + 15) / 31);
}

// Scales 0..255 to 0..31, rounded to nearest. It undoes Expand5 exactly: 132 gives (4092 + 127) /
// 255 = 16.
unsigned Reduce5(unsigned v)
{
    return (v * 31 + 127) / 255;
}

} // namespace

// Every call is counted, but the message is printed only when the name is new to the set. Names
// are compared as text, and the mutex guards both the set and the printing.
void ReportInvalid(const char* function)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    ++s_invalidCount;
    std::lock_guard lock(mutex);
    if (reported.insert(function).second)
        fprintf(stderr, "%s: invalid context, image or colour space (NULL)\n", function);
}

// All four properties must match a row of the table; on false, *found is left untouched.
bool FindFormat(size_t bitsPerComponent, size_t bitsPerPixel, CGBitmapInfo info, CGColorSpaceModel model,
                FormatInfo* found)
{
    for (const FormatInfo& format : kFormats)
    {
        if (format.bitsPerComponent == bitsPerComponent && format.bitsPerPixel == bitsPerPixel &&
            format.model == model && InfoOf(format.format) == (info & kFormatMask))
        {
            *found = format;
            return true;
        }
    }
    return false;
}

// Works without the bits per pixel, since component size, model and info are already different for
// each row of the table.
bool FindFormatForContext(size_t bitsPerComponent, CGBitmapInfo info, CGColorSpaceModel model, FormatInfo* found)
{
    for (const FormatInfo& format : kFormats)
    {
        if (format.bitsPerComponent == bitsPerComponent && format.model == model &&
            InfoOf(format.format) == (info & kFormatMask))
        {
            *found = format;
            return true;
        }
    }
    return false;
}

// Gives the packed row size without padding. The width limit keeps the largest answer at 32767 * 4
// = 131068, so the products cannot overflow.
size_t MinBytesPerRow(PixelFormat format, size_t width)
{
    if (width == 0 || width > 32767)
        return 0;
    switch (format)
    {
    case PixelFormat::Grey8: return width;
    case PixelFormat::Rgb555: return width * 2;
    case PixelFormat::Rgb32:
    case PixelFormat::Premul32: return width * 4;
    }
    return 0;
}

// Each output pixel is a native 32-bit word with alpha in the top byte. Formats without alpha come
// out opaque, with 0xFF there.
void RowToArgb(PixelFormat format, const unsigned char* src, uint32_t* dst, size_t width)
{
    for (size_t x = 0; x < width; ++x)
    {
        switch (format)
        {
        case PixelFormat::Grey8:
        {
            uint32_t l = src[x];
            dst[x] = 0xFF000000u | l << 16 | l << 8 | l;
            break;
        }
        case PixelFormat::Rgb555:
        {
            // Joining the bytes by hand, low one first, works for any alignment and host byte
            // order. Bytes 00 7C give 0x7C00, whose red field is 31, so the pixel becomes
            // 0xFFFF0000.
            unsigned v = src[2 * x] | unsigned(src[2 * x + 1]) << 8;
            dst[x] = 0xFF000000u | uint32_t(Expand5((v >> 10) & 31)) << 16 | uint32_t(Expand5((v >> 5) & 31)) << 8 |
                     Expand5(v & 31);
            break;
        }
        case PixelFormat::Rgb32:
        {
            // The fourth byte is not read, so whatever it holds cannot make the pixel transparent.
            const unsigned char* p = src + 4 * x;
            dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            break;
        }
        case PixelFormat::Premul32:
        {
            const unsigned char* p = src + 4 * x;
            dst[x] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            break;
        }
        }
    }
}

// Colours are taken as they stand, premultiplied, and are not divided by alpha. For the formats
// that drop alpha, the result is the pixel as seen over black: 0x80808080 becomes grey 128.
void RowFromArgb(PixelFormat format, const uint32_t* src, unsigned char* dst, size_t width)
{
    for (size_t x = 0; x < width; ++x)
    {
        unsigned a = src[x] >> 24, r = (src[x] >> 16) & 0xFF, g = (src[x] >> 8) & 0xFF, b = src[x] & 0xFF;
        switch (format)
        {
        case PixelFormat::Grey8:
            // Rec. 601 luminance, rounded.
            dst[x] = static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
            break;
        case PixelFormat::Rgb555:
        {
            // Five bits for each colour, leaving the top bit zero; the low byte is stored first,
            // as RowToArgb reads it.
            unsigned v = Reduce5(r) << 10 | Reduce5(g) << 5 | Reduce5(b);
            dst[2 * x] = static_cast<unsigned char>(v & 0xFF);
            dst[2 * x + 1] = static_cast<unsigned char>(v >> 8);
            break;
        }
        case PixelFormat::Rgb32:
        case PixelFormat::Premul32:
        {
            unsigned char* p = dst + 4 * x;
            p[0] = static_cast<unsigned char>(b);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(r);
            // Rgb32 has no alpha, so its spare byte is filled with 0xFF instead of the source
            // alpha.
            p[3] = static_cast<unsigned char>(format == PixelFormat::Rgb32 ? 0xFF : a);
            break;
        }
        }
    }
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" unsigned long CGTestInvalidArgumentCount(void)
{
    return s_invalidCount.load();
}

extern "C" CGColorSpaceRef CGColorSpaceCreateDeviceGray(void)
{
    return NewColorSpace(kCGColorSpaceModelMonochrome);
}

extern "C" CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void)
{
    return NewColorSpace(kCGColorSpaceModelRGB);
}

extern "C" CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space)
{
    if (!space)
    {
        ReportInvalid("CGColorSpaceGetModel");
        return kCGColorSpaceModelUnknown;
    }
    // A non-null object goes through Checked with the colour space type ID before its model is
    // read.
    return Checked<CGColorSpace>(space, kColorSpaceTypeID, "CGColorSpaceGetModel")->model;
}

extern "C" size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space)
{
    if (!space)
    {
        ReportInvalid("CGColorSpaceGetNumberOfComponents");
        return 0;
    }
    // Whatever is not RGB counts as one component, which fits the grey spaces, the only other kind
    // created here.
    return CGColorSpaceGetModel(space) == kCGColorSpaceModelRGB ? 3 : 1;
}

extern "C" CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
    return RetainIfAny(space);
}

extern "C" void CGColorSpaceRelease(CGColorSpaceRef space)
{
    ReleaseIfAny(space);
}

extern "C" CFTypeID CGColorSpaceGetTypeID(void)
{
    return kColorSpaceTypeID;
}

// Keeps the pointer without copying, so the bytes must stay valid until releaseData is called. If
// the object cannot be created the callback is not run, and the data stays with the caller.
extern "C" CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                                          CGDataProviderReleaseDataCallback releaseData)
{
    CGDataProvider* provider = NewObject<CGDataProvider>(CGDataProvider_class);
    if (!provider)
        return nullptr;
    provider->info = info;
    provider->data = data;
    provider->size = size;
    provider->releaseData = releaseData;
    return provider;
}

extern "C" CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider)
{
    return RetainIfAny(provider);
}

extern "C" void CGDataProviderRelease(CGDataProviderRef provider)
{
    ReleaseIfAny(provider);
}

extern "C" CFTypeID CGDataProviderGetTypeID(void)
{
    return kDataProviderTypeID;
}

// Validates everything before allocating, then keeps references to the space and the provider. The
// decode array, the interpolation flag and the intent are ignored. Only a null space or provider
// is reported; other refusals answer null silently.
extern "C" CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                                    size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                                    CGDataProviderRef provider, const CGFloat*, bool, CGColorRenderingIntent)
{
    if (!space || !provider)
    {
        ReportInvalid("CGImageCreate");
        return nullptr;
    }
    FormatInfo format{};
    if (!FindFormat(bitsPerComponent, bitsPerPixel, bitmapInfo, CGColorSpaceGetModel(space), &format))
        return nullptr;
    size_t minRow = MinBytesPerRow(format.format, width);
    size_t total = 0;
    // The last row needs only its pixels, not the full stride: 3 rows of 10 Rgb32 pixels at 64
    // bytes per row need 64 * 2 + 40 = 168 bytes. Testing for height 0 first keeps height - 1 from
    // wrapping, and the checked arithmetic keeps an overflowed total from passing the size test
    // below.
    if (minRow == 0 || height == 0 || height > 32767 || bytesPerRow < minRow ||
        __builtin_mul_overflow(bytesPerRow, height - 1, &total) || __builtin_add_overflow(total, minRow, &total))
        return nullptr;
    auto* checkedProvider = Checked<CGDataProvider>(provider, kDataProviderTypeID, "CGImageCreate");
    if (!checkedProvider->data || checkedProvider->size < total)
        return nullptr;
    CGImage* image = NewObject<CGImage>(CGImage_class);
    if (!image)
        return nullptr;
    image->width = width;
    image->height = height;
    image->bytesPerRow = bytesPerRow;
    image->format = format;
    // Stored unmasked, so CGImageGetBitmapInfo returns just what the caller passed.
    image->bitmapInfo = bitmapInfo;
    // The references are taken after the last early return, so a refused image leaks none;
    // ImageDealloc releases them.
    image->space = CGColorSpaceRetain(space);
    image->provider = CGDataProviderRetain(provider);
    return image;
}

extern "C" CGImageRef CGImageRetain(CGImageRef image)
{
    return RetainIfAny(image);
}

extern "C" void CGImageRelease(CGImageRef image)
{
    ReleaseIfAny(image);
}

extern "C" CFTypeID CGImageGetTypeID(void)
{
    return kImageTypeID;
}

namespace {

// Shared entry check of the getters below: null is reported under the getter's own name and comes
// back as null, which they turn into a zero answer.
const CGImage* ImageOrReport(CGImageRef image, const char* function)
{
    if (!image)
    {
        ReportInvalid(function);
        return nullptr;
    }
    return Checked<CGImage>(image, kImageTypeID, function);
}

} // namespace

extern "C" size_t CGImageGetWidth(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetWidth");
    return i ? i->width : 0;
}

extern "C" size_t CGImageGetHeight(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetHeight");
    return i ? i->height : 0;
}

extern "C" size_t CGImageGetBitsPerComponent(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetBitsPerComponent");
    return i ? i->format.bitsPerComponent : 0;
}

extern "C" size_t CGImageGetBitsPerPixel(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetBitsPerPixel");
    return i ? i->format.bitsPerPixel : 0;
}

extern "C" size_t CGImageGetBytesPerRow(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetBytesPerRow");
    return i ? i->bytesPerRow : 0;
}

// The space is returned without a new reference. It belongs to the image, so a caller that needs
// it for longer must retain it.
extern "C" CGColorSpaceRef CGImageGetColorSpace(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetColorSpace");
    return i ? i->space : nullptr;
}

extern "C" CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetBitmapInfo");
    return i ? i->bitmapInfo : 0;
}

extern "C" CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image)
{
    const CGImage* i = ImageOrReport(image, "CGImageGetAlphaInfo");
    // The mask strips the byte order: 8198 & 0x1F = 6. A null image answers the same value as a
    // grey one.
    return i ? (i->bitmapInfo & kCGBitmapAlphaInfoMask) : CGImageAlphaInfo(kCGImageAlphaNone);
}

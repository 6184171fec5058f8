// Image sources: the file's bytes, read at creation; PNG decoding through libpng.

#include <ImageIO/ImageIO.h>

#include "CoreGraphics/CGInternal.h"

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

// Loads a PNG file into memory once and answers later requests from that copy, so changes to the
// file on disk afterwards have no effect. Creation checks just the signature bytes; damage further
// in shows up when an image is asked for. Size queries read the header fields directly, while each
// image request runs the full decoder and hands the resulting pixels to a data provider, which
// frees them. The source owns its bytes from creation until dealloc. A static initialiser
// registers its class with the Objective-C runtime.
struct CGImageSource
{
    // The runtime finds an object's class through its first word, so this has to stay the first
    // member.
    Class isa;
    unsigned char* bytes;
    size_t length;
};

namespace PlatformImpl {

OBJC_BUILTIN_CLASS(CGImageSource, "CGImageSource", NSObject, NSObject, sizeof(CGImageSource), kImageSourceTypeID);

namespace {

// This is 1 GiB (1073741824 bytes); ReadFile refuses a larger file before allocating anything for
// it.
constexpr size_t kMaxFileBytes = size_t(1) << 30;
constexpr png_uint_32 kMaxSide = 32767; // cairo's limit

// The strings are constant-initialised, so they exist before dynamic initialisers run. The numbers
// after each literal equal its character count: 25, 10 and 11.
constinit objc_static_object<__CFString> s_shouldCache{
    {kObjcImmortal, 0}, {&NSString_class, "kCGImageSourceShouldCache", 25, 25, false}};
constinit objc_static_object<__CFString> s_pixelWidth{
    {kObjcImmortal, 0}, {&NSString_class, "PixelWidth", 10, 10, false}};
constinit objc_static_object<__CFString> s_pixelHeight{
    {kObjcImmortal, 0}, {&NSString_class, "PixelHeight", 11, 11, false}};

// Frees the buffer that ReadFile allocated. The call to super comes last because it disposes of
// the object that source points into.
void SourceDealloc(id self, SEL sel)
{
    auto* source = reinterpret_cast<CGImageSource*>(self);
    free(source->bytes);
    source->bytes = nullptr;
    SendSuper(self, &CGImageSource_class, sel);
}

void RegisterSourceClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    _objc_registerBuiltinClass(&CGImageSource_class);
    AddMethod(&CGImageSource_class, "dealloc", SourceDealloc, "v@:");
}

[[maybe_unused]] const bool s_registered = (RegisterSourceClass(), true);

// The whole file, or false for anything but a readable regular file.
bool ReadFile(const char* path, unsigned char** bytes, size_t* length)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    // Folders and devices fail S_ISREG, and an empty file fails the size test, so malloc is never
    // asked for 0 bytes.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<size_t>(st.st_size) <= kMaxFileBytes;
    auto size = ok ? static_cast<size_t>(st.st_size) : 0;
    auto* buffer = ok ? static_cast<unsigned char*>(malloc(size)) : nullptr;
    size_t done = 0;
    // read may deliver less than asked, so the loop goes on from done. If the file shrinks
    // meanwhile, read answers 0, done stays below size and the partial buffer is freed.
    while (buffer && done < size)
    {
        ssize_t n = read(fd, buffer + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (!buffer || done != size)
    {
        free(buffer);
        return false;
    }
    *bytes = buffer;
    *length = size;
    return true;
}

struct Reader
{
    const unsigned char* bytes;
    size_t length;
    size_t position;
};

// libpng pulls its input through this callback. The test subtracts instead of adding, so a huge
// count cannot wrap around, and position never passes length. With 10 bytes left, a request for 12
// ends in OnError.
void ReadBytes(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (count > reader->length - reader->position)
        png_error(png, "truncated file");
    memcpy(out, reader->bytes + reader->position, count);
    reader->position += count;
}

// libpng requires that an error handler does not return. The jump lands at the setjmp in
// DecodePng, which frees everything and answers NULL.
void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

// The width and height of the PNG's header chunk (IHDR, the first chunk after the signature).
bool ReadPngSize(const unsigned char* bytes, size_t length, png_uint_32* width, png_uint_32* height)
{
    // The signature takes bytes 0 to 7, the chunk length 8 to 11, the type 12 to 15, the width 16
    // to 19 and the height 20 to 23, hence 24. The numbers are big-endian: 00 00 01 00 is 256.
    if (length < 24 || memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    *width = png_get_uint_32(bytes + 16);
    *height = png_get_uint_32(bytes + 20);
    return true;
}

void FreePixels(void*, const void* data, size_t)
{
    free(const_cast<void*>(data));
}

// Decodes into premultiplied B, G, R, A rows; NULL for anything libpng refuses.
unsigned char* DecodePng(const unsigned char* bytes, size_t length, png_uint_32* width, png_uint_32* height)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    Reader reader{bytes, length, 0};
    // Both pointers are set after setjmp and read again after a longjmp; without volatile their
    // values would be indeterminate there. While they are still null, free ignores them.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        free(pixels);
        free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    // This has to precede png_read_info, which then raises an error for a header with a longer
    // side.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_read_fn(png, &reader, ReadBytes);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // The transforms bring the colour types to four 8-bit channels: expand turns palettes into
    // RGB, shallow grey into 8 bits and tRNS into alpha. Palette images carry the colour bit, so
    // they skip the grey step.
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffer is laid out at four bytes per pixel; a longer row would be written past its end.
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "unexpected row size");
    size_t rowBytes = size_t(w) * 4;
    pixels = static_cast<unsigned char*>(malloc(rowBytes * h));
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * h));
    if (!pixels || !rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels + y * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);

    unsigned char* out = pixels;
    // Swaps red and blue while multiplying by alpha, rounded to nearest: red 200 at alpha 128
    // gives (25600 + 127) / 255 = 100. Alpha 255 leaves a colour as it is, alpha 0 makes it 0.
    for (size_t i = 0; i < rowBytes * h; i += 4)
    {
        unsigned r = out[i], g = out[i + 1], b = out[i + 2], a = out[i + 3];
        out[i] = static_cast<unsigned char>((b * a + 127) / 255);
        out[i + 1] = static_cast<unsigned char>((g * a + 127) / 255);
        out[i + 2] = static_cast<unsigned char>((r * a + 127) / 255);
    }
    *width = w;
    *height = h;
    return out;
}

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

const CFStringRef kCGImageSourceShouldCache = reinterpret_cast<CFStringRef>(&s_shouldCache.object);
const CFStringRef kCGImagePropertyPixelWidth = reinterpret_cast<CFStringRef>(&s_pixelWidth.object);
const CFStringRef kCGImagePropertyPixelHeight = reinterpret_cast<CFStringRef>(&s_pixelHeight.object);

extern "C" CFTypeID CGImageSourceGetTypeID(void)
{
    return kImageSourceTypeID;
}

extern "C" CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef)
{
    char path[PATH_MAX];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return nullptr;
    unsigned char* bytes = nullptr;
    size_t length = 0;
    if (!ReadFile(path, &bytes, &length))
        return nullptr;
    // The length test comes first because png_sig_cmp reads eight bytes.
    if (length < 8 || png_sig_cmp(bytes, 0, 8) != 0)
    {
        free(bytes);
        return nullptr;
    }
    auto* source = reinterpret_cast<CGImageSource*>(class_createInstance(&CGImageSource_class, 0));
    if (!source)
    {
        free(bytes);
        return nullptr;
    }
    // From here the source owns the bytes and SourceDealloc frees them; the failure paths above
    // free them themselves.
    source->bytes = bytes;
    source->length = length;
    return source;
}

// Nothing is decoded for the count, so a file with a valid signature and a damaged body still
// counts as one image.
extern "C" size_t CGImageSourceGetCount(CGImageSourceRef isrc)
{
    return isrc ? 1 : 0;
}

extern "C" CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef isrc, size_t index, CFDictionaryRef)
{
    if (!isrc || index != 0)
        return nullptr;
    auto* source = Checked<CGImageSource>(isrc, kImageSourceTypeID, "CGImageSourceCreateImageAtIndex");
    png_uint_32 width = 0, height = 0;
    unsigned char* pixels = DecodePng(source->bytes, source->length, &width, &height);
    if (!pixels)
        return nullptr;
    size_t total = size_t(width) * 4 * height;
    // Once the provider exists, it owns the pixels and gives them back through FreePixels; only
    // when its creation fails are they freed here.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels, total, FreePixels);
    if (!provider)
    {
        free(pixels);
        return nullptr;
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // Alpha first in a little-endian 32-bit word lies in memory as B, G, R, A, the order DecodePng
    // writes. The two must change together.
    CGImageRef image = CGImageCreate(width, height, 8, 32, size_t(width) * 4, space,
                                     kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst, provider, nullptr,
                                     true, kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

// The side limit of DecodePng does not apply here: a header 40000 pixels wide is reported although
// its image is refused.
extern "C" CFDictionaryRef CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef isrc, size_t index, CFDictionaryRef)
{
    if (!isrc || index != 0)
        return nullptr;
    auto* source = Checked<CGImageSource>(isrc, kImageSourceTypeID, "CGImageSourceCopyPropertiesAtIndex");
    png_uint_32 width = 0, height = 0;
    if (!ReadPngSize(source->bytes, source->length, &width, &height))
        return nullptr;
    // kCFNumberLongLongType makes CFNumberCreate read a long long through the pointer, so the
    // 32-bit sizes are widened first.
    const long long values[] = {width, height};
    CFNumberRef numbers[] = {CFNumberCreate(nullptr, kCFNumberLongLongType, &values[0]),
                             CFNumberCreate(nullptr, kCFNumberLongLongType, &values[1])};
    const void* keys[] = {kCGImagePropertyPixelWidth, kCGImagePropertyPixelHeight};
    const void* objects[] = {numbers[0], numbers[1]};
    CFDictionaryRef properties = nullptr;
    if (numbers[0] && numbers[1])
        properties = CFDictionaryCreate(nullptr, keys, objects, 2, &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks);
    // The dictionary's callbacks retain the numbers, so the references made here are dropped
    // whether or not it was created.
    for (CFNumberRef number : numbers)
        if (number)
            CFRelease(number);
    return properties;
}

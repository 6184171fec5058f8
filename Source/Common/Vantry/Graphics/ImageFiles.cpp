/*
 * Turns image files into 32-bit bitmap contexts. LoadImageFileOfType picks libpng, librsvg or the
 * system reader by extension. The PNG path decodes straight into the new context's memory and then
 * premultiplies it in place; the SVG path reads the whole text, parses it into a CNanoSVGImage and
 * draws that through a cairo surface over a new context. A context passes to the caller only on
 * success; the failure paths free it here.
 */
#include "Vantry/Graphics/ImageFiles.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Vantry::Graphics {

namespace {

// SVG files above this size are refused.
constexpr long kMaxSVGFileBytes = 16L * 1024 * 1024;

void SetFlag(bool* pFlag, bool value)
{
    if (pFlag)
        *pFlag = value;
}

// Frees the pixels and releases the context.
void DiscardBitmapContext(CGContextRef context)
{
    // The adapter takes over the context and its destructor does the freeing, so this local exists
    // only to be destroyed.
    if (context)
        CBitmapAdapter adapter(context);
}

struct FileCloser
{
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports nothing; an error ends the read through the jump buffer.
[[noreturn]] void PNGError(png_structp png, png_const_charp)
{
    // Lands in the setjmp branch of ReadPNG with the value 1; libpng requires that its error
    // handler never returns.
    png_longjmp(png, 1);
}

void PNGWarning(png_structp, png_const_charp)
{
}

// Reads the PNG into a new context; null on any libpng error. Locals changed after setjmp are
// volatile so that the error path sees their last values.
CGContextRef ReadPNG(std::FILE* pFile, bool& opaque)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGError, PNGWarning);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    CGContextRef volatile context = nullptr;
    png_bytepp volatile rows = nullptr;
    // Later libpng errors and the png_error calls below resume here. Both rows and context start
    // as null, which free and DiscardBitmapContext accept, so the branch works however far the
    // read got.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        DiscardBitmapContext(context);
        return nullptr;
    }
    png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
    png_init_io(png, pFile);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Refused from the header, before the pixels are allocated.
    if (!IsImageSizeAccepted(width, height))
        png_error(png, "too many pixels");
    // The transforms below bring every colour type to 8-bit RGBA, four bytes a pixel: palettes and
    // low-depth grey are expanded, a tRNS chunk becomes alpha, and 16-bit samples lose their low
    // byte.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    // Pictures without alpha get an opaque fourth byte; those that already have an alpha channel
    // keep it.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // Has to follow the transform calls, since png_get_rowbytes reports the converted row size
    // only after it.
    png_read_update_info(png, info);

    context = CreateFlippedBitmapContext(Core::C2DSize(static_cast<int>(width), static_cast<int>(height)), 32);
    auto* pPixels = context ? static_cast<std::uint8_t*>(GetBitmapContextData(context)) : nullptr;
    const std::uint64_t stride = context ? GetBitmapContextBytesPerRow(context) : 0;
    // libpng writes directly into the context's rows, so the stride must hold a full row: 100
    // pixels need 400 bytes, and anything beyond that is padding.
    if (!pPixels || stride < std::uint64_t(width) * 4 || png_get_rowbytes(png, info) != std::uint64_t(width) * 4)
        png_error(png, "unsupported size");
    rows = static_cast<png_bytepp>(std::calloc(height, sizeof(png_bytep)));
    if (!rows)
        png_error(png, "out of memory");
    for (png_uint_32 r = 0; r < height; ++r)
        rows[r] = pPixels + std::uint64_t(r) * stride;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);

    // Converts R, G, B, A bytes to premultiplied 32-bit values with alpha in the top byte. Adding
    // 127 rounds to nearest: red 200 at alpha 128 gives (25600 + 127) / 255 = 100, while alpha 255
    // leaves a colour unchanged. The four bytes are read before memcpy overwrites them.
    opaque = true;
    for (png_uint_32 r = 0; r < height; ++r)
    {
        std::uint8_t* pRow = pPixels + std::uint64_t(r) * stride;
        for (png_uint_32 x = 0; x < width; ++x)
        {
            std::uint8_t* p = pRow + std::uint64_t(x) * 4;
            const unsigned red = p[0], green = p[1], blue = p[2], alpha = p[3];
            if (alpha != 255)
                opaque = false;
            const std::uint32_t value = alpha << 24 | ((red * alpha + 127) / 255) << 16 |
                                        ((green * alpha + 127) / 255) << 8 | ((blue * alpha + 127) / 255);
            std::memcpy(p, &value, 4);
        }
    }
    return context;
}

// The file's bytes, or false when it cannot be read or is bigger than the limit.
bool ReadSmallFile(const char* pPath, long maxBytes, std::string& text)
{
    FilePtr pFile(std::fopen(pPath, "rb"));
    if (!pFile)
        return false;
    text.clear();
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pFile.get())) > 0)
    {
        // Checked before appending, so the text never exceeds the limit; a file of exactly
        // maxBytes is accepted.
        if (text.size() + count > static_cast<std::size_t>(maxBytes))
            return false;
        text.append(buffer, count);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    return !std::ferror(pFile.get());
}

RsvgHandle* ParseSVG(const char* pData, std::size_t length)
{
    if (!pData || length == 0)
        return nullptr;
    GError* pError = nullptr;
    RsvgHandle* pHandle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(pData), length, &pError);
    if (pError)
        g_error_free(pError);
    // Set before any size is asked for, because physical units depend on it: 1in becomes 96
    // pixels.
    if (pHandle)
        rsvg_handle_set_dpi(pHandle, 96.0);
    return pHandle;
}

// The document's natural size: absolute width and height, else the viewBox, else its bounds.
void GetSVGSize(RsvgHandle* pHandle, double& width, double& height)
{
    width = height = 0.0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(pHandle, &width, &height))
        return;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(pHandle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
    // A document with only a viewBox of "0 0 24 16" counts as 24 x 16.
    if (hasViewBox)
    {
        width = viewBox.width;
        height = viewBox.height;
        return;
    }
    RsvgRectangle ink{}, logical{};
    GError* pError = nullptr;
    if (rsvg_handle_get_geometry_for_element(pHandle, nullptr, &ink, &logical, &pError))
    {
        // Measured from the origin to the far edge of the ink, because drawing starts at 0: ink
        // from x 10 with width 30 gives 40. When the geometry fails, the size stays 0 x 0.
        width = std::max(0.0, ink.x + ink.width);
        height = std::max(0.0, ink.y + ink.height);
    }
    if (pError)
        g_error_free(pError);
}

} // namespace

CGContextRef LoadPNGFile(const char* pPath, bool* pHasTransparency)
{
    SetFlag(pHasTransparency, false);
    if (!pPath || !*pPath)
        return nullptr;
    FilePtr pFile(std::fopen(pPath, "rb"));
    if (!pFile)
        return nullptr;
    bool opaque = true;
    CGContextRef context = ReadPNG(pFile.get(), opaque);
    if (context)
        SetFlag(pHasTransparency, !opaque);
    return context;
}

CGContextRef LoadSVGFile(const char* pPath, bool* pHasTransparency, double scale)
{
    SetFlag(pHasTransparency, true);
    std::string text;
    if (!pPath || !ReadSmallFile(pPath, kMaxSVGFileBytes, text))
        return nullptr;
    std::unique_ptr<CNanoSVGImage> pImage(CNanoSVGImage::Create(text.c_str()));
    if (!pImage)
        return nullptr;
    const double width = pImage->GetWidth();
    const double height = pImage->GetHeight();
    const double w = std::round(width * scale);
    const double h = std::round(height * scale);
    // Tested while still double, since casting an out-of-range value to int is undefined.
    if (!IsImageSizeAccepted(w, h))
        return nullptr;
    CGContextRef context = CreateFlippedBitmapContext(Core::C2DSize(static_cast<int>(w), static_cast<int>(h)), 32);
    if (!context)
        return nullptr;
    // Owns the context until DetachNativeContext, so the early return below frees it.
    CBitmapAdapter adapter(context);
    std::unique_ptr<IDrawSurface> pSurface(adapter.CreateDrawSurface());
    if (!pSurface)
        return nullptr;
    // Uses the rounded size over the natural one, not scale itself, so the picture fills whole
    // pixels: width 10.4 at scale 1.5 rounds to 16, and the factor is 16 / 10.4, about 1.54.
    pSurface->GetTransform().Scale(w / width, h / height);
    pImage->Draw(*pSurface);
    pSurface.reset();
    return adapter.DetachNativeContext();
}

CGContextRef LoadImageFile(const char* pPath, bool* pHasTransparency)
{
    return LoadImageFileOfType(pPath, pPath, pHasTransparency);
}

CGContextRef LoadImageFileOfType(const char* pPath, const char* pTypeName, bool* pHasTransparency)
{
    if (!pPath || !*pPath || !pTypeName)
        return nullptr;
    // A dot in a directory name also counts: "a.b/c" yields ".b/c", which matches neither test and
    // goes to the system reader.
    const char* pDot = std::strrchr(pTypeName, '.');
    std::string extension = pDot ? pDot : "";
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (extension == ".png")
        return LoadPNGFile(pPath, pHasTransparency);
    if (extension == ".svg")
        return LoadSVGFile(pPath, pHasTransparency, 1.0);
    return LoadSystemImageFile(pPath, pHasTransparency);
}

} // namespace Vantry::Graphics

using namespace Vantry::Graphics;

CNanoSVGImage* CNanoSVGImage::Create(const char* pText)
{
    RsvgHandle* pHandle = pText ? ParseSVG(pText, std::strlen(pText)) : nullptr;
    if (!pHandle)
        return nullptr;
    // Measured once here; GetWidth and GetHeight return these stored values. The new image takes
    // over the handle's reference.
    double width = 0.0, height = 0.0;
    GetSVGSize(pHandle, width, height);
    return new CNanoSVGImage(pHandle, width, height);
}

CNanoSVGImage::CNanoSVGImage(void* pHandle, double width, double height)
    : m_pHandle(pHandle), m_Width(width), m_Height(height)
{
}

CNanoSVGImage::~CNanoSVGImage()
{
    g_object_unref(static_cast<RsvgHandle*>(m_pHandle));
}

void CNanoSVGImage::Draw(IDrawSurface& surface) const
{
    auto* pCairo = static_cast<cairo_t*>(surface.QueryInterface(kCairoContextInterfaceId));
    if (!pCairo || cairo_status(pCairo) != CAIRO_STATUS_SUCCESS)
        return;
    // The viewport is always the natural size; callers resize the picture through the surface's
    // transform beforehand, as LoadSVGFile does.
    const RsvgRectangle viewport{0.0, 0.0, m_Width, m_Height};
    GError* pError = nullptr;
    rsvg_handle_render_document(static_cast<RsvgHandle*>(m_pHandle), pCairo, &viewport, &pError);
    if (pError)
        g_error_free(pError);
}

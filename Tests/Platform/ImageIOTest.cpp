// ImageIO: PNG files of every colour type decode to premultiplied B, G, R, A; bad files answer NULL.

#include <gtest/gtest.h>

#include <ImageIO/ImageIO.h>

#include "CGTestSupport.h"
#include "Support/TemporaryFolder.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace CGTest;

namespace {

// The cases fill these fields by position, so their order matters. An empty palette or trans means
// that the chunk is not written.
struct PngSpec
{
    int width;
    int height;
    int colorType;
    int bitDepth;
    std::vector<unsigned char> rows; // packed rows, as libpng takes them
    std::vector<png_color> palette;
    std::vector<unsigned char> trans;
    bool interlaced = false;
};

// ASSERT macros need a function returning void. A failed one leaves only this function, so the
// caller carries on and fails when it loads the file.
void WritePng(const std::string& path, const PngSpec& spec)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
                 spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its transparency have to be set before the info is written, because both
    // chunks come ahead of the image data in the file.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.trans.empty())
        png_set_tRNS(png, info, spec.trans.data(), static_cast<int>(spec.trans.size()), nullptr);
    png_write_info(png, info);
    // PNG stores 16-bit samples with the high byte first. The swap is a transformation of the
    // rows, so it is requested after the info is written and before the first row.
    if (spec.bitDepth == 16)
        png_set_swap(png); // rows below are little-endian 16-bit values
    // The row length follows from the data: 3 x 2 RGB pixels are 18 bytes, 9 to a row. The height
    // must not be zero, and the rows must be packed and equally long.
    size_t rowBytes = spec.rows.size() / static_cast<size_t>(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.rows.data() + static_cast<size_t>(y) * rowBytes));
    // Writes all passes of an interlaced file by itself, so the same plain rows serve both kinds.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

struct TempFolder
{
    // Declared before the path because members are initialised in order and the path is read from
    // it. The folder object has to live as long as the files in it are used.
    TestSupport::CTemporaryFolder folder{"imageio"};
    std::string path = folder.Path();
};

// Goes from path to URL to image source to the first image. Any step may refuse and the result is
// then null; otherwise the caller owns the image returned.
CGImageRef Load(const std::string& path)
{
    // Takes the path's bytes as the file system knows them, so spaces and UTF-8 names need no
    // escaping. The last argument says that it is not a folder.
    Ref<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.c_str()), static_cast<CFIndex>(path.size()), false));
    if (!url.get())
        return nullptr;
    // Keys and values are matched by position, and the count of 2 passed below has to agree with
    // both arrays.
    const void* keys[] = {kCGImageSourceShouldCache, CFSTR("kCGImageSourceShouldPreferRGB32")};
    const void* values[] = {kCFBooleanTrue, kCFBooleanTrue};
    Ref<CFDictionaryRef> options(CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                                    &kCFTypeDictionaryValueCallBacks));
    Ref<CGImageSourceRef> source(CGImageSourceCreateWithURL(url, options));
    if (!source.get())
        return nullptr;
    // The source, options and URL are released on return, so the image has to stand on its own
    // from here on.
    return CGImageSourceCreateImageAtIndex(source, 0, options);
}

// The decoded pixels, drawn into a top-down context after drawing (as the framework loads files).
std::vector<Pixel> PixelsOf(CGImageRef image)
{
    size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
    Ref<CGContextRef> c(NewContext32(w, h));
    // The target has exactly the image's size, so each image pixel lands on one context pixel and
    // no scaling blurs the values.
    CGContextDrawImage(c, CGRectMake(0, 0, static_cast<CGFloat>(w), static_cast<CGFloat>(h)), image);
    std::vector<Pixel> pixels;
    // Rows outside and columns inside, the order in which the expected pixels are listed.
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            pixels.push_back(PixelAt(c, static_cast<int>(x), static_cast<int>(y)));
    return pixels;
}

struct DecodeCase
{
    const char* name;
    PngSpec spec;
    std::vector<Pixel> expected; // row by row, top first
};

// One step of difference is allowed because premultiplying rounds: 100 x 128 / 255 is 50.2, and
// decoding and drawing may each round in their own way.
void ExpectNear(const Pixel& a, const Pixel& b)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(int(a[i]), int(b[i]), 1) << "channel " << i;
}

TEST(ImageIOTest, EveryColourTypeDecodesToPremultipliedPixels)
{
    const Pixel white{255, 255, 255, 255}, black{0, 0, 0, 255}, green{0, 255, 0, 255};
    // Expected pixels are in B, G, R, A order, so RGB 10, 20, 30 becomes 30, 20, 10. In the 1-bit
    // case the byte 0x80 has only its top bit set, and the leftmost pixel is the top bit: white,
    // then black. In the 16-bit case the last two bytes are blue, low byte first: 0x8000, which
    // reduces to 128. Half-transparent red keeps 255 x 128 / 255 = 128 in its red channel.
    const DecodeCase cases[] = {
        {"grey 1-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}, {}, {}}, {white, black}},
        {"grey 8-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {50, 200}, {}, {}}, {{50, 50, 50, 255}, {200, 200, 200, 255}}},
        {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 128}, {}, {}}, {{50, 50, 50, 128}}},
        {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 255, 0}}, {}}, {kRed, green}},
        {"palette with tRNS",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 255, 0}}, {0, 128}},
         {kClear, {0, 128, 0, 128}}},
        {"RGB 16-bit", {1, 1, PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0, 0, 0, 0x80}, {}, {}}, {{128, 0, 255, 255}}},
        {"RGBA 8-bit", {1, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 128}, {}, {}}, {{0, 0, 128, 128}}},
        {"interlaced",
         {3, 2, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 10, 20, 30}, {}, {},
          true},
         {kRed, green, {255, 0, 0, 255}, black, white, {30, 20, 10, 255}}},
    };
    TempFolder folder;
    for (const DecodeCase& d : cases)
    {
        SCOPED_TRACE(d.name);
        // Every case overwrites the same file, so pixels remembered by path from the case before
        // would show up as wrong colours.
        std::string path = folder.path + "/fixture.png";
        WritePng(path, d.spec);
        Ref<CGImageRef> image(Load(path));
        ASSERT_NE(image.get(), nullptr);
        // Even 1-bit grey has to come out as 32 bits a pixel, so users of the image need to handle
        // one layout only.
        EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
        // 8194 is 8192 + 2: 32-bit little-endian order with premultiplied alpha first, which puts
        // the bytes in memory as B, G, R, A.
        EXPECT_EQ(CGImageGetBitmapInfo(image), 8194u);
        EXPECT_EQ(CGImageGetWidth(image), static_cast<size_t>(d.spec.width));
        std::vector<Pixel> pixels = PixelsOf(image);
        // Drawn upright into a y-up context, row 0 of memory is the image's top row.
        ASSERT_EQ(pixels.size(), d.expected.size());
        // The sizes were asserted equal above, so the index is valid in both lists.
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectNear(pixels[i], d.expected[i]);
        }
    }
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // Binary mode keeps line-end bytes as they are; a PNG signature contains both kinds.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Emits the high byte first, as PNG numbers require: 13 becomes 0, 0, 0, 13.
void PutBigEndian(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// A PNG signature and header declaring the size, followed by nothing.
std::vector<unsigned char> HugeHeader(uint32_t width, uint32_t height)
{
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Type and data are collected apart from the length, because the chunk's checksum covers these
    // two but not the length.
    std::vector<unsigned char> chunk = {'I', 'H', 'D', 'R'};
    PutBigEndian(chunk, width);
    PutBigEndian(chunk, height);
    // Bit depth 8 and colour type 6, which is RGB with alpha, then zero for compression, filter
    // and interlacing.
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    // The length counts only the data, 4 + 4 + 5 bytes, and not the 4 letters of the type.
    PutBigEndian(bytes, 13);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    // With a correct checksum the header itself is valid, so a refusal must come from the size or
    // from the absent pixels.
    PutBigEndian(bytes, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return bytes;
}

TEST(ImageIOTest, BadFilesAnswerNull)
{
    TempFolder folder;
    std::string good = folder.path + "/good.png";
    WritePng(good, PngSpec{4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<unsigned char>(48, 90), {}, {}});
    std::vector<unsigned char> bytes = ReadBytes(good);
    // Makes sure that half the file is more than a header, and that the position counted from the
    // end below exists.
    ASSERT_GT(bytes.size(), 60u);

    std::vector<unsigned char> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    std::vector<unsigned char> flipped = bytes;
    // The file ends with the 12-byte IEND chunk, preceded by the 4-byte checksum of the image
    // data. 20 bytes from the end is therefore among the last four bytes of the compressed stream,
    // and the flip breaks the chunk's checksum.
    flipped[bytes.size() - 20] ^= 0x40; // inside the image data
    std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1};

    struct BadCase
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // At 4 bytes a pixel, 100000 x 100000 would need 40 billion bytes, more than a 32-bit size can
    // express.
    const BadCase cases[] = {
        {"zero length", {}},
        {"truncated", truncated},
        {"bit-flipped", flipped},
        {"100000 x 100000", HugeHeader(100000, 100000)},
        {"40000 x 1", HugeHeader(40000, 1)},
        {"JPEG renamed", jpeg},
        {"text renamed", {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd', '\n'}},
    };
    for (const BadCase& b : cases)
    {
        SCOPED_TRACE(b.name);
        // All cases carry the .png ending, so only the content can tell a good file from a bad
        // one.
        std::string path = folder.path + "/bad.png";
        WriteBytes(path, b.bytes);
        EXPECT_EQ(Load(path), nullptr);
    }
    EXPECT_EQ(Load(folder.path + "/missing.png"), nullptr);
    // A folder with an image's name exists on disk but holds no bytes to decode, which differs
    // from the missing file above.
    mkdir((folder.path + "/folder.png").c_str(), 0700);
    EXPECT_EQ(Load(folder.path + "/folder.png"), nullptr);
    EXPECT_EQ(CGImageSourceCreateWithURL(nullptr, nullptr), nullptr);
}

// The pixel size of the file's image, read from its header, or -1 x -1 without properties.
std::pair<long long, long long> PropertiesSize(const std::string& path)
{
    Ref<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.c_str()), static_cast<CFIndex>(path.size()), false));
    Ref<CGImageSourceRef> source(CGImageSourceCreateWithURL(url, nullptr));
    // The source may be null for an unreadable file, so it is checked before being asked for its
    // properties.
    Ref<CFDictionaryRef> properties(source.get() ? CGImageSourceCopyPropertiesAtIndex(source, 0, nullptr) : nullptr);
    if (!properties.get())
        return {-1, -1};
    long long width = 0, height = 0;
    // The numbers are borrowed from the dictionary, so they are not released here and are valid
    // only as long as it is.
    const auto pWidth = static_cast<CFNumberRef>(CFDictionaryGetValue(properties, kCGImagePropertyPixelWidth));
    const auto pHeight = static_cast<CFNumberRef>(CFDictionaryGetValue(properties, kCGImagePropertyPixelHeight));
    // A missing entry or one that cannot be converted counts as no properties at all, so half a
    // size is never returned.
    if (!pWidth || !pHeight || !CFNumberGetValue(pWidth, kCFNumberLongLongType, &width) ||
        !CFNumberGetValue(pHeight, kCFNumberLongLongType, &height))
        return {-1, -1};
    return {width, height};
}

TEST(ImageIOTest, PropertiesGiveThePixelSizeFromTheHeaderAlone)
{
    TempFolder folder;
    const std::string good = folder.path + "/good.png";
    WritePng(good, PngSpec{3, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<unsigned char>(18, 90), {}, {}});
    EXPECT_EQ(PropertiesSize(good), (std::pair<long long, long long>{3, 2}));
    // A header without pixels still tells its size; decoding it fails.
    const std::string header = folder.path + "/header.png";
    WriteBytes(header, HugeHeader(20000, 30000));
    // The size is answered although no image data follows the header, so callers can learn it
    // without paying for a decode. It does not promise that the image will load.
    EXPECT_EQ(PropertiesSize(header), (std::pair<long long, long long>{20000, 30000}));
    EXPECT_EQ(Load(header), nullptr);
    EXPECT_EQ(CGImageSourceCopyPropertiesAtIndex(nullptr, 0, nullptr), nullptr);
}

TEST(ImageIOTest, PathsWithSpacesAndNonAsciiNamesLoad)
{
    TempFolder folder;
    std::string dir = folder.path + "/Skins für Öl";
    // The folder has to exist first, because opening a file for writing does not create the
    // folders on its path.
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/knöb 1.png";
    WritePng(path, PngSpec{1, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0}, {}, {}});
    Ref<CGImageRef> image(Load(path));
    ASSERT_NE(image.get(), nullptr);
    // Checking the pixel and not only the pointer shows that the right file was opened and
    // decoded.
    EXPECT_EQ(PixelsOf(image)[0], kRed);
}

} // namespace

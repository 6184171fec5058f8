/*
 * Tests the image loaders on files built on the spot in a temporary folder: PNGs written with
 * libpng, hand-assembled headers and SVG text. The loaders return a CGContextRef, which Adopt
 * turns into an owning bitmap so that size and pixels can be read and the context is released.
 * Expected pixels are written blue, green, red, alpha, with the colours already multiplied by
 * alpha. Besides the result, the tests follow the transparency flag, which the PNG, SVG and system
 * readers each treat in their own way.
 */
#include "GraphicsTestSupport.h"
#include "Support/AllocationCounterState.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/ImageFiles.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace Vantry::Graphics;
using GraphicsTest::Pixel;
using GraphicsTest::TempFolder;

namespace {

// The defaults describe a 1 x 1 picture in 8-bit RGBA, so a test sets just what differs. The
// height must not be zero, because WritePNG divides by it to find the row length.
struct SPNGSpec
{
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<png_byte> rows; // packed rows, as libpng takes them
    // Left empty, no palette is handed to libpng.
    std::vector<png_color> palette;
};

// Returns false if the file cannot be opened or libpng reports an error; callers assert the
// result, so a bad input file is not mistaken for a loader failure.
bool WritePNG(const std::string& path, const SPNGSpec& spec)
{
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back to this point, where
    // setjmp then returns non-zero. The write struct and the file are released here because the
    // lines at the end are skipped.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(pFile);
        return false;
    }
    png_init_io(png, pFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
                 spec.bitDepth, spec.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // pixel data.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    png_write_info(png, info);
    // The row length comes from the data and not from the colour type: 12 bytes in 1 row give 12,
    // and eight 1-bit pixels in 1 row give 1. All rows must therefore have the same length.
    const std::size_t rowBytes = spec.rows.size() / static_cast<std::size_t>(spec.height);
    for (int r = 0; r < spec.height; ++r)
        png_write_row(png, spec.rows.data() + static_cast<std::size_t>(r) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(pFile);
    return true;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the content is written out
    // before a loader opens the file. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The context as a bitmap that frees it.
std::unique_ptr<CBitmapAdapter> Adopt(CGContextRef context)
{
    // A null context stays a null pointer, so a failed load can be tested on the returned bitmap.
    return context ? std::make_unique<CBitmapAdapter>(context) : nullptr;
}

// Takes four bytes for each pixel and derives the height.
SPNGSpec RGBA(std::vector<png_byte> pixels, int width)
{
    SPNGSpec spec;
    spec.width = width;
    // 12 bytes are 3 pixels, which at width 3 make 1 row. The size has to be read before the
    // vector is moved from on the next line.
    spec.height = static_cast<int>(pixels.size() / 4) / width;
    spec.rows = std::move(pixels);
    return spec;
}

// The bytes of a PNG that is only a header: the signature, IHDR (8-bit RGBA of the size) and IEND.
std::string PNGHeader(std::uint32_t width, std::uint32_t height)
{
    // A PNG chunk is the data length, a four-letter type, the data and a CRC. The length counts
    // the data alone, while the CRC covers type and data, hence the joined body.
    const auto chunk = [](const char* pType, const std::string& data) {
        std::string bytes;
        const auto put32 = [&bytes](std::uint32_t value) {
            // PNG integers are big-endian, so the highest byte goes first.
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<char>(value >> shift));
        };
        put32(static_cast<std::uint32_t>(data.size()));
        const std::string body = std::string(pType) + data;
        bytes += body;
        const auto* pBody = reinterpret_cast<const Bytef*>(body.data());
        put32(static_cast<std::uint32_t>(crc32(0, pBody, static_cast<uInt>(body.size()))));
        return bytes;
    };
    std::string header;
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<char>(value >> shift));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    // The result is 45 bytes: 8 of signature, 25 of IHDR and 12 of IEND.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IEND", "");
}

// The largest block the calling thread allocates during the action.
std::size_t LargestAllocation(auto&& action)
{
    // The maximum is cleared first, or a larger block from an earlier call would be reported. The
    // action has to return normally, since counting is switched off only after it.
    TestSupport::g_nLargestAllocation = 0;
    TestSupport::t_bCountingThisThread = true;
    action();
    TestSupport::t_bCountingThisThread = false;
    return TestSupport::g_nLargestAllocation.load();
}

} // namespace

TEST(ImageFilesTest, PixelCountCapCountsBothSides)
{
    EXPECT_EQ(kMaxImagePixels, 8192 * 8192);
    EXPECT_TRUE(IsImageSizeAccepted(8192, 8192));
    // 32767 x 2048 is 67,106,816 pixels, just under the cap of 67,108,864.
    EXPECT_TRUE(IsImageSizeAccepted(32767, 2048));
    // One column more than the cap allows, though both sides are acceptable by themselves.
    EXPECT_FALSE(IsImageSizeAccepted(8193, 8192));
    EXPECT_FALSE(IsImageSizeAccepted(32767, 32767));
    // Just 32768 pixels in all, so it is the side that is refused: 32767 is the longest accepted.
    EXPECT_FALSE(IsImageSizeAccepted(32768, 1));
    EXPECT_FALSE(IsImageSizeAccepted(0, 10));
    // NaN makes every ordered comparison false, so a check that only asks whether a side is too
    // large would let it pass.
    EXPECT_FALSE(IsImageSizeAccepted(std::numeric_limits<double>::quiet_NaN(), 10));
}

TEST(ImageFilesTest, DecompressionBombsAreRefusedFromTheHeader)
{
    TempFolder folder;
    const std::string header = PNGHeader(16384, 16384); // 1 GiB of pixels, within the side limit
    ASSERT_LT(header.size(), 64u);
    WriteBytes(folder.File("bomb.png"), header);
    WriteBytes(folder.File("bomb.jpg"), header); // read by the system reader
    WriteBytes(folder.File("bomb.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='16384' height='16384'/>");
    // 5000 x 5000 is 25 million pixels and fits, but at scale 2 it becomes 100 million. This case
    // shows that the cap applies to the scaled size.
    WriteBytes(folder.File("big.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='5000' height='5000'/>");
    struct SCase
    {
        const char* name;
        double scale;
    };
    const SCase cases[] = {{"bomb.png", 1.0}, {"bomb.jpg", 1.0}, {"bomb.svg", 1.0}, {"big.svg", 2.0}};
    for (const SCase& c : cases)
    {
        const std::string path = folder.File(c.name);
        bool flag = true;
        CGContextRef context = nullptr;
        const std::size_t largest = LargestAllocation([&] {
            // LoadImageFile takes no scale here, so the scaled case calls the SVG loader directly.
            context = c.scale == 1.0 ? LoadImageFile(path.c_str(), &flag) : LoadSVGFile(path.c_str(), &flag, c.scale);
        });
        EXPECT_EQ(context, nullptr) << c.name;
        // Releases the context if one was returned despite the expectation above.
        Adopt(context);
        // The refusal must come before the pixel memory is requested. 1 MiB leaves room for the
        // readers' own small blocks and is far below the 1 GiB of pixels.
        EXPECT_LT(largest, 1u << 20) << c.name;
    }
}

TEST(ImageFilesTest, ExtensionChoosesTheReader)
{
    TempFolder folder;
    // The dot in the folder name must not count as an extension: "a.b/picture" has none and goes
    // to the system reader.
    const std::string dir = folder.File("a.b");
    std::filesystem::create_directory(dir);
    // The half-transparent pixel tells the readers apart: the PNG reader reports it in the flag,
    // the system reader does not.
    const SPNGSpec spec = RGBA({10, 20, 30, 128}, 1);
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='3' height='2'/>";
    struct SCase
    {
        std::string name;
        bool png; // written as PNG, else as SVG
        bool loads;
        bool flag;
    };
    // The system reader decodes PNG content but never reports transparency; SVG always does.
    const SCase cases[] = {
        {"a.b/picture", true, true, false},
        {"logo.PNG", true, true, true},
        {"x.svg", false, true, true},
        {"noext", true, true, false},
        {"b.SVG", false, true, true},
    };
    for (const SCase& c : cases)
    {
        const std::string path = folder.File(c.name.c_str());
        if (c.png)
            ASSERT_TRUE(WritePNG(path, spec));
        else
            WriteBytes(path, svg);
        // Starting from the opposite value proves that the loader wrote the flag.
        bool flag = !c.flag;
        auto pBitmap = Adopt(LoadImageFile(path.c_str(), &flag));
        EXPECT_EQ(pBitmap != nullptr, c.loads) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
    // For these two paths the loader returns before writing the flag, so the earlier value
    // survives. A PNG that fails to load sets it to false instead.
    bool untouched = true;
    EXPECT_EQ(LoadImageFile(nullptr, &untouched), nullptr);
    EXPECT_EQ(LoadImageFile("", &untouched), nullptr);
    EXPECT_TRUE(untouched);
}

TEST(ImageFilesTest, PNGPixelsArePremultipliedAndTheFlagFollowsAlpha)
{
    TempFolder folder;
    const std::string path = folder.File("p.png");
    // The first pixel has alpha 128: red 255 becomes 128, green 128 becomes 128 * 128 / 255 = 64
    // and blue stays 0. The two opaque pixels keep their values and only change to blue-first
    // order.
    ASSERT_TRUE(WritePNG(path, RGBA({255, 128, 0, 128, 1, 2, 3, 255, 200, 100, 50, 255}, 3)));
    bool flag = false;
    auto pBitmap = Adopt(LoadPNGFile(path.c_str(), &flag));
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_TRUE(flag);
    EXPECT_EQ(pBitmap->GetSize(), Vantry::Core::C2DSize(3, 1));
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 0, 0), (Pixel{0, 64, 128, 128}));
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 1, 0), (Pixel{3, 2, 1, 255}));
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 2, 0), (Pixel{50, 100, 200, 255}));

    struct SCase
    {
        png_byte alpha;
        bool flag;
    };
    // The alpha under test sits in the second of two rows, so looking at the first row is not
    // enough. 254 already counts as transparent.
    for (const SCase c : {SCase{255, false}, SCase{254, true}})
    {
        ASSERT_TRUE(WritePNG(path, RGBA({9, 9, 9, 255, 9, 9, 9, c.alpha}, 1)));
        flag = !c.flag;
        auto pLoaded = Adopt(LoadPNGFile(path.c_str(), &flag));
        ASSERT_NE(pLoaded, nullptr);
        EXPECT_EQ(flag, c.flag) << int(c.alpha);
    }
}

TEST(ImageFilesTest, GreyPaletteAndSixteenBitPNGsArriveOpaque)
{
    TempFolder folder;
    SPNGSpec grey1;
    grey1.width = 8;
    grey1.colorType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    // Bits are taken from the highest down, so the first pixel is 1 (white, widened to 255) and
    // the second 0 (black).
    grey1.rows = {0xA0}; // 1 0 1 0 0 0 0 0
    SPNGSpec palette;
    palette.width = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 0, 255}};
    // Indexes into the palette: the first pixel takes entry 1, blue, and the second entry 0, red.
    // They are swapped so that an index ignored or read as a grey level would show.
    palette.rows = {1, 0};
    SPNGSpec deep;
    deep.width = 1;
    deep.colorType = PNG_COLOR_TYPE_RGB;
    deep.bitDepth = 16;
    // Samples are two bytes, high byte first: 0xFFFF becomes 255, 0x8000 becomes 128 and 0 stays
    // 0.
    deep.rows = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
    struct SCase
    {
        const char* name;
        SPNGSpec spec;
        Pixel first;
        Pixel second;
    };
    const SCase cases[] = {
        {"grey1.png", grey1, {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"palette.png", palette, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"deep.png", deep, {0, 128, 255, 255}, {0, 128, 255, 255}},
    };
    for (const SCase& c : cases)
    {
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(WritePNG(path, c.spec));
        bool flag = true;
        auto pBitmap = Adopt(LoadPNGFile(path.c_str(), &flag));
        ASSERT_NE(pBitmap, nullptr) << c.name;
        EXPECT_FALSE(flag) << c.name;
        EXPECT_EQ(pBitmap->GetBitsPerPixel(), 32);
        EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 0, 0), c.first) << c.name;
        // The 16-bit picture is one pixel wide, so its first pixel is compared twice.
        EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, c.spec.width > 1 ? 1 : 0, 0), c.second) << c.name;
    }
}

TEST(ImageFilesTest, BadPNGsGiveNullWithTheFlagFalse)
{
    TempFolder folder;
    const std::string good = folder.File("good.png");
    std::vector<png_byte> pixels(64 * 64 * 4);
    // The cast wraps at 256, and the odd step runs through all 256 byte values in each 256-byte
    // row. This gives the compressed data enough length for the damage done below.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<png_byte>(i * 7);
    ASSERT_TRUE(WritePNG(good, RGBA(pixels, 64)));
    const std::string bytes = ReadBytes(good);

    std::string corrupt = bytes;
    // The chunk data starts 4 bytes after the type name, so offset 10 lies inside it. The flipped
    // bits no longer agree with the stored CRC.
    corrupt[corrupt.find("IDAT") + 10] ^= 0x55;

    // A header of 100000 x 100000 with a valid checksum.
    std::string huge("\x89PNG\r\n\x1a\n", 8);
    // The chunk length 13, the type and both sides as 0x000186A0, which is 100000.
    const unsigned char ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0};
    huge.append(reinterpret_cast<const char*>(ihdr), sizeof ihdr);
    // The CRC leaves out the 4 length bytes. It has to be right, or the file would be refused for
    // its checksum and not for its size.
    const uLong crc = crc32(0, ihdr + 4, sizeof ihdr - 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        huge.push_back(static_cast<char>((crc >> shift) & 0xFF));
    // Starting 4 bytes before the type name brings the chunk's length field along, so well-formed
    // chunks follow the header.
    huge += bytes.substr(bytes.find("IDAT") - 4);

    const std::pair<const char*, std::string> cases[] = {
        {"empty.png", ""},
        {"truncated.png", bytes.substr(0, bytes.size() / 2)},
        {"crc.png", corrupt},
        {"huge.png", huge},
        {"text.png", "not a picture"},
    };
    for (const auto& [name, content] : cases)
    {
        const std::string path = folder.File(name);
        WriteBytes(path, content);
        bool flag = true;
        EXPECT_EQ(LoadPNGFile(path.c_str(), &flag), nullptr) << name;
        EXPECT_FALSE(flag) << name;
    }
    bool flag = true;
    EXPECT_EQ(LoadPNGFile(folder.File("missing.png").c_str(), &flag), nullptr);
    // A missing PNG clears the flag just as a damaged one does.
    EXPECT_FALSE(flag);
}

TEST(ImageFilesTest, PNGPathsMayHoldNonASCIICharacters)
{
    TempFolder folder;
    // UTF-8 for a umlaut (two bytes) and the euro sign (three bytes), with a space between the
    // words.
    const std::string path = folder.File("b\xC3\xA4r \xE2\x82\xAC.png");
    ASSERT_TRUE(WritePNG(path, RGBA({1, 2, 3, 255}, 1)));
    auto pBitmap = Adopt(LoadImageFile(path.c_str()));
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 0, 0), (Pixel{3, 2, 1, 255}));
}

namespace {

// The tag is left open: each user appends its attributes and closes it.
const char* const kSvgHead = "<svg xmlns='http://www.w3.org/2000/svg' ";

// Each call overwrites the same file, so one folder serves many texts. A null pFlag is passed on
// to the loader as it is.
std::unique_ptr<CBitmapAdapter> LoadSVGText(TempFolder& folder, const std::string& text, double scale,
                                            bool* pFlag = nullptr)
{
    const std::string path = folder.File("t.svg");
    WriteBytes(path, text);
    return Adopt(LoadSVGFile(path.c_str(), pFlag, scale));
}

} // namespace

TEST(ImageFilesTest, SVGSizeFollowsTheScale)
{
    TempFolder folder;
    const std::string text = std::string(kSvgHead) + "width='10.4' height='5'/>";
    bool flag = false;
    auto pBitmap = LoadSVGText(folder, text, 2.0, &flag);
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_TRUE(flag);
    // 10.4 * 2 = 20.8 gives 21. Rounding before scaling would give 20, so the order matters.
    EXPECT_EQ(pBitmap->GetSize(), Vantry::Core::C2DSize(21, 10));
    flag = false;
    // 10.4 * 0.04 = 0.416 and 5 * 0.04 = 0.2 both round to 0, which leaves no bitmap to make. The
    // flag is set all the same.
    EXPECT_EQ(LoadSVGText(folder, text, 0.04, &flag), nullptr);
    EXPECT_TRUE(flag);

    // Without width and height the size is taken from the viewBox. The caller owns the image that
    // Create returns.
    std::unique_ptr<CNanoSVGImage> pViewBox(CNanoSVGImage::Create(
        (std::string(kSvgHead) + "viewBox='0 0 40 30'/>").c_str()));
    ASSERT_NE(pViewBox, nullptr);
    EXPECT_DOUBLE_EQ(pViewBox->GetWidth(), 40.0);
    EXPECT_DOUBLE_EQ(pViewBox->GetHeight(), 30.0);
    // An inch counts as 96 units, so half an inch is 48.
    std::unique_ptr<CNanoSVGImage> pInches(CNanoSVGImage::Create(
        (std::string(kSvgHead) + "width='1in' height='0.5in'/>").c_str()));
    ASSERT_NE(pInches, nullptr);
    EXPECT_DOUBLE_EQ(pInches->GetWidth(), 96.0);
    EXPECT_DOUBLE_EQ(pInches->GetHeight(), 48.0);
}

TEST(ImageFilesTest, BadSVGGivesNull)
{
    TempFolder folder;
    std::string nested = std::string(kSvgHead) + "width='4' height='4'>";
    // The groups are never closed, and a parser that recursed for each one would go 100000 calls
    // deep. The load has to fail without exhausting the stack.
    for (int i = 0; i < 100000; ++i)
        nested += "<g>";
    std::string entities = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
    char previous = 'a';
    // Each entity repeats the one before it ten times. With a at 10 characters, b is 100 and k,
    // ten steps on, is 10^11, so the text must be refused without being expanded.
    for (char name = 'b'; name <= 'k'; ++name, ++previous)
        entities += std::string("<!ENTITY ") + name + " '&" + previous + ";&" + previous + ";&" + previous + ";&" +
                    previous + ";&" + previous + ";&" + previous + ";&" + previous + ";&" + previous + ";&" +
                    previous + ";&" + previous + ";'>";
    entities += "]>" + std::string(kSvgHead) + "width='4' height='4'><text>&k;</text></svg>";
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not xml", "hello"},
        {"not svg", "<html xmlns='http://www.w3.org/1999/xhtml'/>"},
        {"nested", nested},
        {"entities", entities},
    };
    for (const auto& [name, text] : cases)
    {
        EXPECT_EQ(LoadSVGText(folder, text, 1.0), nullptr) << name;
        // The same text goes straight to the parser too, so the refusal does not depend on the
        // file loader.
        EXPECT_EQ(CNanoSVGImage::Create(text.c_str()), nullptr) << name;
    }
    EXPECT_EQ(CNanoSVGImage::Create(nullptr), nullptr);
    bool flag = false;
    EXPECT_EQ(LoadSVGFile(folder.File("missing.svg").c_str(), &flag, 1.0), nullptr);
    // Unlike the PNG loader, the SVG loader sets the flag to true even when there is no file.
    EXPECT_TRUE(flag);
    EXPECT_EQ(LoadSVGFile(nullptr, nullptr, 1.0), nullptr);
}

TEST(ImageFilesTest, SVGShapesRender)
{
    TempFolder folder;
    // A blue stroke-only square, a hidden red square and a radial gradient whose focal point lies
    // outside its circle; and an image referring to a local file, which is not loaded.
    const std::string png = folder.File("local.png");
    // Opaque red, so that the picture would be visible if the image element loaded it.
    ASSERT_TRUE(WritePNG(png, RGBA({255, 0, 0, 255}, 1)));
    const std::string text =
        std::string(kSvgHead) + "width='40' height='20'>"
        "<defs><radialGradient id='g' cx='0.5' cy='0.5' r='0.5' fx='1.5' fy='0.5'>"
        "<stop offset='0' stop-color='#00ff00'/><stop offset='1' stop-color='#00ff00'/></radialGradient></defs>"
        "<rect x='2' y='2' width='16' height='16' fill='none' stroke='#0000ff' stroke-width='2'/>"
        "<rect x='0' y='0' width='20' height='20' fill='#ff0000' visibility='hidden'/>"
        "<circle cx='30' cy='10' r='8' fill='url(#g)'/>"
        "<image x='0' y='0' width='40' height='20' href='" + png + "'/>"
        "</svg>";
    auto pBitmap = LoadSVGText(folder, text, 1.0);
    ASSERT_NE(pBitmap, nullptr);
    // The stroke is centred on the edge at x = 2 and is 2 wide, so it covers x from 1 to 3 and
    // fills this pixel completely.
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 2, 10), (Pixel{255, 0, 0, 255})) << "stroke";
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 10, 10), (Pixel{0, 0, 0, 0})) << "no fill, hidden shape skipped";
    // Both stops are the same green, so the expected colour does not depend on how the outside
    // focal point is resolved.
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 30, 10), (Pixel{0, 255, 0, 255})) << "gradient";
    // This corner lies outside the circle and the square, but the image element would cover it.
    EXPECT_EQ(GraphicsTest::PixelAt(*pBitmap, 39, 0), (Pixel{0, 0, 0, 0})) << "local file not loaded";
}

// Bitmap contexts: the format table, accessors, memory ownership, images and NULL arguments.

#include <gtest/gtest.h>

#include <CoreGraphics/CoreGraphicsTestHooks.h>

#include "CGTestSupport.h"

#include <cstdint>
#include <dlfcn.h>
#include <vector>

using namespace CGTest;

namespace {

// Creates bitmap contexts and checks which pixel formats are accepted, who owns the pixel memory,
// how images relate to their context and what null arguments do. The format table drives one
// create call per row and then reads the settings back through the accessors. The drawing tests
// fill with red, change or drop the context, and look at single pixels afterwards. Ref holders own
// the CG objects, so leaving a scope releases them.
struct FormatCase
{
    const char* name;
    // Signed so that a row can hold -1. The cast to size_t turns it into a huge value, which the
    // create call must refuse.
    long width;
    long height;
    size_t bitsPerComponent;
    size_t bytesPerRow;
    bool grey;
    uint32_t info;
    size_t expectedBitsPerPixel; // 0: refused
};

// A 10 pixel row at 32 bits needs 40 bytes, so 39 is refused, while the 12 bytes given for 10 grey
// pixels show that padding is allowed. The 40000 rows have enough bytes per row, so it is the size
// itself that is refused. 8194 is the 32-bit little-endian order (8192) plus premultiplied alpha
// first (2).
const FormatCase kFormatCases[] = {
    {"grey 8", 10, 3, 8, 12, true, 0, 8},
    {"1-5-5-5", 10, 3, 5, 20, false, 4102, 16},
    {"RGB in 32", 10, 3, 8, 40, false, 8198, 32},
    {"premultiplied BGRA", 10, 3, 8, 40, false, 8194, 32},
    {"12 bits", 10, 3, 12, 40, false, 8194, 0},
    {"24 bits with info 8194", 10, 3, 8, 30, false, 8194, 0},
    {"32 bits with info 0", 10, 3, 8, 40, false, 0, 0},
    {"grey with RGB info", 10, 3, 8, 40, true, 8194, 0},
    {"short bytes per row", 10, 3, 8, 39, false, 8194, 0},
    {"0 x 10", 0, 10, 8, 40, false, 8194, 0},
    {"-1 x 10", -1, 10, 8, 40, false, 8194, 0},
    {"40000 x 1", 40000, 1, 8, 160000, false, 8194, 0},
    {"1 x 40000", 1, 40000, 8, 4, false, 8194, 0},
};

TEST(CGBitmapContextTest, FormatTable)
{
    for (const FormatCase& f : kFormatCases)
    {
        SCOPED_TRACE(f.name);
        Ref<CGColorSpaceRef> space(f.grey ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB());
        // With null data the context allocates its own pixels, which is why CGBitmapContextGetData
        // must still answer a pointer below.
        Ref<CGContextRef> c(CGBitmapContextCreate(nullptr, static_cast<size_t>(f.width),
                                                  static_cast<size_t>(f.height), f.bitsPerComponent, f.bytesPerRow,
                                                  space, f.info));
        if (f.expectedBitsPerPixel == 0)
        {
            EXPECT_EQ(c.get(), nullptr);
            continue;
        }
        ASSERT_NE(c.get(), nullptr);
        EXPECT_EQ(CGBitmapContextGetWidth(c), static_cast<size_t>(f.width));
        EXPECT_EQ(CGBitmapContextGetHeight(c), static_cast<size_t>(f.height));
        EXPECT_EQ(CGBitmapContextGetBitsPerComponent(c), f.bitsPerComponent);
        EXPECT_EQ(CGBitmapContextGetBitsPerPixel(c), f.expectedBitsPerPixel);
        EXPECT_EQ(CGBitmapContextGetBytesPerRow(c), f.bytesPerRow);
        EXPECT_EQ(CGBitmapContextGetBitmapInfo(c), f.info);
        EXPECT_EQ(CGColorSpaceGetModel(CGBitmapContextGetColorSpace(c)),
                  f.grey ? kCGColorSpaceModelMonochrome : kCGColorSpaceModelRGB);
        EXPECT_NE(CGBitmapContextGetData(c), nullptr);
        EXPECT_EQ(CGContextGetType(c), 4);
    }
}

TEST(CGBitmapContextTest, BorrowsTheCallersMemory)
{
    // 4 pixels of 4 bytes in 2 rows. The vector is declared outside the inner scope because the
    // context draws straight into it and must not outlive it.
    std::vector<unsigned char> pixels(4 * 4 * 2, 0);
    Ref<CGColorSpaceRef> space(CGColorSpaceCreateDeviceRGB());
    {
        Ref<CGContextRef> c(CGBitmapContextCreate(pixels.data(), 4, 2, 8, 16, space,
                                                  kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst));
        ASSERT_NE(c.get(), nullptr);
        EXPECT_EQ(CGBitmapContextGetData(c), pixels.data());
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 4, 2));
    }
    EXPECT_EQ(PixelAt(pixels.data(), 16, 3, 1), kRed); // still ours after the context went
}

TEST(CGBitmapContextTest, CreateImageCopiesThePixels)
{
    Ref<CGContextRef> c(NewContext32(4, 2));
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 2));
    Ref<CGImageRef> image(CGBitmapContextCreateImage(c));
    ASSERT_NE(image.get(), nullptr);
    // Clearing after the image was taken separates the two: if the image shared the context's
    // memory, drawing it back would give clear pixels instead of red.
    CGContextClearRect(c, CGRectMake(0, 0, 4, 2));
    EXPECT_EQ(PixelAt(c, 0, 0), kClear);
    EXPECT_EQ(CGImageGetWidth(image), 4u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);
    EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
    EXPECT_EQ(CGImageGetBitsPerComponent(image), 8u);
    EXPECT_EQ(CGImageGetBytesPerRow(image), 16u);
    EXPECT_EQ(CGImageGetBitmapInfo(image), 8194u);
    EXPECT_EQ(CGColorSpaceGetModel(CGImageGetColorSpace(image)), kCGColorSpaceModelRGB);
    // Drawn back, the copy still holds the red.
    CGContextDrawImage(c, CGRectMake(0, 0, 4, 2), image);
    EXPECT_EQ(PixelAt(c, 2, 1), kRed);
}

TEST(CGBitmapContextTest, NullArgumentsAnswerNothingAndAreCounted)
{
    // The counter keeps running across calls, so only the difference is compared. The eight calls
    // below must add one each.
    unsigned long before = CGTestInvalidArgumentCount();
    EXPECT_EQ(CGBitmapContextGetData(nullptr), nullptr);
    EXPECT_EQ(CGBitmapContextGetWidth(nullptr), 0u);
    EXPECT_EQ(CGImageGetWidth(nullptr), 0u);
    EXPECT_EQ(CGContextGetType(nullptr), 0);
    // The null colour space is the bad argument here; null data alone is allowed.
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 4, 8, 16, nullptr, 8194), nullptr);
    EXPECT_EQ(CGColorSpaceGetModel(nullptr), kCGColorSpaceModelUnknown);
    CGContextFillRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextSaveGState(nullptr);
    EXPECT_EQ(CGTestInvalidArgumentCount() - before, 8u);
}

TEST(CGBitmapContextTest, ContextTypeIsExportedForLookUp)
{
    using GetType = int (*)(CGContextRef);
    // The lookup goes by name through the loaded images, so it succeeds only while the function is
    // exported under this unmangled C name.
    auto getType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "CGContextGetType"));
    ASSERT_NE(getType, nullptr);
    Ref<CGContextRef> c(NewContext32(1, 1));
    EXPECT_EQ(getType(c), 4);
}

} // namespace

/*
 * Checks how bitmaps of different depths lay out their pixels, and how bitmaps, their copies and
 * their images share and free those pixels. Tables of cases fix row length, channel order and
 * rounding, mostly by writing through a pixel access object and reading back through it or from
 * raw memory. Ownership is checked through share counts: a bitmap, its shared copies and its
 * images hold one block of pixels, which must live until the last holder goes, on whichever thread
 * that happens. A raw context from the create functions does not free its pixel array, so code
 * that keeps one must free both.
 */
#include "GraphicsTestSupport.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CCairoBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CImage.h"
#include "Vantry/Graphics/DIBPixelAccess.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Graphics/SharedNativeHolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

using namespace Vantry::Graphics;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using namespace GraphicsTest;

TEST(BitmapFormatTest, FormatsByDepth)
{
    struct Case
    {
        int depth;
        CGBitmapInfo info;
        CGColorSpaceModel model;
        std::size_t bytesPerRow;
        std::size_t bitsPerComponent;
    };
    // Rows are rounded up to a multiple of four bytes. Five pixels take 5 bytes at depth 8, padded
    // to 8, and 10 bytes at depth 16, padded to 12. Depth 24 uses four bytes per pixel, hence 20,
    // the same as depth 32. Depth 1 gives the same format as depth 8, and unsupported depths are
    // marked by zero for both row length and component size.
    const Case cases[] = {
        {1, 0, kCGColorSpaceModelMonochrome, 8, 8},  {8, 0, kCGColorSpaceModelMonochrome, 8, 8},
        {16, 4102, kCGColorSpaceModelRGB, 12, 5},   {24, 8198, kCGColorSpaceModelRGB, 20, 8},
        {32, 8194, kCGColorSpaceModelRGB, 20, 8},   {12, 0, kCGColorSpaceModelRGB, 0, 0},
        {0, 0, kCGColorSpaceModelRGB, 0, 0},        {64, 0, kCGColorSpaceModelRGB, 0, 0},
    };
    for (const Case& c : cases)
    {
        BitmapFormat format = GetBitmapFormat(c.depth, C2DSize(5, 3));
        EXPECT_EQ(format.bitmapInfo, c.info) << c.depth;
        EXPECT_EQ(CGColorSpaceGetModel(format.colorSpace), c.model) << c.depth;
        EXPECT_EQ(format.bytesPerRow, c.bytesPerRow) << c.depth;
        EXPECT_EQ(format.bitsPerComponent, c.bitsPerComponent) << c.depth;
        // The caller owns the returned colour space, even for an unsupported depth, where an RGB
        // one still comes back.
        CGColorSpaceRelease(format.colorSpace);
    }
    EXPECT_EQ(CreateBitmapContext(C2DSize(5, 3), 12), nullptr);
}

TEST(BitmapFormatTest, UnusableSizesAndDepthsGiveEmptyBitmaps)
{
    struct Case
    {
        int width;
        int height;
        int depth;
    };
    // Covers bad depths, zero and negative sides, and sides that are too large. In the -40000 by
    // -40000 case the two signs cancel in the area, so a test of the product alone would let it
    // through.
    const Case cases[] = {
        {10, 10, 0},  {10, 10, 12},   {10, 10, 64},    {0, 10, 32},      {10, 0, 8},      {-1, 10, 32},
        {10, -5, 32}, {40000, 1, 32}, {1, 40000, 8},   {-40000, -40000, 16}, {32768, 32768, 32},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CreateBitmapContext(C2DSize(c.width, c.height), c.depth), nullptr);
        CDIBBitmap bitmap(C2DSize(c.width, c.height), c.depth);
        EXPECT_EQ(bitmap.GetNativeContext(), nullptr);
        EXPECT_EQ(bitmap.GetSize(), C2DSize());
        EXPECT_EQ(bitmap.GetPixels(), nullptr);
        // The requested depth is kept although there is no context to read it from.
        EXPECT_EQ(bitmap.GetBitsPerPixel(), c.depth);
        EXPECT_EQ(bitmap.CreateDrawSurface(), nullptr);
        EXPECT_EQ(bitmap.GetPixelAccess(), nullptr);
        EXPECT_EQ(bitmap.CreateImage(), nullptr);
        // Must do nothing when there are no pixels; the test passes here just by returning.
        bitmap.Clear();
    }
}

TEST(BitmapTest, OneBitAsksForTheGreyFormat)
{
    CDIBBitmap bitmap(C2DSize(3, 2), 1);
    // The bitmap reports the depth it really got, not the 1 that was asked for.
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 8);
    EXPECT_NE(bitmap.GetPixels(), nullptr);
}

TEST(BitmapTest, EightBitRowsArePadded)
{
    CDIBBitmap bitmap(C2DSize(3, 2), 8);
    ASSERT_EQ(bitmap.GetBitsPerPixel(), 8);
    EXPECT_EQ(GetBitmapContextBytesPerRow(bitmap.GetNativeContext()), 4u);
    std::unique_ptr<IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
    ASSERT_NE(pAccess, nullptr);
    pAccess->SetPixel(C2DPoint(2, 1), RGBColor{255, 0, 0});
    const auto* pBytes = static_cast<const unsigned char*>(bitmap.GetPixels());
    // Byte 6 is row 1 times the 4-byte stride, plus x = 2. Without the padding the pixel would sit
    // at byte 5. Pure red is stored as the single grey value 63, so it reads back with three equal
    // channels.
    EXPECT_EQ(pBytes[6], 63);
    EXPECT_EQ(pAccess->GetPixel(C2DPoint(2, 1)), (RGBColor{63, 63, 63}));
}

TEST(BitmapTest, PixelsRoundTripAtEveryDepth)
{
    struct Case
    {
        int depth;
        RGBColor written;
        RGBColor read;
    };
    // Depth 16 keeps five bits per channel, so only some values survive. 132 becomes 16 when its
    // low three bits go, and widening gives 16 * 8 + 16 / 4 = 132 again. 7 has nothing above those
    // three bits and reads back as 0. Depth 8 uses a grey input because colour would be lost.
    const Case cases[] = {
        {32, {12, 200, 255}, {12, 200, 255}},
        {24, {12, 200, 255}, {12, 200, 255}},
        {16, {255, 132, 66}, {255, 132, 66}},
        {16, {255, 255, 255}, {255, 255, 255}},
        {16, {7, 7, 7}, {0, 0, 0}},
        {8, {100, 100, 100}, {100, 100, 100}},
    };
    for (const Case& c : cases)
    {
        CDIBBitmap bitmap(C2DSize(5, 3), c.depth);
        std::unique_ptr<IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
        ASSERT_NE(pAccess, nullptr) << c.depth;
        pAccess->SetPixel(C2DPoint(4, 2), c.written);
        pAccess->SetPixel(C2DPoint(0, 0), RGBColor{1, 2, 3});
        EXPECT_EQ(pAccess->GetPixel(C2DPoint(4, 2)), c.read) << c.depth;
        // The left neighbour was never written, so it must still be zero. This catches a write
        // that spills over as well as a new bitmap that does not start cleared.
        EXPECT_EQ(pAccess->GetPixel(C2DPoint(3, 2)), RGBColor{}) << c.depth;
    }
}

TEST(BitmapTest, ThirtyTwoBitWritesAreOpaque)
{
    CDIBBitmap bitmap(C2DSize(4, 4), 32);
    std::unique_ptr<IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
    pAccess->SetPixel(C2DPoint(1, 2), RGBColor{10, 20, 30});
    // Memory order is blue, green, red, alpha. SetPixel is given no alpha and has to store 255
    // itself.
    EXPECT_EQ(PixelAt(bitmap, 1, 2), (Pixel{30, 20, 10, 255}));
}

TEST(BitmapTest, TwentyFourBitPixelsTakeFourBytes)
{
    CDIBBitmap bitmap(C2DSize(5, 3), 24);
    ASSERT_EQ(bitmap.GetBitsPerPixel(), 24);
    std::unique_ptr<IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
    pAccess->SetPixel(C2DPoint(1, 1), RGBColor{10, 20, 30});
    const auto* pBytes = static_cast<const unsigned char*>(bitmap.GetPixels());
    // Row 1 starts at byte 20 and pixel 1 lies four bytes further, in blue, green, red order. With
    // three-byte pixels it would start at 23 instead.
    EXPECT_EQ(pBytes[20 + 4], 30);
    EXPECT_EQ(pBytes[20 + 5], 20);
    EXPECT_EQ(pBytes[20 + 6], 10);
}

TEST(BitmapTest, ClearZeroesEveryByte)
{
    for (int depth : {8, 16, 24, 32})
    {
        CDIBBitmap bitmap(C2DSize(5, 3), depth);
        // Counts the row padding too. At depth 8 this is 8 * 3 = 24 bytes for 15 pixels, so a
        // Clear that skipped the padding would leave 0xAB behind.
        const std::size_t bytes = GetBitmapContextBytesPerRow(bitmap.GetNativeContext()) * 3;
        auto* pBytes = static_cast<unsigned char*>(bitmap.GetPixels());
        memset(pBytes, 0xAB, bytes);
        bitmap.Clear();
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            nonZero += pBytes[i] != 0;
        EXPECT_EQ(nonZero, 0u) << depth;
    }
}

TEST(BitmapTest, SharedCopiesKeepThePixels)
{
    auto pFirst = std::make_unique<CDIBBitmap>(C2DSize(4, 4), 32);
    {
        std::unique_ptr<IRGBPixelAccess> pAccess(pFirst->GetPixelAccess());
        pAccess->SetPixel(C2DPoint(2, 2), RGBColor{1, 2, 3});
    }
    std::unique_ptr<ISharedBitmap> pSecond(pFirst->CreateSharedCopy());
    std::unique_ptr<ISharedBitmap> pThird(static_cast<const CDIBBitmap&>(*pFirst).CreateSharedCopy());
    // The original and two copies make three. They share one block of memory, so the pixel written
    // before copying is visible through the third after the first is gone.
    EXPECT_EQ(pFirst->GetShareCount(), 3);
    EXPECT_EQ(pSecond->GetPixels(), pFirst->GetPixels());
    pFirst.reset();
    EXPECT_EQ(pSecond->GetShareCount(), 2);
    std::unique_ptr<IRGBPixelAccess> pAccess(pThird->GetPixelAccess());
    EXPECT_EQ(pAccess->GetPixel(C2DPoint(2, 2)), (RGBColor{1, 2, 3}));
}

TEST(BitmapTest, SetNativeContextDetachesOnlyThisBitmap)
{
    CDIBBitmap first(C2DSize(4, 4), 32);
    std::unique_ptr<ISharedBitmap> pCopy(first.CreateSharedCopy());
    const void* pOldPixels = first.GetPixels();
    // The resized bitmap moves to new pixels while the copy keeps the old ones and becomes their
    // only holder, so its count falls from 2 to 1.
    Resize(first, C2DSize(6, 2));
    EXPECT_EQ(first.GetSize(), C2DSize(6, 2));
    EXPECT_EQ(first.GetBitsPerPixel(), 32);
    EXPECT_EQ(pCopy->GetPixels(), pOldPixels);
    EXPECT_EQ(pCopy->GetShareCount(), 1);
    // A zero width leaves the bitmap without a context. The next resize shows that it can recover
    // from that state.
    Resize(first, C2DSize(0, 2));
    EXPECT_EQ(first.GetNativeContext(), nullptr);
    Resize(first, C2DSize(3, 3));
    EXPECT_EQ(first.GetSize(), C2DSize(3, 3));
}

namespace {

// The image's pixel at (x, y), drawn into a top-down 32-bit context.
Pixel ImagePixel(ISharedImage& image, int x, int y)
{
    const C2DSize size = image.GetSize();
    Ref<CGContextRef> context(CreateFlippedBitmapContext(size, 32));
    CGContextRef raw = context;
    // Drawn upright in the context's y-up space: row 0 lands at the top.
    CGContextSaveGState(raw);
    // The context already has y pointing down, and CGContextDrawImage would draw upside down in
    // it. Mapping y to height - y cancels that flip; with height 3, y = 0 goes to 3.
    CGContextConcatCTM(raw, CGAffineTransformMake(1, 0, 0, -1, 0, size.GetHeight()));
    CGContextDrawImage(raw, CGRectMake(0, 0, size.GetWidth(), size.GetHeight()), image.GetNativeImage());
    CGContextRestoreGState(raw);
    // Drawing has to reach memory before the pixel is read directly.
    CGContextFlush(raw);
    void* pData = GetBitmapContextData(raw);
    Pixel pixel = PixelAt(pData, GetBitmapContextBytesPerRow(raw), x, y);
    // The pixel has been copied out by now. The array must be deleted by hand, and nothing may
    // draw into the context afterwards.
    delete[] static_cast<unsigned char*>(pData);
    return pixel;
}

} // namespace

TEST(BitmapImageTest, ImagesKeepThePixelsAndReleaseThemOnce)
{
    auto pBitmap = std::make_unique<CDIBBitmap>(C2DSize(4, 3), 32);
    {
        std::unique_ptr<IRGBPixelAccess> pAccess(pBitmap->GetPixelAccess());
        pAccess->SetPixel(C2DPoint(1, 0), RGBColor{255, 0, 0});
    }
    std::unique_ptr<ISharedImage> pImage(pBitmap->CreateImage());
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->GetSize(), C2DSize(4, 3));
    EXPECT_EQ(pImage->GetBitsPerPixel(), 32);
    // The image counts as one more holder of the bitmap's pixels. Copies of the image are counted
    // separately, which is why the image's own count below is 2 and not 3.
    EXPECT_EQ(pBitmap->GetShareCount(), 2);
    std::unique_ptr<ISharedImage> pImageCopy(pImage->CreateSharedCopy());
    EXPECT_EQ(pImage->GetShareCount(), 2);
    pBitmap.reset();
    // The bitmap object is gone, so only the image keeps these pixels alive.
    EXPECT_EQ(ImagePixel(*pImage, 1, 0), kRed);
    pImageCopy.reset();
    // The last reference goes on another thread.
    std::thread releaser([&pImage] { pImage.reset(); });
    // Joining first keeps the thread from using pImage after the test has left its scope.
    releaser.join();
}

TEST(BitmapImageTest, ImagesOfSharedBitmapsReleasedOnManyThreads)
{
    CDIBBitmap bitmap(C2DSize(8, 8), 32);
    std::vector<std::unique_ptr<ISharedImage>> images;
    for (int i = 0; i < 8; ++i)
        images.emplace_back(bitmap.CreateImage());
    EXPECT_EQ(bitmap.GetShareCount(), 9);
    std::vector<std::thread> threads;
    // Each lambda captures the vector's element, not the loop variable, so the vector must not
    // change until the threads are joined. The threads reset different pointers but lower the same
    // share count, which starts at 1 + 8 = 9 and must end at exactly 1.
    for (auto& pImage : images)
        threads.emplace_back([&pImage] { pImage.reset(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(bitmap.GetShareCount(), 1);
}

TEST(BitmapImageTest, AnImageOfANotOwningAdapterFreesNothing)
{
    CDIBBitmap bitmap(C2DSize(4, 4), 32);
    ISharedImage* pImage = nullptr;
    {
        CBitmapAdapter adapter(bitmap.GetNativeContext());
        // The bitmap still owns this context. An owning adapter would release it as well when its
        // scope ends.
        adapter.SetNotOwning();
        pImage = adapter.CreateImage();
    }
    ASSERT_NE(pImage, nullptr);
    // Deleted after the adapter has gone, so the image cannot depend on the adapter object.
    delete pImage;
    // The bitmap's pixels are still its own.
    std::unique_ptr<IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
    pAccess->SetPixel(C2DPoint(3, 3), RGBColor{9, 9, 9});
    EXPECT_EQ(pAccess->GetPixel(C2DPoint(3, 3)), (RGBColor{9, 9, 9}));
}

TEST(BitmapImageTest, HolderReleaseFreesOnlyOwnedPixels)
{
    // A holder that does not own its context frees neither the pixels nor the context.
    CGContextRef context = CreateBitmapContext(C2DSize(2, 2), 32);
    void* pPixels = GetBitmapContextData(context);
    SharedNativeHolder* pHolder = NewSharedNativeHolder(context, false);
    // 16 is the size of the pixels: 2 * 2 * 4 bytes. The write that follows would touch freed
    // memory if this call had released them.
    ReleaseHolderImageData(pHolder, pPixels, 16);
    static_cast<unsigned char*>(pPixels)[0] = 1;
    CFRelease(context);
    delete[] static_cast<unsigned char*>(pPixels);
    // Null arguments must be accepted and ignored.
    ReleaseHolderImageData(nullptr, nullptr, 0);
    FreeImagePixels(nullptr, nullptr, 0);
}

TEST(BitmapImageTest, AdoptingImagesFreeTheirPixels)
{
    for (int depth : {8, 16, 24, 32})
    {
        CGContextRef context = CreateFlippedBitmapContext(C2DSize(3, 2), depth);
        ASSERT_NE(context, nullptr) << depth;
        // The image takes over the context and its pixels, so the test releases only the image and
        // does not use the context again.
        CGImageRef image = CreateImageFromBitmapContext(context);
        ASSERT_NE(image, nullptr) << depth;
        EXPECT_EQ(GetImageSize(image), C2DSize(3, 2));
        CFRelease(image);
    }
    EXPECT_EQ(CreateImageFromBitmapContext(nullptr), nullptr);
    EXPECT_EQ(GetImageSize(nullptr), C2DSize());
    EXPECT_EQ(GetImageBitsPerPixel(nullptr), 0);
}

TEST(CairoBitmapTest, PixelAccessOnlyForFormatsItKnows)
{
    struct Case
    {
        cairo_format_t format;
        int depth;
        bool access;
    };
    // Depth alone does not decide access: RGB24 and RGB30 both report 24, yet only the first can
    // be read and written by pixel.
    const Case cases[] = {
        {CAIRO_FORMAT_ARGB32, 32, true}, {CAIRO_FORMAT_RGB24, 24, true},    {CAIRO_FORMAT_A8, 8, true},
        {CAIRO_FORMAT_A1, 1, false},     {CAIRO_FORMAT_RGB16_565, 16, false}, {CAIRO_FORMAT_RGB30, 24, false},
    };
    for (const Case& c : cases)
    {
        cairo_surface_t* pImage = cairo_image_surface_create(c.format, 5, 3);
        CCairoBitmap bitmap(pImage);
        // Drops the test's own reference at once, so the bitmap must have taken one for everything
        // below to work.
        cairo_surface_destroy(pImage);
        EXPECT_EQ(bitmap.GetBitsPerPixel(), c.depth) << c.format;
        EXPECT_EQ(bitmap.GetSize(), C2DSize(5, 3));
        EXPECT_EQ(bitmap.GetNativeContext(), nullptr);
        EXPECT_EQ(bitmap.CreateImage(), nullptr);
        std::unique_ptr<IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
        EXPECT_EQ(pAccess != nullptr, c.access) << c.format;
        if (pAccess)
        {
            // Equal channels are used because A8 stores one value per pixel and could not return a
            // colour.
            pAccess->SetPixel(C2DPoint(4, 2), RGBColor{40, 40, 40});
            EXPECT_EQ(pAccess->GetPixel(C2DPoint(4, 2)), (RGBColor{40, 40, 40}));
        }
        // Clear covers cairo's whole stride.
        const int stride = cairo_image_surface_get_stride(bitmap.GetImageSurface());
        auto* pBytes = static_cast<unsigned char*>(bitmap.GetPixels());
        memset(pBytes, 0x5A, static_cast<std::size_t>(stride) * 3);
        bitmap.Clear();
        std::size_t nonZero = 0;
        for (int i = 0; i < stride * 3; ++i)
            nonZero += pBytes[i] != 0;
        EXPECT_EQ(nonZero, 0u) << c.format;
        std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
        EXPECT_NE(pSurface, nullptr);
    }
}

namespace {

// Listener target that counts how often the event calls it.
struct SSharerCounter
{
    void OnShared() { ++count; }
    int count = 0;
};

} // namespace

TEST(BitmapTest, NewSharersRaiseTheHoldersEvent)
{
    CDIBBitmap bitmap(C2DSize(2, 2), 32);
    SSharerCounter counter;
    Vantry::Core::TCommand<SSharerCounter> command(&counter, &SSharerCounter::OnShared);
    bitmap.GetHolder()->event.AddListener(&command);
    std::unique_ptr<ISharedBitmap> pCopy(bitmap.CreateSharedCopy());
    std::unique_ptr<ISharedImage> pImage(bitmap.CreateImage());
    // One call for the copy and one for the image. Releasing them later must not raise the event,
    // so the count stays at 2.
    EXPECT_EQ(counter.count, 2);
    pImage.reset();
    pCopy.reset();
    EXPECT_EQ(counter.count, 2);
    // The command is destroyed before the bitmap, since locals go in reverse order, so the event
    // must drop its pointer to it first.
    bitmap.GetHolder()->event.RemoveAllListeners(&command);
}

TEST(BitmapTest, AnAdapterGivesItsContextBack)
{
    CGContextRef context = CreateFlippedBitmapContext(C2DSize(3, 3), 32);
    void* pPixels = GetBitmapContextData(context);
    {
        CBitmapAdapter adapter(context);
        EXPECT_EQ(adapter.GetPixels(), pPixels);
        std::unique_ptr<IDrawSurface> pSurface(adapter.CreateDrawSurface());
        pSurface->GetSource().SetRGB(1, 0, 0);
        pSurface->Paint();
        // Ends the drawing before the context is taken away and its pixels are read.
        pSurface.reset();
        // Detaching passes ownership back, so the adapter's destructor has nothing left to release
        // and the test frees the context and the pixels itself.
        EXPECT_EQ(adapter.DetachNativeContext(), context);
        EXPECT_EQ(adapter.GetNativeContext(), nullptr);
    }
    // The row length is 12 because three pixels take four bytes each. The last pixel is checked to
    // show that the paint covered the whole surface.
    EXPECT_EQ(PixelAt(pPixels, 12, 2, 2), kRed);
    CFRelease(context);
    delete[] static_cast<unsigned char*>(pPixels);
}

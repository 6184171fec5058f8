/*
 * Checks how pictures loaded from files are cached, shared and dropped. Each test writes its
 * pictures to a temporary folder and asks the manager for bitmaps. Equal pixel addresses then show
 * sharing, and the byte totals show what the caches hold. The returned handles keep shares of
 * their bitmap, so resetting one or letting it go out of scope is part of what is tested.
 */
#include "GraphicsTestSupport.h"

#include "Vantry/Graphics/GraphicResourcesManager.h"

#include <fstream>
#include <memory>
#include <string>

using namespace Vantry::Graphics;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using GraphicsTest::Pixel;
using GraphicsTest::TempFolder;

namespace {

// A PNG of one colour (cairo's ARGB: B, G, R, A bytes premultiplied); the left column is black
// when marked.
void WritePicture(const std::string& path, int width, int height, Pixel colour, bool markLeft = false)
{
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* pCairo = cairo_create(pSurface);
    // SOURCE replaces the pixels, alpha included, instead of blending over what is there.
    cairo_set_operator(pCairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(pCairo, colour[2] / 255.0, colour[1] / 255.0, colour[0] / 255.0, colour[3] / 255.0);
    cairo_paint(pCairo);
    if (markLeft)
    {
        cairo_set_source_rgba(pCairo, 0, 0, 0, 1);
        cairo_rectangle(pCairo, 0, 0, 1, height);
        cairo_fill(pCairo);
    }
    cairo_destroy(pCairo);
    // ASSERT_EQ returns from the function on failure, which is why this helper has to return void.
    ASSERT_EQ(cairo_surface_write_to_png(pSurface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(pSurface);
}

using BitmapPtr = std::unique_ptr<ISharedBitmap>;

class GraphicResources : public ::testing::Test
{
protected:
    std::string File(const char* pName) const { return folder.File(pName); }

    // Declared before the manager, so the folder outlives it.
    TempFolder folder;
    CGraphicResourcesManager manager;
};

const Pixel kWhite{255, 255, 255, 255};
const Pixel kHalf{0, 0, 128, 128};

} // namespace

TEST_F(GraphicResources, ImagesAreSharedPerNameAndScale)
{
    WritePicture(File("a.png"), 4, 3, kWhite);
    bool flag = true;
    BitmapPtr first(manager.GetImage(File("a.png").c_str(), &flag, 2.0));
    BitmapPtr second(manager.GetImage(File("a.png").c_str(), &flag, 2.0));
    ASSERT_NE(first, nullptr);
    // The flag reports transparency. It starts as true here, so the check proves that the call
    // wrote it.
    EXPECT_FALSE(flag);
    EXPECT_EQ(first->GetSize(), C2DSize(8, 6));
    EXPECT_EQ(first->GetPixels(), second->GetPixels());
    BitmapPtr plain(manager.GetImage(File("a.png").c_str(), nullptr, 1.0));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->GetPixels(), first->GetPixels());
    // Each scale has its own entry at 4 bytes a pixel: (48 + 12) * 4 = 240. The second request at
    // 2.0 added nothing.
    EXPECT_EQ(manager.GetImageBytes(), (8 * 6 + 4 * 3) * 4);
    EXPECT_EQ(manager.GetImage("", &flag, 1.0), nullptr);
    EXPECT_EQ(manager.GetImage(File("missing.png").c_str(), &flag, 1.0), nullptr);
    EXPECT_FALSE(flag);
}

TEST_F(GraphicResources, AlphaMaskOfAnOpaquePictureStaysNullUntilPurged)
{
    const std::string path = File("o.png");
    WritePicture(path, 2, 2, kWhite);
    EXPECT_EQ(manager.GetAlphaMask(path.c_str(), 1.0), nullptr);
    // The null result is cached as well, so the file's new content stays unseen. Purge(false)
    // keeps that entry; Purge(true) drops it and the file is read again.
    WritePicture(path, 2, 2, kHalf);
    EXPECT_EQ(manager.GetAlphaMask(path.c_str(), 1.0), nullptr);
    manager.Purge(false);
    EXPECT_EQ(manager.GetAlphaMask(path.c_str(), 1.0), nullptr);
    manager.Purge(true);
    BitmapPtr mask(manager.GetAlphaMask(path.c_str(), 1.0));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetBitsPerPixel(), 8);
    BitmapPtr grey(manager.GetGrayBitmap(path.c_str(), 1.0));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetBitsPerPixel(), 8);
    // Mask and gray bitmap take one byte a pixel, 4 bytes each, and are counted apart from the
    // images.
    EXPECT_EQ(manager.GetBitmapBytes(), 2 * 2 * 2);
}

TEST_F(GraphicResources, MaskedImages)
{
    const std::string image = File("i.png");
    const std::string mask = File("m.png");
    WritePicture(image, 2, 2, kWhite);
    bool flag = true;
    BitmapPtr plain(manager.GetImage(image.c_str(), &flag, 1.0));
    // An empty mask name means no mask and yields the shared plain image.
    BitmapPtr same(manager.GetMaskedImage(image.c_str(), "", &flag, 1.0));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetPixels(), plain->GetPixels());
    EXPECT_FALSE(flag);

    flag = true;
    // The mask file does not exist yet, so the plain image comes back and no second entry is
    // stored.
    BitmapPtr unmasked(manager.GetMaskedImage(image.c_str(), mask.c_str(), &flag, 1.0));
    ASSERT_NE(unmasked, nullptr);
    EXPECT_EQ(unmasked->GetPixels(), plain->GetPixels());
    EXPECT_FALSE(flag);
    EXPECT_EQ(manager.GetImageBytes(), 2 * 2 * 4);

    // Not stored: the next request asks the loader again (the missing mask file itself is a
    // cached failure until a full purge).
    WritePicture(mask, 2, 2, Pixel{0, 0, 0, 255});
    BitmapPtr again(manager.GetMaskedImage(image.c_str(), mask.c_str(), &flag, 1.0));
    EXPECT_EQ(again->GetPixels(), plain->GetPixels());
    EXPECT_EQ(manager.GetImageBytes(), 2 * 2 * 4);
    manager.Purge(true);
    BitmapPtr masked(manager.GetMaskedImage(image.c_str(), mask.c_str(), &flag, 1.0));
    ASSERT_NE(masked, nullptr);
    // The test still holds plain, so its address cannot have been reused and a different address
    // means a different bitmap. The opaque black mask makes the pixels fully transparent.
    EXPECT_NE(masked->GetPixels(), plain->GetPixels());
    EXPECT_TRUE(flag);
    EXPECT_EQ(GraphicsTest::PixelAt(*masked, 0, 0), (Pixel{0, 0, 0, 0}));
}

TEST_F(GraphicResources, TrimEvictsWhatOnlyTheCacheHolds)
{
    WritePicture(File("t.png"), 5, 3, kWhite);
    BitmapPtr image(manager.GetImage(File("t.png").c_str(), nullptr, 1.0));
    // The handle still shares the 5 * 3 * 4 = 60 bytes, so trimming leaves them.
    manager.Trim();
    EXPECT_EQ(manager.GetImageBytes(), 5 * 3 * 4);
    image.reset();
    // Without a handle the entry may go, but 60 bytes fit into 1000. A budget of 0 then forces it
    // out.
    manager.SetMemoryBudget(1000);
    manager.Trim();
    EXPECT_EQ(manager.GetImageBytes(), 5 * 3 * 4);
    manager.SetMemoryBudget(0);
    manager.Trim();
    EXPECT_EQ(manager.GetImageBytes(), 0);
}

TEST_F(GraphicResources, ScaledCopiesAreHeldToThePixelCap)
{
    // 1000 x 1000 scaled by 9 would be 81 megapixels.
    WritePicture(File("big.png"), 1000, 1000, kWhite);
    bool flag = true;
    EXPECT_EQ(manager.GetImage(File("big.png").c_str(), &flag, 9.0), nullptr);
    EXPECT_FALSE(flag);
    // 2000 x 2000 is 4 megapixels and is allowed.
    BitmapPtr allowed(manager.GetImage(File("big.png").c_str(), nullptr, 2.0));
    ASSERT_NE(allowed, nullptr);
    EXPECT_EQ(allowed->GetSize(), C2DSize(2000, 2000));
}

TEST_F(GraphicResources, UpperCaseSVGIsScaledFromTheUnscaledPicture)
{
    const char* pText = "<svg xmlns='http://www.w3.org/2000/svg' width='3' height='2'/>";
    std::ofstream(File("b.SVG")) << pText;
    std::ofstream(File("c.svg")) << pText;
    BitmapPtr upper(manager.GetImage(File("b.SVG").c_str(), nullptr, 2.0));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetSize(), C2DSize(6, 4));
    // The upper-case name takes the detour over the unscaled picture, and both are stored: 24 + 6
    // pixels. The lower-case file below adds just its 24 scaled pixels.
    EXPECT_EQ(manager.GetImageBytes(), (6 * 4 + 3 * 2) * 4);
    BitmapPtr lower(manager.GetImage(File("c.svg").c_str(), nullptr, 2.0));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(manager.GetImageBytes(), (6 * 4 + 3 * 2 + 6 * 4) * 4);
}

TEST_F(GraphicResources, ResourceGraphicsReloadsAtAnotherPixelScaleAndHitTestsItsPixels)
{
    WritePicture(File("r.png"), 4, 4, kWhite, true);
    std::unique_ptr<I2DGraphics> pGraphics(manager.CreateImageGraphics(File("r.png").c_str(), 1.0, 1.0));
    ASSERT_NE(pGraphics, nullptr);
    pGraphics->SetSize(C2DSize(4, 4));
    EXPECT_FALSE(pGraphics->IsTransparent());
    EXPECT_EQ(manager.GetImageBytes(), 4 * 4 * 4);
    CDIBBitmap target(C2DSize(8, 8), 32);
    for (int i = 0; i < 2; ++i)
    {
        // A new surface for each pass keeps the scale from adding up. The second pass must find
        // the 8 x 8 bitmap already there, so the total stays at (16 + 64) * 4 bytes.
        std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
        pSurface->GetTransform().Scale(2, 2);
        pGraphics->Draw(*pSurface);
    }
    EXPECT_EQ(manager.GetImageBytes(), (4 * 4 + 8 * 8) * 4);
    EXPECT_EQ(GraphicsTest::PixelAt(target, 0, 7), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(GraphicsTest::PixelAt(target, 4, 7), kWhite);
    // The bitmap is now 8 x 8 over a 4 x 4 rectangle: point 1 is bitmap pixel 2.
    EXPECT_FALSE(pGraphics->HitTest(C2DPoint(0, 3)));
    EXPECT_TRUE(pGraphics->HitTest(C2DPoint(1, 3)));
    EXPECT_TRUE(pGraphics->HitTest(C2DPoint(3, 3)));
    EXPECT_FALSE(pGraphics->HitTest(C2DPoint(4, 3)));
    EXPECT_EQ(manager.CreateImageGraphics(File("none.png").c_str(), 1.0, 1.0), nullptr);
}

TEST_F(GraphicResources, ProxyPurgedOnCloseLetsTheSharedCacheDrop)
{
    WritePicture(File("p.png"), 2, 2, kHalf);
    {
        CGraphicResourcesManagerProxy proxy(&manager);
        bool flag = false;
        BitmapPtr first(proxy.GetImage(File("p.png").c_str(), &flag, 1.0));
        BitmapPtr second(proxy.GetImage(File("p.png").c_str(), &flag, 1.0));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(flag);
        // first and second hold two of the three shares; the remaining one is on the caching side.
        EXPECT_EQ(first->GetShareCount(), 3);
        EXPECT_EQ(first->GetPixels(), second->GetPixels());
        BitmapPtr mask(proxy.GetAlphaMask(File("p.png").c_str(), 1.0));
        EXPECT_NE(mask, nullptr);
        // Purge(false) spares what is still shared, so the image stays while the proxy and the
        // handles live.
        manager.Purge(false);
        EXPECT_EQ(manager.GetImageBytes(), 2 * 2 * 4);
    }
    // The handles go before the proxy, which was declared first. Once it is gone the caches are
    // empty without another Purge or Trim.
    EXPECT_EQ(manager.GetImageBytes(), 0);
    EXPECT_EQ(manager.GetBitmapBytes(), 0);
}

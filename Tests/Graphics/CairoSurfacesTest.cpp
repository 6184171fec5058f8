/*
 * Cairo surfaces are built over CoreGraphics contexts and bitmaps here, drawn on, and then checked
 * pixel by pixel. The window tests run in a fixed order: the view state is saved and flipped, the
 * cairo side is made and used, it is destroyed, the state is restored, and only then is the
 * backing store read. The native drawing tests copy cairo's matrix and clip into the CoreGraphics
 * context between a save and a restore. The bitmap tests check which kind of surface a depth and
 * target give, who keeps the pixels alive, and how pictures travel to and from PNG files.
 */
#include "GraphicsTestSupport.h"

#include "Support/PictureCompare.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CCairoBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Graphics/SharedNativeHolder.h"

#include <CoreGraphics/CGWindowContext.h>
#include <cairo-quartz.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

using namespace Vantry::Graphics;
using Vantry::Core::C2DSize;
using namespace GraphicsTest;

namespace {

// A window of the given point size at a backing scale, as the AppKit stand-in makes one.
struct TestWindow
{
    // The store is measured in pixels and the drawing in points: 100 x 50 at scale 2 gives a store
    // of 200 x 100. The initialisers run in the order the members are declared, so store must stay
    // declared before context, which is made from it.
    TestWindow(int pointWidth, int pointHeight, int scale)
        : store(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pointWidth * scale, pointHeight * scale))
        , context(CGWindowContextCreate(store, scale))
        , height(pointHeight)
    {
    }
    ~TestWindow()
    {
        // The context goes first because it draws into the store.
        CFRelease(context);
        cairo_surface_destroy(store);
    }
    // A copy would release the same context and store a second time.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // As a view's drawing does: state saved, then top-down.
    void BeginDrawing()
    {
        // Each test ends this with its own CGContextRestoreGState, which takes back the flip and
        // whatever clip or transform was added later.
        CGContextSaveGState(context);
        FlipContext(context, height);
    }

    cairo_surface_t* store;
    CGContextRef context;
    // In points, as FlipContext works in the units of the scaled context, not in pixels of the
    // store.
    int height;
};

// Counts pixels whose alpha is not zero, so a pixel that an edge covers only in part counts as a
// whole one. That makes the result slightly larger than the true area for slanted shapes.
std::size_t CountPainted(cairo_surface_t* pImage)
{
    // Cairo may hold drawing back until a flush, and the loop reads the image memory directly.
    cairo_surface_flush(pImage);
    const int width = cairo_image_surface_get_width(pImage);
    const int height = cairo_image_surface_get_height(pImage);
    std::size_t count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += PixelAt(pImage, x, y)[3] != 0;
    return count;
}

} // namespace

TEST(CairoOverCGTest, RetinaViewDrawsAtDeviceResolution)
{
    TestWindow window(100, 50, 2);
    window.BeginDrawing();
    std::unique_ptr<IAdaptedDrawSurface> pSurface(CAdaptedCairoSurface::Create(window.context, 100, 50));
    ASSERT_NE(pSurface, nullptr);
    cairo_t* pCairo = CairoOf(*pSurface);
    double sx = 0, sy = 0;
    cairo_surface_get_device_scale(cairo_get_target(pCairo), &sx, &sy);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(sy, 2);
    // The clip is in points: 100 x 50, although the store has 200 x 100 pixels.
    const DrawRect clip = pSurface->GetClipping().GetClipExtents();
    EXPECT_EQ(clip.size.x, 100);
    EXPECT_EQ(clip.size.y, 50);
    EXPECT_EQ(pSurface->GetPixelScale().x, 2);
    EXPECT_EQ(pSurface->GetPixelScale().y, 2);
    EXPECT_EQ(pSurface->QueryInterface(kCGContextInterfaceId), window.context);

    // One unit covers two device pixels, from the top left.
    pSurface->GetSource().SetRGB(1, 0, 0);
    // At scale 2 the unit square at (10, 5) covers the pixels 20 to 21 across and 10 to 11 down,
    // which the reads at the end look for.
    FillRect(*pSurface, 10, 5, 1, 1);
    // The pixel scale is the device scale times the transform's scale, 2 * 2 = 4. The scaling
    // comes after the fill, so the square above keeps its size.
    pSurface->GetTransform().Scale(2, 2);
    EXPECT_EQ(pSurface->GetPixelScale().x, 4);
    EXPECT_EQ(pSurface->GetPixelScale().y, 4);

    // A view surface is no bitmap context: its bitmap view has no pixels.
    auto* pView = static_cast<IBitmap*>(pSurface->QueryInterface(kBitmapInterfaceId));
    ASSERT_NE(pView, nullptr);
    EXPECT_NE(dynamic_cast<CCairoBitmap*>(pView), nullptr);
    EXPECT_EQ(pView->GetSize(), C2DSize());
    EXPECT_EQ(pView->GetPixels(), nullptr);

    // Detach hands the context out once; a second call has nothing left to give.
    EXPECT_EQ(pSurface->Detach(), window.context);
    EXPECT_EQ(pSurface->Detach(), nullptr);
    // The surface is gone and the saved state restored before the store is read, the order a
    // view's drawing ends in.
    pSurface.reset();
    CGContextRestoreGState(window.context);
    EXPECT_EQ(PixelAt(window.store, 20, 10), kRed);
    EXPECT_EQ(PixelAt(window.store, 21, 11), kRed);
    EXPECT_EQ(PixelAt(window.store, 22, 11), kClear);
    EXPECT_EQ(PixelAt(window.store, 19, 10), kClear);
    // Two by two pixels and nothing else: this also catches paint landing far from the pixels read
    // above.
    EXPECT_EQ(CountPainted(window.store), 4u);
}

// The device scale has to come from the length of the transformed axes, not from single matrix
// entries. Mirrored, the first entry is negative, and after a quarter turn it is 0, yet each case
// must still report 2.
TEST(CairoOverCGTest, MirroredAndRotatedTransformsKeepTheirScale)
{
    struct Case
    {
        const char* pName;
        CGAffineTransform transform;
    };
    // Each offset keeps the 20 x 20 square inside the 100 x 100 window, so that its whole area can
    // be counted. Mirrored, x becomes 100 - x and the square covers 80 to 100; in the quarter turn
    // x becomes 50 - y and it covers 30 to 50.
    const Case cases[] = {
        {"mirrored", CGAffineTransformMake(-1, 0, 0, 1, 100, 0)},
        {"quarter turn", CGAffineTransformMake(0, 1, -1, 0, 50, 0)},
        {"rotated 30", CGAffineTransformMake(std::cos(M_PI / 6), std::sin(M_PI / 6), -std::sin(M_PI / 6),
                                             std::cos(M_PI / 6), 50, 10)},
    };
    for (const Case& c : cases)
    {
        TestWindow window(100, 100, 2);
        window.BeginDrawing();
        CGContextConcatCTM(window.context, c.transform);
        cairo_t* pCairo = CreateCairoForCGContext(window.context, 50, 50);
        ASSERT_NE(pCairo, nullptr) << c.pName;
        double sx = 0, sy = 0;
        cairo_surface_get_device_scale(cairo_get_target(pCairo), &sx, &sy);
        // The 30 degree case goes through sine and cosine, whose rounding rules out an exact
        // comparison.
        EXPECT_NEAR(sx, 2, 1e-12) << c.pName;
        EXPECT_NEAR(sy, 2, 1e-12) << c.pName;
        cairo_set_source_rgb(pCairo, 0, 0, 1);
        cairo_rectangle(pCairo, 0, 0, 20, 20);
        cairo_fill(pCairo);
        EXPECT_EQ(cairo_status(pCairo), CAIRO_STATUS_SUCCESS) << c.pName;
        cairo_destroy(pCairo);
        CGContextRestoreGState(window.context);
        // 20 x 20 points at scale 2.
        EXPECT_NEAR(static_cast<double>(CountPainted(window.store)), 1600, 120) << c.pName;
    }
}

TEST(CairoOverCGTest, NegativeSizesTakeTheClipBoxEdge)
{
    TestWindow window(100, 50, 2);
    window.BeginDrawing();
    // The clip is narrower than the window, so the extents below show that a size of -1 was
    // replaced by the clip's far edge, 30 and 20, and not by the window's 100 and 50.
    CGContextClipToRect(window.context, CGRectMake(0, 0, 30, 20));
    cairo_t* pCairo = CreateCairoForCGContext(window.context, -1, -1);
    ASSERT_NE(pCairo, nullptr);
    double x1, y1, x2, y2;
    cairo_clip_extents(pCairo, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2, 30);
    EXPECT_EQ(y2, 20);
    cairo_destroy(pCairo);
    CGContextRestoreGState(window.context);

    EXPECT_EQ(CreateCairoForCGContext(nullptr, 10, 10), nullptr);
    EXPECT_EQ(CAdaptedCairoSurface::Create(nullptr, 10, 10), nullptr);
    // A width of 0 and one of 40000 are both refused with null, even though the context itself is
    // valid. Only negative sizes have the special meaning tested above.
    EXPECT_EQ(CreateCairoForCGContext(window.context, 0, 10), nullptr);
    EXPECT_EQ(CreateCairoForCGContext(window.context, 40000, 10), nullptr);
}

// Draws the same rectangle once through cairo and once through CoreGraphics, with cairo's matrix
// and clip carried over, and demands identical pictures.
TEST(CairoOverCGTest, NativeDrawingLandsWhereCairoDraws)
{
    TestWindow byCairo(60, 40, 2);
    TestWindow byNative(60, 40, 2);
    auto draw = [](TestWindow& window, bool native)
    {
        window.BeginDrawing();
        std::unique_ptr<IAdaptedDrawSurface> pSurface(CAdaptedCairoSurface::Create(window.context, 60, 40));
        // The 10 x 10 rectangle lands on 10 to 25 across and 5 to 15 down in points, so on pixels
        // 20 to 50 and 10 to 30. Different scales in x and y would expose a matrix whose entries
        // were swapped.
        pSurface->GetTransform().Translate(10, 5);
        pSurface->GetTransform().Scale(1.5, 1);
        if (native)
        {
            // As a widget drawing natively into its view does.
            pSurface->Flush();
            // The matrix and clip applied next change the context that the cairo surface also
            // draws through, so they must be taken back before cairo is used again. Flush comes
            // before the native drawing and MarkDirty after it, so that cairo neither holds back
            // older drawing nor relies on outdated contents.
            SaveCGContextState(window.context);
            ApplyCairoMatrixToCGContext(CairoOf(*pSurface), window.context);
            ApplyCairoClipToCGContext(CairoOf(*pSurface), window.context);
            CGContextSetRGBFillColor(window.context, 0, 0, 1, 1);
            CGContextFillRect(window.context, CGRectMake(0, 0, 10, 10));
            RestoreCGContextState(window.context);
            pSurface->MarkDirty();
        }
        else
        {
            pSurface->GetSource().SetRGB(0, 0, 1);
            FillRect(*pSurface, 0, 0, 10, 10);
        }
        pSurface.reset();
        CGContextRestoreGState(window.context);
    };
    draw(byCairo, false);
    draw(byNative, true);
    // The first filled pixel. Without this check two empty pictures would also compare as equal.
    EXPECT_EQ(PixelAt(byCairo.store, 20, 10), kBlue);
    const PictureCompare::Result result = PictureCompare::CompareSurfaces(byCairo.store, byNative.store, 0);
    EXPECT_TRUE(result.sameSize);
    EXPECT_EQ(result.differingPixels, 0u);

    // A null cairo context must be tolerated by both calls; returning at all is what is tested.
    ApplyCairoMatrixToCGContext(nullptr, byCairo.context);
    ApplyCairoClipToCGContext(nullptr, byCairo.context);
}

TEST(CairoOverCGTest, RotatedClipsReachTheContextAsTheirExtents)
{
    Ref<CGContextRef> context(CreateFlippedBitmapContext(C2DSize(100, 100), 32));
    // Fetched while the context is alive. Releasing the context does not free this buffer, so the
    // test deletes it itself at the end.
    void* pPixels = GetBitmapContextData(context);
    {
        std::unique_ptr<IAdaptedDrawSurface> pSurface(CAdaptedCairoSurface::Create(context, 100, 100));
        pSurface->GetTransform().Translate(50, 50);
        // Turned by 45 degrees, the square of side 20 becomes a diamond whose corners lie 10 *
        // sqrt(2) = 14.14 from its centre (50, 50).
        pSurface->GetTransform().Rotate(45);
        pSurface->GetPath().Rectangle(-10, -10, 20, 20);
        pSurface->ClipWithPath();
        pSurface->GetPath().Clear();
        // The clip keeps its place on the device when the matrix changes. With the identity
        // matrix, clip coordinates are device coordinates and the fill of 100 x 100 would cover
        // the whole bitmap if no clip were set.
        cairo_identity_matrix(CairoOf(*pSurface));

        SaveCGContextState(context);
        ApplyCairoMatrixToCGContext(CairoOf(*pSurface), context);
        ApplyCairoClipToCGContext(CairoOf(*pSurface), context);
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 100, 100));
        RestoreCGContextState(context);
    }
    // The extents are 50 +- 14.14: their corners are filled, beyond them nothing.
    EXPECT_EQ(PixelAt(pPixels, 400, 37, 37), kRed);
    EXPECT_EQ(PixelAt(pPixels, 400, 50, 50), kRed);
    EXPECT_EQ(PixelAt(pPixels, 400, 62, 37), kRed);
    EXPECT_EQ(PixelAt(pPixels, 400, 30, 30), kClear);
    EXPECT_EQ(PixelAt(pPixels, 400, 70, 50), kClear);
    CFRelease(context.object);
    // Cleared so that the holder does not release the context again when it goes out of scope.
    context.object = nullptr;
    delete[] static_cast<unsigned char*>(pPixels);
}

// Callers test for an empty clip before native drawing.
TEST(CairoOverCGTest, AnEmptyClipAppliesNothing)
{
    TestWindow window(20, 20, 1);
    window.BeginDrawing();
    std::unique_ptr<IAdaptedDrawSurface> pSurface(CAdaptedCairoSurface::Create(window.context, 20, 20));
    // The rectangle starts at 30 and the surface ends at 20, so the clip that results is empty.
    pSurface->GetPath().Rectangle(30, 30, 5, 5);
    pSurface->ClipWithPath();
    SaveCGContextState(window.context);
    // An empty clip is not turned into a CoreGraphics clip, so the fill below covers the window
    // instead of being suppressed.
    ApplyCairoClipToCGContext(CairoOf(*pSurface), window.context);
    CGContextSetRGBFillColor(window.context, 1, 0, 0, 1);
    CGContextFillRect(window.context, CGRectMake(0, 0, 20, 20));
    RestoreCGContextState(window.context);
    pSurface.reset();
    EXPECT_EQ(PixelAt(window.store, 5, 5), kRed);
}

// Without a target, depths 8 and 32 give an image surface on the bitmap's own memory, while 16 and
// 24 give a Quartz surface on its context. With a Quartz target the result is a Quartz image
// surface at both depths tried.
TEST(CairoForBitmapTest, SurfacesByDepth)
{
    // A Quartz target: a surface over a bitmap context.
    CDIBBitmap targetBitmap(C2DSize(4, 4), 32);
    cairo_surface_t* pTarget = CreateCairoSurfaceForBitmapContext(targetBitmap);
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(cairo_platform_surface_get_type(pTarget), CAIRO_SURFACE_TYPE_QUARTZ);

    struct Case
    {
        int depth;
        // Borrowed: the one target made above serves several cases and is destroyed after the
        // loop.
        cairo_surface_t* pTarget;
        cairo_surface_type_t type;
    };
    const Case cases[] = {
        {8, nullptr, CAIRO_SURFACE_TYPE_IMAGE},      {16, nullptr, CAIRO_SURFACE_TYPE_QUARTZ},
        {24, nullptr, CAIRO_SURFACE_TYPE_QUARTZ},    {32, nullptr, CAIRO_SURFACE_TYPE_IMAGE},
        {32, pTarget, CAIRO_SURFACE_TYPE_QUARTZ_IMAGE}, {8, pTarget, CAIRO_SURFACE_TYPE_QUARTZ_IMAGE},
    };
    for (const Case& c : cases)
    {
        CDIBBitmap bitmap(C2DSize(6, 3), c.depth);
        cairo_surface_t* pSurface = CreateCairoSurfaceForBitmap(bitmap, c.pTarget);
        ASSERT_NE(pSurface, nullptr) << c.depth;
        EXPECT_EQ(cairo_platform_surface_get_type(pSurface), c.type) << c.depth;
        if (c.type == CAIRO_SURFACE_TYPE_QUARTZ)
        {
            // The surface draws through the bitmap's own context, not through a second one.
            EXPECT_EQ(cairo_quartz_surface_get_cg_context(pSurface), bitmap.GetNativeContext());
        }
        if (c.type == CAIRO_SURFACE_TYPE_IMAGE)
        {
            // The same address means no copy was made: drawing on the surface changes the bitmap.
            EXPECT_EQ(cairo_image_surface_get_data(pSurface), bitmap.GetPixels());
            EXPECT_EQ(cairo_image_surface_get_format(pSurface), c.depth == 8 ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32);
        }
        cairo_surface_destroy(pSurface);
    }
    cairo_surface_destroy(pTarget);

    // A bitmap without area, here of width 0, gives null from both functions.
    CDIBBitmap empty(C2DSize(0, 3), 32);
    EXPECT_EQ(CreateCairoSurfaceForBitmap(empty, nullptr), nullptr);
    EXPECT_EQ(CreateCairoSurfaceForBitmapContext(empty), nullptr);
}

TEST(CairoForBitmapTest, SurfacesKeepTheirBitmapsPixels)
{
    for (int depth : {8, 16, 24, 32})
    {
        auto pBitmap = std::make_unique<CDIBBitmap>(C2DSize(4, 4), depth);
        // Every byte is set, row padding included, so the pixel read later must be opaque at each
        // depth. The length is the bytes per row times the 4 rows.
        memset(pBitmap->GetPixels(), 0xFF, GetBitmapContextBytesPerRow(pBitmap->GetNativeContext()) * 4);
        cairo_surface_t* pSurface = CreateCairoSurfaceForBitmap(*pBitmap, nullptr);
        ASSERT_NE(pSurface, nullptr);
        // From here on the surface alone must keep the pixels alive, whether it is an image
        // surface (8, 32) or a Quartz one (16, 24).
        pBitmap.reset();
        // Drawn from after the bitmap is gone.
        cairo_surface_t* pTarget = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
        cairo_t* pCairo = cairo_create(pTarget);
        cairo_set_source_surface(pCairo, pSurface, 0, 0);
        cairo_paint(pCairo);
        cairo_destroy(pCairo);
        cairo_surface_destroy(pSurface);
        EXPECT_EQ(PixelAt(pTarget, 1, 1)[3], 255u) << depth;
        cairo_surface_destroy(pTarget);
    }
}

TEST(CairoForBitmapTest, BitmapsOverCairoTargets)
{
    CDIBBitmap bitmap(C2DSize(5, 5), 32);
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    // The view is made from the cairo context alone, and finds its way back to the bitmap context
    // under it.
    std::unique_ptr<IBitmap> pView(CreateBitmapForCairo(CairoOf(*pSurface)));
    auto* pAdapter = dynamic_cast<CBitmapAdapter*>(pView.get());
    ASSERT_NE(pAdapter, nullptr);
    // The view only borrows the context. If it owned it, deleting the view would pull the context
    // away from the bitmap, which is still in use.
    EXPECT_FALSE(pAdapter->GetHolder()->owns);
    EXPECT_EQ(pView->GetPixels(), bitmap.GetPixels());
    EXPECT_EQ(pView->GetSize(), C2DSize(5, 5));
    pView.reset();

    // An image surface gives a cairo bitmap; other surfaces and null give none.
    cairo_surface_t* pImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_t* pCairo = cairo_create(pImage);
    std::unique_ptr<IBitmap> pImageView(CreateBitmapForCairo(pCairo));
    ASSERT_NE(dynamic_cast<CCairoBitmap*>(pImageView.get()), nullptr);
    EXPECT_EQ(pImageView->GetSize(), C2DSize(3, 2));
    cairo_destroy(pCairo);
    cairo_surface_destroy(pImage);
    // A recording surface has neither a bitmap context nor pixels to show, so no view can be made
    // of it.
    cairo_surface_t* pRecording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    pCairo = cairo_create(pRecording);
    EXPECT_EQ(CreateBitmapForCairo(pCairo), nullptr);
    cairo_destroy(pCairo);
    cairo_surface_destroy(pRecording);
    EXPECT_EQ(CreateBitmapForCairo(nullptr), nullptr);
}

TEST(CairoForBitmapTest, ColourSpacesOfSurfaces)
{
    CDIBBitmap bitmap(C2DSize(2, 2), 8);
    cairo_surface_t* pQuartz = CreateCairoSurfaceForBitmapContext(bitmap);
    // The returned space is not released here, as the function hands out a borrowed reference.
    EXPECT_EQ(CGColorSpaceGetModel(GetColorSpaceForSurface(pQuartz)), kCGColorSpaceModelMonochrome);
    cairo_surface_destroy(pQuartz);

    cairo_surface_t* pImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    EXPECT_EQ(GetColorSpaceForSurface(pImage), nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // An image surface has no colour space of its own; the one attached as user data is what the
    // query then finds.
    SetCairoSurfaceUserData(pImage, space);
    EXPECT_EQ(GetColorSpaceForSurface(pImage), space);
    cairo_surface_destroy(pImage);
    // The test gives up its own reference only after the image is gone, so the space is valid for
    // as long as the surface can name it.
    CGColorSpaceRelease(space);
    EXPECT_EQ(GetColorSpaceForSurface(nullptr), nullptr);
    EXPECT_EQ(GetCGContextOfCairo(nullptr), nullptr);
}

TEST(CairoForBitmapTest, WriteBitmapToPNG)
{
    TempFolder folder;
    auto pBitmap = NewFilledBitmap(3, 2, kRed);
    const std::string path = folder.File("red.png");
    EXPECT_TRUE(WriteBitmapToPNG(*pBitmap, path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));
    // The folder is not created on demand: a path into a missing one makes the write fail.
    EXPECT_FALSE(WriteBitmapToPNG(*pBitmap, folder.File("missing/red.png").c_str()));
    EXPECT_FALSE(WriteBitmapToPNG(*pBitmap, nullptr));
    CDIBBitmap empty(C2DSize(0, 0), 32);
    EXPECT_FALSE(WriteBitmapToPNG(empty, folder.File("empty.png").c_str()));

    // Read back through the system image reader.
    bool flag = true;
    Ref<CGContextRef> loaded(LoadSystemImageFile(path.c_str(), &flag));
    EXPECT_FALSE(flag);
    ASSERT_NE(loaded.object, nullptr);
    EXPECT_EQ(GetBitmapContextSize(loaded), C2DSize(3, 2));
    void* pPixels = GetBitmapContextData(loaded);
    // The last pixel of the 3 x 2 picture, at a row length of 3 * 4 = 12 bytes.
    EXPECT_EQ(PixelAt(pPixels, 12, 2, 1), kRed);
    CFRelease(loaded.object);
    loaded.object = nullptr;
    delete[] static_cast<unsigned char*>(pPixels);
}

TEST(CairoForBitmapTest, LoadSystemImageFile)
{
    TempFolder folder;
    // A grey picture: top row 200, the others 50.
    cairo_surface_t* pGrey = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, 3);
    auto* pData = cairo_image_surface_get_data(pGrey);
    const int stride = cairo_image_surface_get_stride(pGrey);
    // Rows are stepped by the stride, because cairo pads them beyond the 2 bytes of picture.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            pData[y * stride + x] = y == 0 ? 200 : 50;
    // The bytes were written past cairo, which has to be told before it uses the surface again.
    cairo_surface_mark_dirty(pGrey);
    const std::string greyPath = folder.File("grey.png");
    ASSERT_EQ(cairo_surface_write_to_png(pGrey, greyPath.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(pGrey);

    CGContextRef context = LoadSystemImageFile(greyPath.c_str());
    ASSERT_NE(context, nullptr);
    // The file holds grey values, but the loaded context has 32 bits per pixel; hence rows of 2 *
    // 4 = 8 bytes below.
    EXPECT_EQ(GetBitmapContextBitsPerPixel(context), 32);
    void* pPixels = GetBitmapContextData(context);
    const Pixel top = PixelAt(pPixels, 8, 0, 0);
    const Pixel bottom = PixelAt(pPixels, 8, 0, 2);
    EXPECT_NE(top, bottom);
    // The brighter row must be first in memory. Either alpha or the first colour byte may carry
    // the difference, so the test does not settle how grey is stored.
    EXPECT_EQ(top[3] > bottom[3] || top[0] > bottom[0], true);
    // Drawing through the context is top-down too.
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(PixelAt(pPixels, 8, 0, 0), kRed);
    CFRelease(context);
    delete[] static_cast<unsigned char*>(pPixels);

    {
        // The block closes the stream, so that the file is complete on disk before it is loaded.
        std::ofstream corrupt(folder.File("corrupt.png"), std::ios::binary);
        // A correct PNG signature with no valid data behind it: the file is recognisable by its
        // start but cannot be decoded.
        corrupt << "\x89PNG\r\n\x1a\n garbage";
    }
    for (const std::string& path : {std::string(), folder.File("missing.png"), folder.File(""),
                                    folder.File("corrupt.png")})
    {
        // Set again in each round, so that every failing path must write the flag itself.
        bool flag = true;
        EXPECT_EQ(LoadSystemImageFile(path.c_str(), &flag), nullptr) << path;
        EXPECT_FALSE(flag);
    }
    // The flag argument can be left out, and a null path gives null like an unreadable file.
    EXPECT_EQ(LoadSystemImageFile(nullptr), nullptr);
}

// Scenes of the image drawables: a picture tiled and stretched, the frames of a film strip and
// horizontal and vertical gauges, each drawn by a native widget.

#include "SceneWidget.h"

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/DataModel/GUIWidgets/CMultiBitmapLinearDrawer.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CImageGraphics.h"
#include "Vantry/Graphics/CMultiImageDrawer.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Vantry;
using Core::C2DPoint;
using Core::C2DSize;
using GraphicsPtr = std::unique_ptr<Graphics::I2DGraphics>;

namespace {

// A 32-bit opaque picture whose pixels the function gives as 0xRRGGBB.
std::unique_ptr<Graphics::CDIBBitmap> NewPicture(int width, int height,
                                                 const std::function<std::uint32_t(int, int)>& colour)
{
    auto pBitmap = std::make_unique<Graphics::CDIBBitmap>(C2DSize(width, height), 32);
    auto* pBytes = static_cast<unsigned char*>(pBitmap->GetPixels());
    // The row step is read from the context and not taken as width * 4, as a bitmap context may
    // pad its rows.
    const std::size_t stride = CGBitmapContextGetBytesPerRow(pBitmap->GetNativeContext());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The OR forces the alpha byte to 0xFF whatever the function returns: Rgb(30, 30, 60)
            // is 0x1E1E3C and is stored as 0xFF1E1E3C.
            const std::uint32_t word = 0xFF000000u | colour(x, y);
            std::memcpy(pBytes + stride * std::size_t(y) + std::size_t(x) * 4, &word, 4);
        }
    return pBitmap;
}

// The parts are not clamped, so each must lie in 0 to 255: a larger one would spill into the bits
// of its neighbour.
std::uint32_t Rgb(int r, int g, int b)
{
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// A 40 x 20 tile: a blue-to-white ramp across, a dark frame round it.
std::unique_ptr<Graphics::CDIBBitmap> NewTile()
{
    return NewPicture(40, 20, [](int x, int y) {
        if (x == 0 || y == 0 || x == 39 || y == 19)
            return Rgb(30, 30, 60);
        // Inside the frame x runs from 1 to 38, so red goes from 64 to 212 and green from 94 to
        // 242; a tile wider than 43 would push green past 255.
        return Rgb(60 + x * 4, 90 + x * 4, 220);
    });
}

// A drawable and its place in the content view. The unique_ptr makes it move-only, so the scenes
// fill their vectors with push_back and hand them on with std::move.
struct SPlaced
{
    GraphicsPtr pGraphics;
    C2DPoint position;
};

// Positive sizes in the options replace the scene's own width and height, each on its own. The
// drawables must already have their size, as each widget is made as large as its drawable. Returns
// null, with the window closed, if a native view can't be created.
NSWindow* Window(const SnapshotScenes::Options& options, double width, double height, std::vector<SPlaced> items)
{
    width = options.width > 0 ? options.width : width;
    height = options.height > 0 ? options.height : height;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pContent = static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"));
    for (SPlaced& item : items)
    {
        // The size is read before the move below, which leaves item.pGraphics null.
        const C2DSize size = item.pGraphics->GetSize();
        SnapshotScenes::CGraphicsWidget* pWidget = SnapshotScenes::KeptWidget(std::move(item.pGraphics));
        pWidget->SetPosition(item.position);
        pWidget->SetSize(size);
        if (!pWidget->CreateNativeNSView(pContent))
        {
            AppKitTest::Msg(window, "close");
            return nullptr;
        }
    }
    return static_cast<NSWindow*>(window);
}

GraphicsPtr NewImageGraphics(int mode)
{
    auto pGraphics = std::make_unique<Graphics::CImageGraphics>();
    // The tile is a temporary that is destroyed at the end of this statement.
    pGraphics->SetImage(*NewTile(), nullptr);
    pGraphics->SetDrawMode(mode);
    // The area is no whole number of tiles: 100 / 40 is 2.5 across and 36 / 20 is 1.8 down.
    // Repeating therefore has to cut tiles, and stretching scales the two axes differently.
    pGraphics->SetSize(C2DSize(100, 36));
    return pGraphics;
}

NSWindow* Repeat(const SnapshotScenes::Options& options)
{
    std::vector<SPlaced> items;
    items.push_back({NewImageGraphics(Graphics::CImageGraphics::kDrawRepeat), C2DPoint(6, 6)});
    // 112 x 48 leaves a margin of 6 on each side of the 100 x 36 drawable.
    return Window(options, 112, 48, std::move(items));
}

NSWindow* Stretch(const SnapshotScenes::Options& options)
{
    std::vector<SPlaced> items;
    items.push_back({NewImageGraphics(Graphics::CImageGraphics::kDrawStretch), C2DPoint(6, 6)});
    return Window(options, 112, 48, std::move(items));
}

// Four frames of 24 x 24 stacked in one picture, each a bar one quarter longer than the last.
NSWindow* FilmStrip(const SnapshotScenes::Options& options)
{
    auto pStrip = NewPicture(24, 96, [](int x, int y) {
        // Row 50 of the strip, for example, is row 2 of frame 2.
        const int frame = y / 24;
        const int row = y % 24;
        // The bar takes rows 8 to 15 of its frame and is 6, 12, 18 or 24 pixels long, so the last
        // one spans the full width.
        if (row >= 8 && row < 16 && x < 6 * (frame + 1))
            return Rgb(240, 160 - frame * 40, 40);
        return Rgb(40, 40, 48);
    });
    std::vector<SPlaced> items;
    for (int frame = 0; frame < 4; ++frame)
    {
        auto pDrawer = std::make_unique<Graphics::CMultiFilmStripDrawer>();
        // The frame count and the strip are set before SizeToFrame, as the frame height follows
        // from both: 96 / 4 is 24.
        pDrawer->SetFrameCount(4);
        pDrawer->GetCatalog().SetCount(1);
        pDrawer->GetCatalog().SetNormalImage(0, *pStrip, nullptr);
        pDrawer->SizeToFrame();
        pDrawer->SetFrameIndex(frame);
        // A step of 28 leaves 4 pixels between the frames, which start at x = 6, 34, 62 and 90.
        items.push_back({std::move(pDrawer), C2DPoint(6 + frame * 28, 6)});
    }
    return Window(options, 118, 36, std::move(items));
}

// A gauge over an unlit dark picture and a lit green-to-yellow ramp along its length.
GraphicsPtr NewGauge(bool horizontal, int width, int height, float value, bool reversed)
{
    const int length = horizontal ? width : height;
    auto pOff = NewPicture(width, height, [](int, int) { return Rgb(50, 50, 58); });
    auto pOn = NewPicture(width, height, [=](int x, int y) {
        // Counts from the left edge, or for a vertical gauge from the last row upwards: with a
        // height of 80, row 79 gives 0 and row 0 gives 79.
        const int along = horizontal ? x : length - 1 - y;
        // Multiplying before the integer division keeps the ramp smooth. Red ends at 40 + 99 * 200
        // / 100 = 238 for a length of 100, so it stays within its byte.
        return Rgb(40 + along * 200 / length, 200, 60);
    });
    auto pGauge = std::make_unique<DataModel::GUIWidgets::CMultiBitmapLinearDrawer>();
    pGauge->GetOffCatalog().SetCount(1);
    pGauge->GetOnCatalog().SetCount(1);
    pGauge->GetOffCatalog().SetNormalImage(0, *pOff, nullptr);
    pGauge->GetOnCatalog().SetNormalImage(0, *pOn, nullptr);
    // Comes after both pictures are set, as the gauge takes its size from them; Window later reads
    // that size for the widget.
    pGauge->SizeToImages();
    pGauge->SetOrientation(horizontal);
    pGauge->SetMarginBefore(4);
    pGauge->SetMarginAfter(4);
    pGauge->SetReversed(reversed);
    pGauge->SetValue(value);
    return pGauge;
}

NSWindow* HorizontalGauges(const SnapshotScenes::Options& options)
{
    std::vector<SPlaced> items;
    items.push_back({NewGauge(true, 100, 12, 0.6f, false), C2DPoint(6, 6)});
    // Differs from the gauge above only in the reversed flag, so the two can be compared directly.
    items.push_back({NewGauge(true, 100, 12, 0.6f, true), C2DPoint(6, 24)});
    return Window(options, 112, 42, std::move(items));
}

NSWindow* VerticalGauges(const SnapshotScenes::Options& options)
{
    std::vector<SPlaced> items;
    items.push_back({NewGauge(false, 12, 80, 0.3f, false), C2DPoint(6, 6)});
    // The full value shows the far end of the range, next to a gauge at 0.3.
    items.push_back({NewGauge(false, 12, 80, 1.0f, false), C2DPoint(24, 6)});
    return Window(options, 42, 92, std::move(items));
}

// These objects are built during static initialisation, and their constructors receive the scene's
// name, description and function.
const SnapshotScenes::Registration s_repeat{"image-repeat", "A 40 x 20 picture tiled over 100 x 36", Repeat};
const SnapshotScenes::Registration s_stretch{"image-stretch", "A 40 x 20 picture stretched over 100 x 36", Stretch};
const SnapshotScenes::Registration s_filmStrip{"image-film-strip", "The four frames of a film strip", FilmStrip};
const SnapshotScenes::Registration s_horizontalGauges{"image-gauge-horizontal",
                                                      "Horizontal gauges at 0.6, plain and reversed",
                                                      HorizontalGauges};
const SnapshotScenes::Registration s_verticalGauges{"image-gauge-vertical", "Vertical gauges at 0.3 and 1",
                                                    VerticalGauges};

} // namespace

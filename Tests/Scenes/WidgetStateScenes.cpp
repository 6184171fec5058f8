// Scenes of the image-per-state graphics of pressable widgets: one widget in each of the five
// states, each showing the picture of its state.

#include "SceneWidget.h"

#include "Support/AppKitTestSupport.h"
#include "Support/SnapshotScenes.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/THolder.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/DataModel/GUIWidgets/CPushableImageWidgetGraphics.h"
#include "Vantry/Graphics/CBitmap.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

namespace {

namespace StateScenesWidgets = Vantry::DataModel::GUIWidgets;
using StateScenesValue =
    Vantry::Core::TValue<StateScenesWidgets::PushableWidget::EStateValue, Vantry::Core::CEventProvider,
                         Vantry::Core::DefaultEqualFunctor>;

// The graphics with the state value it follows.
class CStateSceneGraphics : private Vantry::Core::THolder<StateScenesValue>,
                            public StateScenesWidgets::CPushableImageWidgetGraphics
{
public:
    // THolder is the first base, so the held value exists before its address goes to
    // CPushableImageWidgetGraphics and is destroyed after it. The order of the bases must stay.
    CStateSceneGraphics() : CPushableImageWidgetGraphics(&GetHeld()) {}
    void SetState(StateScenesWidgets::PushableWidget::EStateValue state) { GetHeld().SetValue(state); }
};

// A 24 x 24 opaque picture whose pixels the function gives as 0xRRGGBB.
std::unique_ptr<Vantry::Graphics::CDIBBitmap> NewStatePicture(const std::function<std::uint32_t(int, int)>& colour)
{
    // 32 bits per pixel, which the steps of 4 bytes below rely on.
    auto pBitmap = std::make_unique<Vantry::Graphics::CDIBBitmap>(Vantry::Core::C2DSize(24, 24), 32);
    auto* pBytes = static_cast<unsigned char*>(pBitmap->GetPixels());
    // Rows may be padded beyond 24 * 4 = 96 bytes, so the step from row to row is asked of the
    // context.
    const std::size_t stride = CGBitmapContextGetBytesPerRow(pBitmap->GetNativeContext());
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
        {
            // Fills the top byte with full alpha: 0x3060C0 becomes 0xFF3060C0.
            const std::uint32_t word = 0xFF000000u | colour(x, y);
            // With a stride of 96, the pixel at x = 2, y = 1 starts at byte 96 + 8 = 104.
            std::memcpy(pBytes + stride * std::size_t(y) + std::size_t(x) * 4, &word, 4);
        }
    return pBitmap;
}

// A square button face: a border, a face and a mark in its middle, moved by the offset.
std::uint32_t Face(int x, int y, std::uint32_t border, std::uint32_t face, std::uint32_t mark, int offset)
{
    // The border is two pixels wide: 0 and 1 on one side, 22 and 23 on the other.
    if (x < 2 || y < 2 || x > 21 || y > 21)
        return border;
    // The mark is 6 x 6: it covers 9 to 14 on both axes at offset 0, and 10 to 15 at offset 1.
    if (x >= 9 + offset && x < 15 + offset && y >= 9 + offset && y < 15 + offset)
        return mark;
    return face;
}

NSWindow* StateImages(const SnapshotScenes::Options& options)
{
    using namespace StateScenesWidgets::PushableWidget;
    // The state value itself is the index, so the order must follow the enumeration and each value
    // up to kPushed needs an entry.
    const std::function<std::uint32_t(int, int)> pictures[] = {
        [](int x, int y) { return Face(x, y, 0x808080, 0xB0B0B0, 0x909090, 0); },
        [](int x, int y) { return Face(x, y, 0x203060, 0x3060C0, 0xF0F0F0, 0); },
        [](int x, int y) { return Face(x, y, 0xF0C020, 0x3060C0, 0xF0F0F0, 0); },
        [](int x, int y) { return Face(x, y, 0x203060, 0x5088E8, 0xFFFFFF, 0); },
        [](int x, int y) { return Face(x, y, 0x101830, 0x203880, 0xD0D0D0, 1); },
    };
    // Five pictures of 24 with gaps of 6 around them: 5 * 30 + 6 = 156 wide, 6 + 24 + 6 = 36 high.
    const double width = options.width > 0 ? options.width : 5 * 30 + 6;
    const double height = options.height > 0 ? options.height : 36;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
    auto* pContent = static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"));
    for (int state = kDisabled; state <= kPushed; ++state)
    {
        auto pGraphics = std::make_unique<CStateSceneGraphics>();
        // Each widget gets the pictures of all states, so what it shows depends on its state value
        // alone.
        for (int slot = kDisabled; slot <= kPushed; ++slot)
            pGraphics->SetStateImage(slot, *NewStatePicture(pictures[slot]), nullptr);
        // Takes the size from the pictures, so it has to come after they are set.
        pGraphics->SizeToImages();
        pGraphics->SetState(static_cast<EStateValue>(state));
        // Read before the move below, which leaves pGraphics null.
        const Vantry::Core::C2DSize size = pGraphics->GetSize();
        SnapshotScenes::CGraphicsWidget* pWidget = SnapshotScenes::KeptWidget(std::move(pGraphics));
        // State value 4 starts at 6 + 120 = 126 and ends at 150, which leaves 6 of the default
        // width.
        pWidget->SetPosition(Vantry::Core::C2DPoint(6 + state * 30, 6));
        pWidget->SetSize(size);
        if (!pWidget->CreateNativeNSView(pContent))
        {
            // One failed view gives up the whole scene, along with the widgets attached in earlier
            // rounds.
            AppKitTest::Msg(window, "close");
            return nullptr;
        }
    }
    return static_cast<NSWindow*>(window);
}

const SnapshotScenes::Registration s_stateImages{
    "pushable-state-images", "Image-per-state graphics: disabled, normal, focused, mouse over, pushed", StateImages};
const SnapshotScenes::Registration s_stateImages2{"pushable-state-images-scale-2",
                                                  "The image-per-state graphics at backing scale 2", StateImages, 2};

} // namespace

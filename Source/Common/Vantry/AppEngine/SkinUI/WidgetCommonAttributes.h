#pragma once

// Attribute readers shared by the skin's widget elements: the mouse cursor, the compositing
// operator of windowless widgets, an element's image with its mask and mouse mask, and the
// picture that stands for a native widget while it is dragged.

#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Graphics/I2DGraphics.h"

#include <vector>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::GUI {
class CWidget;
class ICursor;
} // namespace Vantry::GUI

namespace Vantry::Graphics {
class ISharedBitmap;
}

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// The cursor named by "cursor": a "system::" name of the cursor table (exact case), or an image
// file resolved against the current document's folder. Null (the default cursor) when the
// attribute is absent or empty, and, with a warning in the handler's log, when the name is
// unknown or the file gives no cursor. The caller owns the result.
GUI::ICursor* ReadCursorAttribute(const CSkinUIElementsHandler& handler,
                                  const Containers::IConstNamedAttributes& attributes);

// The compositing operator (cairo's numbering) named by the text; 2 ("src_over") for any other
// text and for null.
int ParseBlendMode(const char* pText);

// The skin's zoom: the pixel scale of the skin being built.
double GetBuiltSkinZoom(const CSkinUIElementsHandler& handler);

// Loads the image named by the attribute name parts (with the parser's file fallbacks) at the
// handler's scaling times "image_scaling" times the skin's zoom, with its "_mask" file unless
// the image is a ".png" or ".svg" (or "ignore_mask_file" says otherwise), and its mouse mask
// from a "_mouse" or "_mask" file, else from the image's alpha when the image is transparent.
// "ignore_mask_files", "ignore_mask_file", "ignore_mouse_mask_file" and "opaque_mouse_mask"
// switch the masks off. Both out bitmaps are set (null when none) and owned by the caller.
// Answers whether the image is transparent.
bool LoadImageWithMasks(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes,
                        const std::vector<const char*>& nameParts, Graphics::ISharedBitmap*& pImage,
                        Graphics::ISharedBitmap*& pMouseMask);

} // namespace Vantry::AppEngine

// The picture of a native widget (not owned; it must outlive this object): draws and hit-tests
// through the widget's own graphics and takes the widget's size. Its redraw event is never
// raised.
class CRecursiveWidgetGraphics : public virtual Vantry::Graphics::I2DGraphics
{
public:
    explicit CRecursiveWidgetGraphics(Vantry::GUI::CWidget& widget);
    ~CRecursiveWidgetGraphics() override;

    CRecursiveWidgetGraphics(const CRecursiveWidgetGraphics&) = delete;
    CRecursiveWidgetGraphics& operator=(const CRecursiveWidgetGraphics&) = delete;

    void Draw(Vantry::Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Vantry::Core::C2DPoint& point) const override;
    // With child widgets, the widget's graphics get 1 and their answer is returned; without,
    // they get the widget's opacity times alpha and the answer is false.
    bool SetOpacity(double alpha) override;
    Vantry::Core::TArgEventProvider<const Vantry::Core::C2DRectangle&>& GetRedrawEvent() const override
    {
        return m_RedrawEvent;
    }
    bool IsTransparent() const override;
    void SetSize(const Vantry::Core::C2DSize& size) override;
    Vantry::Core::C2DSize GetSize() const override;
    Vantry::Core::IEventProvider& GetSizeEvent() const override;

private:
    Vantry::GUI::CWidget& m_Widget;
    mutable Vantry::Core::TArgEventProvider<const Vantry::Core::C2DRectangle&> m_RedrawEvent;
};

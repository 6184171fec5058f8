#pragma once

#include <AppKit/NSView.h>

#include "Vantry/Graphics/I2DDrawer.h"

namespace Vantry::GUI {

class IWidget;

// Draws a native widget and everything inside its view, foreign views included.
class CWidgetRecursiveDrawer : public virtual Graphics::I2DDrawer
{
public:
    // The widget is not owned.
    explicit CWidgetRecursiveDrawer(IWidget* pWidget) : m_pWidget(pWidget) {}

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint& point) const override;
    // Each drawn widget uses its own opacity: answers false.
    bool SetOpacity(double) override { return false; }

private:
    IWidget* m_pWidget;
};

// Draws the view and its subviews into the surface from (0, 0): widgets with a drawer through
// the framework (opaque ones, or ones without subviews), anything else through a bitmap that
// Cocoa fills, which needs the surface's CoreGraphics context (without one nothing is drawn).
void DrawSubviewsRecursively(NSView* view, Graphics::IDrawSurface& surface);

} // namespace Vantry::GUI

#pragma once

// Shared steps of the native controls: typed access to the control view and the font rule.

#include <AppKit/AppKit.h>

#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/Graphics/CFont.h"

namespace Vantry::GUI::Private {

SEL ControlSelector(const char* name);
// The view when it is a kind of the named Cocoa class, else nil.
id CastControl(NSView* view, const char* className);
// Sets the title of a control, cell or menu item from UTF-8 text.
void SetControlTitle(id object, const char* text);
// Detaches the Cocoa go-between from the control and releases it.
void ReleaseControlTarget(id control, id& target);
// Sets the font on the control; with atCreation, a size that differs from the default font's
// by more than 1.0 gives the control bezel style 2. Answers whether it did.
bool ApplyControlFont(id control, Graphics::CSharedFont* pFont, bool atCreation);

// In front of a control's native mouse target: the press and the release already reach the
// Cocoa control, which clicks on the release; the click operations do not pass it on again.
class CNativeControlMouseTarget : public CMouseTarget
{
public:
    explicit CNativeControlMouseTarget(IMouseTarget* pNext) : CMouseTarget(pNext) {}
    void OnLeftClick(const IMouseEvent&) override {}
    void OnLeftDoubleClick(const IMouseEvent&) override {}
};

} // namespace Vantry::GUI::Private

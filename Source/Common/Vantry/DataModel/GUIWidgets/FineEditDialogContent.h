#pragma once

// What the two fine-edit dialogs share: the plain content widget they give their window, and
// the placement of their text box in it.

#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CWindow.h"

namespace Vantry::DataModel::GUIWidgets::Private {

class CFineEditContent : public GUI::CWidget
{
public:
    CFineEditContent();
    ~CFineEditContent() override;

    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    // Keeps the height.
    void SetWidth(int width);
};

// The window's content widget. A window without one gets the content given, made in its
// content view; null when that cannot be (no content view).
GUI::IWidget* AttachFineEditContent(GUI::CWindow& window, CFineEditContent& content);

// Makes the box in the content, as wide as the content, whose height becomes the box's, and
// makes it the first responder of the window. The window itself is not made key: it becomes
// key when its opener brings it to the top (a window made key while hidden would stop being
// key as soon as it is ordered out).
bool PlaceFineEditBox(GUI::CWindow& window, GUI::IWidget& content, GUI::CWidget& box);

} // namespace Vantry::DataModel::GUIWidgets::Private

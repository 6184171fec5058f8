#include "Vantry/DataModel/GUIWidgets/FineEditDialogContent.h"

#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Layout/CLayoutOptions.h"

namespace Vantry::DataModel::GUIWidgets::Private {

CFineEditContent::CFineEditContent() = default;

CFineEditContent::~CFineEditContent() = default;

void CFineEditContent::SetWidth(int width)
{
    SetSize(Core::C2DSize(width, GetSize().GetHeight()));
}

GUI::IWidget* AttachFineEditContent(GUI::CWindow& window, CFineEditContent& content)
{
    if (GUI::IWidget* pContent = window.GetContentWidget())
        return pContent;
    NSWindow* native = window.GetOwnNativeWindow();
    auto* view = native ? static_cast<NSView*>(GUI::ObjCSend<id>(native, sel_registerName("contentView")))
                        : nullptr;
    if (!view || !content.CreateNativeNSView(view))
        return nullptr;
    window.SetContentWidget(&content, 0);
    return window.GetContentWidget();
}

bool PlaceFineEditBox(GUI::CWindow& window, GUI::IWidget& content, GUI::CWidget& box)
{
    if (!box.CreateIn(&content))
        return false;
    using namespace Layout;
    GUI::CWidgetLayoutCell boxCell(&box, 0, 0, 0, kLayoutVertical);
    GUI::CWidgetLayoutCell root(&content, 0, 0, 0, kLayoutVertical);
    CLayoutOptions fullWidth;
    fullWidth.SetWidth(1.0f);
    root.AddCell(&boxCell, fullWidth, 0);
    root.SetFitHeight(true);
    root.UpdateSize();
    root.Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
    if (NSWindow* native = window.GetOwnNativeWindow())
        GUI::ObjCSend<BOOL, id>(native, sel_registerName("makeFirstResponder:"), box.GetNativeHandle());
    return true;
}

} // namespace Vantry::DataModel::GUIWidgets::Private

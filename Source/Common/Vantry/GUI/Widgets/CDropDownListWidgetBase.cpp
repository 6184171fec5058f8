/*
 * Wraps a native pop-up button and passes the user's picks to a handler supplied by the derived
 * class. The button exists only after CreateNativeView, and items live in its menu alone, so they
 * have to be added after that call. A pick goes from the menu item to m_ItemTarget, through
 * m_SelectionCommand to OnItemSelected, which updates the button before it calls the handler.
 */
#include "Vantry/GUI/Widgets/CDropDownListWidgetBase.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/DisplayText.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/Widgets/NativeControl.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

constexpr NSUInteger kDropDownRoundedBezel = 1;
constexpr NSUInteger kArrowAtBottom = 2;
constexpr int kDropDownDefaultWidth = 80;
constexpr int kDropDownDefaultHeight = 25;

} // namespace

CDropDownListWidgetBase::CDropDownListWidgetBase() : m_SelectionCommand(this, &CDropDownListWidgetBase::OnItemSelected)
{
    // The target is made without a menu because the button does not exist yet; CreateNativeView
    // supplies the menu.
    m_ItemTarget = CreateMenuItemTarget(&m_SelectionCommand, nil);
    SetSize(Core::C2DSize(kDropDownDefaultWidth, kDropDownDefaultHeight));
    SetCanBecomeKeyView(true);
}

CDropDownListWidgetBase::~CDropDownListWidgetBase()
{
    SetMenuOfItemTarget(m_ItemTarget, nil);
    ObjCSend(m_ItemTarget, ControlSelector("release"));
    m_ItemTarget = nil;
}

int CDropDownListWidgetBase::AddItem(const char* text)
{
    id control = CastControl(m_View, "NSPopUpButton");
    id menu = control ? ObjCSend<id>(control, ControlSelector("menu")) : nil;
    // The count before the insertion is also the index an appended item gets. With three items,
    // count is 3, the new total is 4 and 3 is returned; without a control both counts are 0 and
    // the result is -1.
    const int count = GetItemCount();
    if (menu)
    {
        CAutoreleasePoolGuard pool;
        NSString* title = NSStringForDisplay(text);
        NSString* key = NSStringFromUTF8("");
        id item = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSMenuItem")), ControlSelector("alloc"));
        item = ObjCSend<id, id, SEL, id>(item, ControlSelector("initWithTitle:action:keyEquivalent:"),
                                         reinterpret_cast<id>(title), ControlSelector("menuItemSelected:"),
                                         reinterpret_cast<id>(key));
        // A menu item does not retain its target, so m_ItemTarget has to stay alive as long as its
        // items can be picked.
        ObjCSend<void, id>(item, ControlSelector("setTarget:"), m_ItemTarget);
        // Going through the menu keeps duplicate titles; the button's own addItemWithTitle: would
        // first remove an item of the same title.
        ObjCSend<void, id>(menu, ControlSelector("addItem:"), item);
        ObjCSend(item, ControlSelector("release"));
        ObjCSend(title, ControlSelector("release"));
        ObjCSend(key, ControlSelector("release"));
    }
    return GetItemCount() > count ? count : -1;
}

int CDropDownListWidgetBase::GetItemCount() const
{
    id control = CastControl(m_View, "NSPopUpButton");
    return control ? static_cast<int>(ObjCSend<NSInteger>(control, ControlSelector("numberOfItems"))) : 0;
}

void CDropDownListWidgetBase::RemoveAllItems()
{
    if (id control = CastControl(m_View, "NSPopUpButton"))
        ObjCSend(control, ControlSelector("removeAllItems"));
}

void CDropDownListWidgetBase::SelectItem(int index)
{
    // Selecting from code sends no action, so the handler is not called. An index of -1 clears the
    // selection.
    if (id control = CastControl(m_View, "NSPopUpButton"))
        ObjCSend<void, NSInteger>(control, ControlSelector("selectItemAtIndex:"), index);
}

int CDropDownListWidgetBase::GetSelectedItem() const
{
    // A result of -1 means either that nothing is selected or that there is no control.
    id control = CastControl(m_View, "NSPopUpButton");
    return control ? static_cast<int>(ObjCSend<NSInteger>(control, ControlSelector("indexOfSelectedItem"))) : -1;
}

void CDropDownListWidgetBase::SetFont(const Graphics::CSharedFont* pFont)
{
    m_pFont.reset(pFont ? new Graphics::CSharedFont(*pFont) : nullptr);
    ApplyControlFont(CastControl(m_View, "NSPopUpButton"), m_pFont.get(), false);
}

bool CDropDownListWidgetBase::CreateNativeView(IWidget* pParent)
{
    const bool created = CreateNativeViewWithClass(pParent ? pParent->GetNativeHandle() : nullptr,
                                                   reinterpret_cast<Class>(objc_getClass("NSPopUpButton")),
                                                   "CDropDownListWidgetBase");
    id control = CastControl(m_View, "NSPopUpButton");
    if (!control)
        return created;
    CAutoreleasePoolGuard pool;
    ObjCSend<void, BOOL>(control, ControlSelector("setPullsDown:"), NO);
    // With automatic enabling off, AppKit does not disable items by its own validation.
    ObjCSend<void, BOOL>(control, ControlSelector("setAutoenablesItems:"), NO);
    ObjCSend<void, NSUInteger>(control, ControlSelector("setBezelStyle:"), kDropDownRoundedBezel);
    if (ApplyControlFont(control, m_pFont.get(), true))
        ObjCSend<void, NSUInteger>(ObjCSend<id>(control, ControlSelector("cell")), ControlSelector("setArrowPosition:"),
                                   kArrowAtBottom);
    SetMenuOfItemTarget(m_ItemTarget, ObjCSend<id>(control, ControlSelector("menu")));
    return created;
}

// Brings the button in line with the pick first, so a handler that calls GetSelectedItem reads the
// new index. The index is not compared with the previous one, so a repeated pick is reported too.
void CDropDownListWidgetBase::OnItemSelected(int index)
{
    if (id control = CastControl(m_View, "NSPopUpButton"))
    {
        CAutoreleasePoolGuard pool;
        id number = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSNumber")),
                                      ControlSelector("numberWithInteger:"), static_cast<NSInteger>(index));
        // A pop-up button's object value is the index of its selected item: picking the third item
        // stores 2.
        ObjCSend<void, id>(control, ControlSelector("setObjectValue:"), number);
        ObjCSend(control, ControlSelector("synchronizeTitleAndSelectedItem"));
    }
    IDropDownListEventsHandler& handler = GetEventsHandler();
    handler.OnSelectionBegin();
    handler.OnSelectionChanged(index);
    handler.OnSelectionEnd();
}

} // namespace Vantry::GUI

/*
 * Shows child widgets as the pages of a native tab view and tracks which page is selected. A
 * run-time delegate class turns AppKit's selection callback into m_SelectCommand, which stores the
 * index in m_SelectedTab. The delegate is made in the constructor and attached in
 * CreateNativeView, and tabs can be added only after that. Where a view has a selected item, its
 * index wins over the stored one.
 */
#include "Vantry/GUI/Widgets/CTabWidget.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/DisplayText.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/GUI/Widgets/NativeControl.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

constexpr int kTabDefaultSide = 200;
constexpr const char* kCallbackIvarName = "m_callbackMember";
constexpr const char* kDelegateClassName = "CTabWidget_COSXTabWidgetTarget";

void DidSelectTabViewItem(id self, SEL, id tabView, id)
{
    void* pCommand = nullptr;
    object_getInstanceVariable(self, kCallbackIvarName, &pCommand);
    if (!pCommand || !tabView)
        return;
    // The index is worked out from the tab view's current selection, not from the item passed to
    // the callback.
    id selected = ObjCSend<id>(tabView, ControlSelector("selectedTabViewItem"));
    const NSInteger index = ObjCSend<NSInteger, id>(tabView, ControlSelector("indexOfTabViewItem:"), selected);
    static_cast<Core::TIArgCommand<int>*>(pCommand)->Execute(static_cast<int>(index));
}

// Finds or builds the delegate class once and caches it. A failure leaves the cache null, so the
// next call tries again.
Class DelegateClass()
{
    static Class s_class = nullptr;
    if (s_class)
        return s_class;
    char* name = MakeModuleClassName(kDelegateClassName);
    Class cls = FindRuntimeClass(name);
    if (!cls)
    {
        cls = AllocateRuntimeClass(name, "NSObject");
        if (cls)
        {
            // Instance variables can be added only between allocating and registering a class. The
            // alignment is given as a power of two: 3 means 2^3 = 8 bytes, which suits a pointer.
            class_addIvar(cls, kCallbackIvarName, sizeof(void*), 3, "^v");
            class_addMethod(cls, ControlSelector("tabView:didSelectTabViewItem:"),
                            reinterpret_cast<IMP>(DidSelectTabViewItem), "v@:@@");
            if (!RegisterRuntimeClass(cls))
                cls = nullptr;
        }
    }
    delete[] name;
    s_class = cls;
    return cls;
}

} // namespace

CTabWidget::CTabWidget() : m_SelectCommand(this, &CTabWidget::OnTabSelected)
{
    if (Class cls = DelegateClass())
    {
        m_Delegate = ObjCSend<id>(class_createInstance(cls, 0), ControlSelector("init"));
        // The pointer is converted to the interface type before it becomes a void pointer, because
        // the callback casts it back to exactly that type.
        object_setInstanceVariable(m_Delegate, kCallbackIvarName, static_cast<Core::TIArgCommand<int>*>(&m_SelectCommand));
    }
    SetSize(Core::C2DSize(kTabDefaultSide, kTabDefaultSide));
    SetCanBecomeKeyView(true);
}

CTabWidget::~CTabWidget()
{
    // A tab view does not retain its delegate. Detaching it first keeps a view that outlives this
    // widget from messaging a released object.
    if (id control = CastControl(m_View, "NSTabView"))
        ObjCSend<void, id>(control, ControlSelector("setDelegate:"), nil);
    ObjCSend(m_Delegate, ControlSelector("release"));
    m_Delegate = nil;
}

// Without a native tab view or a child, the call does nothing and the tab is not remembered.
void CTabWidget::AddTab(IWidget* pChild, const char* label)
{
    id control = CastControl(m_View, "NSTabView");
    if (!control || !pChild)
        return;
    CAutoreleasePoolGuard pool;
    id item = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSTabViewItem")), ControlSelector("alloc"));
    item = ObjCSend<id, id>(item, ControlSelector("initWithIdentifier:"), nil);
    NSString* text = NSStringForDisplay(label);
    ObjCSend<void, id>(item, ControlSelector("setLabel:"), reinterpret_cast<id>(text));
    ObjCSend(text, ControlSelector("release"));
    if (!pChild->GetNativeHandle())
    {
        // A child that cannot be created here still gets its tab, but with no view set in it.
        if (auto* pCreatable = dynamic_cast<ICreatableWidget*>(pChild))
            pCreatable->CreateIn(static_cast<IWidget*>(this));
    }
    if (NSView* childView = pChild->GetNativeHandle())
    {
        // The superview may hold the last reference to the child's view, so it is retained until
        // the tab item has taken it over.
        ObjCSend(childView, ControlSelector("retain"));
        ObjCSend(childView, ControlSelector("removeFromSuperview"));
        ObjCSend<void, id>(item, ControlSelector("setView:"), reinterpret_cast<id>(childView));
        ObjCSend(childView, ControlSelector("release"));
    }
    ObjCSend<void, id>(control, ControlSelector("addTabViewItem:"), item);
    // Only the first tab is selected on being added; later ones leave the selection alone.
    if (ObjCSend<NSInteger>(control, ControlSelector("numberOfTabViewItems")) == 1)
        ObjCSend<void, id>(control, ControlSelector("selectTabViewItem:"), item);
    ObjCSend(item, ControlSelector("release"));
    pChild->SetPosition(Core::C2DPoint(0, 0));
}

void CTabWidget::RemoveAllTabs()
{
    id control = CastControl(m_View, "NSTabView");
    if (!control)
        return;
    CAutoreleasePoolGuard pool;
    // Removing the selected tab makes AppKit select a neighbour. With the delegate detached, those
    // steps do not overwrite m_SelectedTab, which keeps its value.
    ObjCSend<void, id>(control, ControlSelector("setDelegate:"), nil);
    while (ObjCSend<NSInteger>(control, ControlSelector("numberOfTabViewItems")) > 0)
    {
        id item = ObjCSend<id, NSInteger>(control, ControlSelector("tabViewItemAtIndex:"), 0);
        ObjCSend<void, id>(control, ControlSelector("removeTabViewItem:"), item);
    }
    ObjCSend<void, id>(control, ControlSelector("setDelegate:"), m_Delegate);
}

void CTabWidget::SelectTab(int index)
{
    // The index is stored unchecked. With two tabs, SelectTab(5) stores 5 and leaves the view as
    // it is; the next GetSelectedTab then replaces 5 with the index of the view's selected tab.
    m_SelectedTab = index;
    id control = CastControl(m_View, "NSTabView");
    if (control && index >= 0 && index < ObjCSend<NSInteger>(control, ControlSelector("numberOfTabViewItems")))
        ObjCSend<void, NSInteger>(control, ControlSelector("selectTabViewItemAtIndex:"), index);
}

int CTabWidget::GetSelectedTab()
{
    id control = CastControl(m_View, "NSTabView");
    id selected = control ? ObjCSend<id>(control, ControlSelector("selectedTabViewItem")) : nil;
    if (selected)
        m_SelectedTab = static_cast<int>(ObjCSend<NSInteger, id>(control, ControlSelector("indexOfTabViewItem:"), selected));
    return m_SelectedTab;
}

bool CTabWidget::CreateNativeView(IWidget* pParent)
{
    const bool created = CreateNativeViewWithClass(pParent ? pParent->GetNativeHandle() : nullptr,
                                                   reinterpret_cast<Class>(objc_getClass("NSTabView")), "CTabWidget");
    id control = CastControl(m_View, "NSTabView");
    if (!control)
        return created;
    ObjCSend<void, id>(control, ControlSelector("setDelegate:"), m_Delegate);
    // The range is checked against the items present now, so a view without tabs leaves the stored
    // index waiting.
    if (m_SelectedTab >= 0 && m_SelectedTab < ObjCSend<NSInteger>(control, ControlSelector("numberOfTabViewItems")))
        ObjCSend<void, NSInteger>(control, ControlSelector("selectTabViewItemAtIndex:"), m_SelectedTab);
    return created;
}

} // namespace Vantry::GUI

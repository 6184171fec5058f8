/*
 * Builds and drives a native NSMenu through Objective-C messages, with m_Items running parallel to
 * the native items: each added item appends one entry to both lists, so one index serves for both.
 * A native choice arrives at OnItemSelected, which calls the subclass's ExecuteItem and then
 * notifies the listeners. An action's enable event travels the other way, through its CItemData to
 * SetItemEnabled. A pop-up is shown through a temporary pop-up button cell, and the chosen index
 * comes back through m_ChosenIndex.
 */
#include "Vantry/GUI/CMenuBase.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/DisplayText.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI {

using namespace Private;
using DataModel::Objects::IConstAction;

namespace {

constexpr int kPopupSide = 10;

} // namespace

// Hears only later changes of the action, so AddActionItem sets the first enabled state itself. A
// sub-menu is wired to the menu's shared m_SubMenuCommand, which raises a choice made below again
// at this level.
CMenuBase::CItemData::CItemData(CMenuBase* pMenu, int index, IConstAction* pAction, IMenu* pSubMenu, int owned)
    : m_Action(pAction, owned), m_SubMenu(pSubMenu, owned), m_EnableCommand(this, &CItemData::OnActionEnableChanged),
      m_Index(index), m_pMenu(pMenu)
{
    if (pAction)
        pAction->GetEnableChangedEvent().AddListener(&m_EnableCommand);
    if (pSubMenu)
        pSubMenu->GetItemSelectedEvent().AddListener(&pMenu->m_SubMenuCommand);
    m_bConnected = true;
}

CMenuBase::CItemData::~CItemData()
{
    // Runs before the ownership members are destroyed, so the listeners come off while an owned
    // action or sub-menu still exists.
    Disconnect();
}

// Takes the listeners off once; a second call returns at the flag. A borrowed action or sub-menu
// that dies before this object must be disconnected first, or the destructor would still reach for
// its event.
void CMenuBase::CItemData::Disconnect()
{
    if (!m_bConnected)
        return;
    if (IConstAction* pAction = m_Action.Get())
        pAction->GetEnableChangedEvent().RemoveAllListeners(&m_EnableCommand);
    if (IMenu* pSubMenu = m_SubMenu.Get())
        pSubMenu->GetItemSelectedEvent().RemoveAllListeners(&m_pMenu->m_SubMenuCommand);
    m_bConnected = false;
}

void CMenuBase::CItemData::OnActionEnableChanged()
{
    if (IConstAction* pAction = m_Action.Get())
        m_pMenu->SetItemEnabled(m_Index, pAction->IsEnabled());
}

CMenuBase::CMenuBase(const char* title)
    : m_ItemCommand(this, &CMenuBase::OnItemSelected), m_SubMenuCommand(this, &CMenuBase::OnSubMenuItemSelected)
{
    CAutoreleasePoolGuard pool;
    m_ItemTarget = CreateMenuItemTarget(&m_ItemCommand, nil);
    id menu = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSMenu")), Sel("alloc"));
    m_Menu = static_cast<NSMenu*>(ObjCSend<id>(menu, Sel("init")));
    // With automatic enabling on, AppKit would work out the enabled states itself and override
    // what SetItemEnabled sets.
    ObjCSend<void, BOOL>(m_Menu, Sel("setAutoenablesItems:"), NO);
    SetMenuOfItemTarget(m_ItemTarget, m_Menu);
    NSString* text = NSStringForDisplay(title);
    ObjCSend<void, id>(m_Menu, Sel("setTitle:"), reinterpret_cast<id>(text));
    ObjCSend(text, Sel("release"));
}

CMenuBase::~CMenuBase()
{
    // The items go first because RemoveAllItems still sends messages to m_Menu; the target then
    // loses its menu before the menu is released.
    RemoveAllItems(false);
    SetMenuOfItemTarget(m_ItemTarget, nil);
    ObjCSend(m_Menu, Sel("release"));
    m_Menu = nullptr;
    ObjCSend(m_ItemTarget, Sel("release"));
    m_ItemTarget = nil;
}

// The text belongs to the native string, so a caller that keeps it must copy it.
const char* CMenuBase::GetTitle() const
{
    id title = ObjCSend<id>(m_Menu, Sel("title"));
    const char* text = title ? ObjCSend<const char*>(title, Sel("UTF8String")) : nullptr;
    return text ? text : "";
}

id CMenuBase::AppendNativeItem(const char* title, const char* keyEquivalent, bool withAction)
{
    NSString* text = NSStringForDisplay(title);
    NSString* key = NSStringFromUTF8(keyEquivalent);
    id item = ObjCSend<id, id, SEL, id>(m_Menu, Sel("addItemWithTitle:action:keyEquivalent:"), reinterpret_cast<id>(text),
                                        withAction ? Sel("menuItemSelected:") : nullptr, reinterpret_cast<id>(key));
    if (item && withAction)
        ObjCSend<void, id>(item, Sel("setTarget:"), m_ItemTarget);
    ObjCSend(text, Sel("release"));
    ObjCSend(key, Sel("release"));
    return item;
}

int CMenuBase::AddActionItem(IConstAction* pAction, int owned, const char* keyEquivalent)
{
    CAutoreleasePoolGuard pool;
    const char* name = pAction ? pAction->GetInfo().GetName() : nullptr;
    AppendNativeItem(name, keyEquivalent, true);
    const int index = static_cast<int>(m_Items.size());
    // A null action still takes an entry, which keeps later indexes in step with the native items;
    // the next step leaves that item disabled.
    m_Items.push_back(pAction ? new CItemData(this, index, pAction, nullptr, owned) : nullptr);
    SetItemEnabled(index, pAction && pAction->IsEnabled());
    return GetItemCount() - 1;
}

int CMenuBase::AddTextItem(const char* title, const char* keyEquivalent)
{
    CAutoreleasePoolGuard pool;
    AppendNativeItem(title, keyEquivalent, true);
    // The null entry means no action: choosing the item executes nothing, but the item-selected
    // event is still raised and a pop-up still reports the index.
    m_Items.push_back(nullptr);
    return GetItemCount() - 1;
}

int CMenuBase::AddSeparator()
{
    CAutoreleasePoolGuard pool;
    id separator = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSMenuItem")), Sel("separatorItem"));
    ObjCSend<void, id>(m_Menu, Sel("addItem:"), separator);
    m_Items.push_back(nullptr);
    return GetItemCount() - 1;
}

int CMenuBase::AddSubMenu(IMenu* pSubMenu, int owned)
{
    CAutoreleasePoolGuard pool;
    id item = AppendNativeItem(pSubMenu ? pSubMenu->GetTitle() : nullptr, nullptr, false);
    if (pSubMenu)
        ObjCSend<void, id, id>(m_Menu, Sel("setSubmenu:forItem:"), reinterpret_cast<id>(pSubMenu->GetNativeMenu()),
                               item);
    const int index = static_cast<int>(m_Items.size());
    m_Items.push_back(pSubMenu ? new CItemData(this, index, nullptr, pSubMenu, owned) : nullptr);
    return GetItemCount() - 1;
}

void CMenuBase::RemoveAllItems(bool recursive)
{
    std::vector<CItemData*> items;
    // Emptying m_Items before the deletions keeps GetItemAction from finding an entry that is
    // already deleted.
    items.swap(m_Items);
    for (CItemData* pItem : items)
    {
        if (!pItem)
            continue;
        if (recursive)
        {
            // The sub-menu is cleared before its item data goes, since an owned one is destroyed
            // with that data.
            if (IMenu* pSubMenu = pItem->GetSubMenu())
                pSubMenu->RemoveAllItems(true);
        }
        delete pItem;
    }
    CAutoreleasePoolGuard pool;
    while (ObjCSend<NSInteger>(m_Menu, Sel("numberOfItems")) != 0)
        ObjCSend<void, NSInteger>(m_Menu, Sel("removeItemAtIndex:"), 0);
}

// Keeps the items and their data but stops following the actions and sub-menus; enabled states
// stay as they were last set.
void CMenuBase::DisconnectItems(bool recursive)
{
    for (CItemData* pItem : m_Items)
    {
        if (!pItem)
            continue;
        if (recursive)
        {
            if (IMenu* pSubMenu = pItem->GetSubMenu())
                pSubMenu->DisconnectItems(true);
        }
        pItem->Disconnect();
    }
}

int CMenuBase::GetItemCount() const
{
    return static_cast<int>(ObjCSend<NSInteger>(m_Menu, Sel("numberOfItems")));
}

id CMenuBase::ItemAt(int index) const
{
    // NSMenu raises an exception for an index out of range, so such an index gives nil here and
    // the setters below ignore it.
    if (index < 0 || index >= GetItemCount())
        return nil;
    return ObjCSend<id, NSInteger>(m_Menu, Sel("itemAtIndex:"), index);
}

void CMenuBase::SetItemChecked(int index, bool checked)
{
    if (id item = ItemAt(index))
        ObjCSend<void, NSInteger>(item, Sel("setState:"), checked ? 1 : 0);
}

void CMenuBase::SetItemEnabled(int index, bool enabled)
{
    if (id item = ItemAt(index))
        ObjCSend<void, BOOL>(item, Sel("setEnabled:"), enabled ? YES : NO);
}

IConstAction* CMenuBase::GetItemAction(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Items.size()) || !m_Items[static_cast<size_t>(index)])
        return nullptr;
    return m_Items[static_cast<size_t>(index)]->GetAction();
}

void CMenuBase::OnItemSelected(int index)
{
    // The action runs before the event, so listeners here and in the menus above see its effects.
    ExecuteItem(index);
    m_ItemSelectedEvent.Notify();
}

void CMenu::ExecuteItem(int index)
{
    if (IConstAction* pAction = GetItemAction(index))
        pAction->Execute();
}

void CPopupMenu::ExecuteItem(int index)
{
    if (IConstAction* pAction = GetItemAction(index))
        pAction->Execute();
    m_ChosenIndex = index;
}

int CPopupMenu::Popup(IWidget& widget, const Core::C2DPoint& screenPoint)
{
    return PopupInView(widget.GetNativeHandle(), screenPoint);
}

int CPopupMenu::PopupInView(NSView* view, const Core::C2DPoint& screenPoint)
{
    // Stays -1 when the menu is dismissed, and also when the choice falls in a sub-menu, whose own
    // ExecuteItem runs instead.
    m_ChosenIndex = -1;
    CAutoreleasePoolGuard pool;
    Core::C2DPoint point = screenPoint;
    ScreenToNativeViewPoint(view, point);
    const NSRect frame = FrameworkRectToView(view, Core::C2DRectangle(point, Core::C2DSize(kPopupSide, kPopupSide)));
    NSString* empty = NSStringFromUTF8("");
    id cell = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSPopUpButtonCell")), Sel("alloc"));
    cell = ObjCSend<id, id, BOOL>(cell, Sel("initTextCell:pullsDown:"), reinterpret_cast<id>(empty), NO);
    ObjCSend(empty, Sel("release"));
    // Keeps the cell from putting a check mark on the selected item, so only SetItemChecked
    // governs the marks.
    ObjCSend<void, BOOL>(cell, Sel("setAltersStateOfSelectedItem:"), NO);
    ObjCSend<void, BOOL>(cell, Sel("setAutoenablesItems:"), NO);
    ObjCSend<void, id>(cell, Sel("setMenu:"), reinterpret_cast<id>(GetNativeMenu()));
    // A pop-up cell lays its selected item over the frame, so selecting index 0 opens the menu
    // with its first item at the point.
    ObjCSend<void, NSInteger>(cell, Sel("selectItemAtIndex:"), 0);
    ObjCSend<void, NSRect, id>(cell, Sel("performClickWithFrame:inView:"), frame, reinterpret_cast<id>(view));
    ObjCSend(cell, Sel("release"));
    return m_ChosenIndex;
}

} // namespace Vantry::GUI

#pragma once

// Menus over one NSMenu: per item, the data that owns or borrows its action or sub-menu and
// keeps the item's enabled state in step with the action. A choice runs the item's action,
// then raises the item-selected event, which climbs through the menus above.

#include <vector>

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/GUI/IMenu.h"
#include "Vantry/GUI/IWidget.h"

namespace Vantry::GUI {

class CMenuBase : public virtual IMenu
{
public:
    class CItemData
    {
    public:
        CItemData(CMenuBase* pMenu, int index, DataModel::Objects::IConstAction* pAction, IMenu* pSubMenu, int owned);
        ~CItemData();
        CItemData(const CItemData&) = delete;
        CItemData& operator=(const CItemData&) = delete;

        DataModel::Objects::IConstAction* GetAction() { return m_Action.Get(); }
        IMenu* GetSubMenu() { return m_SubMenu.Get(); }
        void Disconnect();

    private:
        void OnActionEnableChanged();

        Core::TOwnership<DataModel::Objects::IConstAction> m_Action;
        Core::TOwnership<IMenu> m_SubMenu;
        Core::TCommand<CItemData> m_EnableCommand;
        int m_Index;
        CMenuBase* m_pMenu;
        bool m_bConnected = false;
    };

    explicit CMenuBase(const char* title);
    ~CMenuBase() override;
    CMenuBase(const CMenuBase&) = delete;
    CMenuBase& operator=(const CMenuBase&) = delete;

    // IMenu
    const char* GetTitle() const override;
    int AddActionItem(DataModel::Objects::IConstAction* pAction, int owned, const char* keyEquivalent) override;
    int AddTextItem(const char* title, const char* keyEquivalent) override;
    int AddSeparator() override;
    int AddSubMenu(IMenu* pSubMenu, int owned) override;
    void RemoveAllItems(bool recursive) override;
    void DisconnectItems(bool recursive) override;
    int GetItemCount() const override;
    void SetItemChecked(int index, bool checked) override;
    void SetItemEnabled(int index, bool enabled) override;
    Core::IEventProvider& GetItemSelectedEvent() override { return m_ItemSelectedEvent; }
    NSMenu* GetNativeMenu() const override { return m_Menu; }

    // Runs what the item at the index stands for.
    virtual void ExecuteItem(int index) = 0;

protected:
    // The action of the item at the index, or null.
    DataModel::Objects::IConstAction* GetItemAction(int index);

private:
    friend class CItemData;

    void OnItemSelected(int index);
    void OnSubMenuItemSelected() { m_ItemSelectedEvent.Notify(); }
    // A native item with the item target, appended; answers it (owned by the menu) or nil.
    id AppendNativeItem(const char* title, const char* keyEquivalent, bool withAction);
    id ItemAt(int index) const;

    Core::CEventProvider m_ItemSelectedEvent;
    NSMenu* m_Menu = nullptr;
    Core::TArgCommand<CMenuBase, int> m_ItemCommand;
    id m_ItemTarget = nil;
    std::vector<CItemData*> m_Items;
    Core::TCommand<CMenuBase> m_SubMenuCommand;
};

// A titled menu, used as a sub-menu or by native pop-up controls.
class CMenu : public CMenuBase
{
public:
    explicit CMenu(const char* title) : CMenuBase(title) {}
    void ExecuteItem(int index) override;
};

// A context menu shown over a native view that reports the chosen item.
class CPopupMenu : public CMenuBase
{
public:
    CPopupMenu() : CMenuBase("") {}
    void ExecuteItem(int index) override;
    // Shows the menu at the screen point over the widget's view; the chosen index or -1.
    virtual int Popup(IWidget& widget, const Core::C2DPoint& screenPoint);
    virtual int PopupInView(NSView* view, const Core::C2DPoint& screenPoint);

private:
    int m_ChosenIndex = -1;
};

} // namespace Vantry::GUI

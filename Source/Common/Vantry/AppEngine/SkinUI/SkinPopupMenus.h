#pragma once

// Context menus of a skin: the pop-up menu shown over the element that holds it, the command
// that adds one declared item to its menu once the skin's model is complete, and the binding
// that keeps an item's check mark in step with a param.

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/IWidget.h"

#include <memory>
#include <string>

namespace Vantry::AppEngine {

class CSkinModelFactory;
class ISkinUI;

// A context menu; choosing an item is one gesture of the skin (its capture is a capture source
// of the skin data from construction to destruction). At most one anchor is set.
class CPopupMenuWidget : public virtual GUI::IChildCreate, public virtual Core::IDisconnect
{
public:
    // The skin data must outlive the menu; null registers no capture.
    explicit CPopupMenuWidget(ISkinUI* pSkinData);
    ~CPopupMenuWidget() override;

    CPopupMenuWidget(const CPopupMenuWidget&) = delete;
    CPopupMenuWidget& operator=(const CPopupMenuWidget&) = delete;

    virtual bool AttachToLightWidget(GUI::ILightWidget* pWidget);
    virtual bool AttachToWidget(GUI::IWidget* pWidget);
    virtual bool AttachToWindow(GUI::IWindow* pWindow);

    // IChildCreate: the anchors.
    bool CreateIn(GUI::ILightWidget* pParent) override { return AttachToLightWidget(pParent); }
    bool CreateIn(GUI::IWidget* pParent) override { return AttachToWidget(pParent); }
    bool CreateIn(GUI::IWindow* pParent) override { return AttachToWindow(pParent); }

    // Unhooks every item (through the sub-menus) from its action.
    void Disconnect() override;

    // Shows the menu at the mouse over the anchor's native widget, inside one gesture; without
    // a native widget nothing is shown.
    void Popup();

    GUI::CPopupMenu& GetMenu() { return m_Menu; }
    Core::CCapture& GetCapture() { return m_Capture; }
    // The native widget the menu would be shown over, or null.
    GUI::IWidget* FindNativeAnchor() const;

private:
    GUI::CPopupMenu m_Menu;
    Core::CCapture m_Capture;
    ISkinUI* m_pSkinData;
    GUI::ILightWidget* m_pLightAnchor = nullptr;
    GUI::IWidget* m_pWidgetAnchor = nullptr;
    GUI::IWindow* m_pWindowAnchor = nullptr;
};

// Keeps the check mark of one item in step with a param's value (set unless 0 or NaN).
class CMenuItemCheckBinding : public virtual Core::IDisconnect
{
public:
    CMenuItemCheckBinding(const DataModel::Objects::IConstCaptureParam* pParam, GUI::IMenu* pMenu, int index);
    ~CMenuItemCheckBinding() override;

    CMenuItemCheckBinding(const CMenuItemCheckBinding&) = delete;
    CMenuItemCheckBinding& operator=(const CMenuItemCheckBinding&) = delete;

    // Hooks the listener to the param's value-changed event and sets the mark now.
    void Connect();
    void OnValueChanged();
    void Disconnect() override;

private:
    const DataModel::Objects::IConstCaptureParam* m_pParam;
    GUI::IMenu* m_pMenu;
    int m_Index;
    Core::TCommand<CMenuItemCheckBinding> m_Listener;
    bool m_bListening = false;
};

// One MENU_ITEM or MENU_SEPARATOR: run once after the model is built, in document order (so a
// parent item runs before its children). False when a named action or param is missing.
class CMenuItemConnect : public Core::TIReturnCommand<bool>
{
public:
    // The menu is the popup's (null for a nested item); the parent item and factory are not
    // owned and must outlive the command.
    CMenuItemConnect(const char* pName, const char* pActionId, const char* pCheckedParamId, bool separator,
                     GUI::IMenu* pMenu, CMenuItemConnect* pParent, CSkinModelFactory* pFactory);
    ~CMenuItemConnect() override;

    CMenuItemConnect(const CMenuItemConnect&) = delete;
    CMenuItemConnect& operator=(const CMenuItemConnect&) = delete;

    // Set by the builder when an item is declared inside this one.
    void SetHasSubMenu() { m_bHasSubMenu = true; }
    bool HasSubMenu() const { return m_bHasSubMenu; }
    // Null until the first run of an item with a sub-menu.
    GUI::CMenu* GetSubMenu() const { return m_pSubMenu; }
    // Gives an item with a sub-menu the menu its first run adds (owned until then; kept by the
    // skin's model when the item has no menu to go into).
    void SetSubMenu(GUI::CMenu* pMenu);

    bool Execute() override;

private:
    std::string m_Name;
    std::string m_ActionId;
    std::string m_CheckedParamId;
    bool m_bSeparator;
    GUI::IMenu* m_pMenu;
    CMenuItemConnect* m_pParent;
    CSkinModelFactory* m_pFactory;
    // Owned by the menu it was first added to.
    GUI::CMenu* m_pSubMenu = nullptr;
    std::unique_ptr<GUI::CMenu> m_pPendingSubMenu;
    bool m_bHasSubMenu = false;
};

} // namespace Vantry::AppEngine

/*
 * Shows popup menus at the mouse position over an anchor and fills them from menu item
 * descriptions. Each item description, when executed, adds one entry to its parent's sub-menu or
 * to the menu it was given, looking up actions and parameters by id. A checked-parameter id also
 * creates a binding that keeps the entry's check mark in step with the parameter's value. Parents
 * must be executed before their children, because a sub-menu may be created only when its parent
 * runs.
 */
#include "Vantry/AppEngine/SkinUI/SkinPopupMenus.h"

#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/IWindow.h"

namespace Vantry::AppEngine {

CPopupMenuWidget::CPopupMenuWidget(ISkinUI* pSkinData) : m_pSkinData(pSkinData)
{
    if (m_pSkinData)
        m_pSkinData->AddCaptureSource(&m_Capture);
}

// The skin data holds a pointer to the member m_Capture, so it must be withdrawn before that
// member is destroyed.
CPopupMenuWidget::~CPopupMenuWidget()
{
    if (m_pSkinData)
        m_pSkinData->RemoveCaptureSource(&m_Capture);
}

// Each of the three attach methods sets one anchor and clears the other two, so the latest call
// decides where the menu opens.
bool CPopupMenuWidget::AttachToLightWidget(GUI::ILightWidget* pWidget)
{
    m_pLightAnchor = pWidget;
    m_pWidgetAnchor = nullptr;
    m_pWindowAnchor = nullptr;
    return true;
}

bool CPopupMenuWidget::AttachToWidget(GUI::IWidget* pWidget)
{
    m_pLightAnchor = nullptr;
    m_pWidgetAnchor = pWidget;
    m_pWindowAnchor = nullptr;
    return true;
}

bool CPopupMenuWidget::AttachToWindow(GUI::IWindow* pWindow)
{
    m_pLightAnchor = nullptr;
    m_pWidgetAnchor = nullptr;
    m_pWindowAnchor = pWindow;
    return true;
}

void CPopupMenuWidget::Disconnect()
{
    m_Menu.DisconnectItems(true);
}

// Resolves the anchor to a widget: directly, through the light widget's host, or through the
// window's content. Null when nothing is attached.
GUI::IWidget* CPopupMenuWidget::FindNativeAnchor() const
{
    if (m_pWidgetAnchor)
        return m_pWidgetAnchor;
    if (m_pLightAnchor)
        return m_pLightAnchor->GetHostWidget();
    if (m_pWindowAnchor)
        return m_pWindowAnchor->GetContentWidget();
    return nullptr;
}

void CPopupMenuWidget::Popup()
{
    m_Capture.BeginCapture();
    GUI::IWidget* pWidget = FindNativeAnchor();
    // Without a widget that has a native handle no menu is shown, but the capture is still ended
    // below, keeping begin and end paired.
    if (pWidget && pWidget->GetNativeHandle())
        m_Menu.Popup(*pWidget, GUI::GetMouseScreenPosition());
    m_Capture.EndCapture();
}

// Only stores its arguments; the mark follows the parameter once Connect has been called.
CMenuItemCheckBinding::CMenuItemCheckBinding(const DataModel::Objects::IConstCaptureParam* pParam, GUI::IMenu* pMenu,
                                             int index)
    : m_pParam(pParam), m_pMenu(pMenu), m_Index(index), m_Listener(this, &CMenuItemCheckBinding::OnValueChanged)
{
}

CMenuItemCheckBinding::~CMenuItemCheckBinding()
{
    Disconnect();
}

// Safe to repeat: m_bListening keeps the listener from being added twice.
void CMenuItemCheckBinding::Connect()
{
    if (m_pParam && !m_bListening)
    {
        m_pParam->GetValueChangedEvent().AddListener(&m_Listener);
        m_bListening = true;
    }
    // Sets the mark from the current value at once, instead of waiting for the first change.
    OnValueChanged();
}

void CMenuItemCheckBinding::OnValueChanged()
{
    if (!m_pParam || !m_pMenu)
        return;
    // A value of 0.5 checks the item; 0 and NaN uncheck it.
    const double value = m_pParam->GetValue();
    // A NaN compares unequal to 0 but clears the mark.
    m_pMenu->SetItemChecked(m_Index, value == value && value != 0.0);
}

// Can run more than once, as the destructor calls it too. With both pointers cleared, a later
// OnValueChanged returns early and the binding cannot be connected again.
void CMenuItemCheckBinding::Disconnect()
{
    if (m_pParam && m_bListening)
        m_pParam->GetValueChangedEvent().RemoveAllListeners(&m_Listener);
    m_bListening = false;
    m_pParam = nullptr;
    m_pMenu = nullptr;
}

// Null texts become empty strings, which Execute treats as "not given".
CMenuItemConnect::CMenuItemConnect(const char* pName, const char* pActionId, const char* pCheckedParamId,
                                   bool separator, GUI::IMenu* pMenu, CMenuItemConnect* pParent,
                                   CSkinModelFactory* pFactory)
    : m_Name(pName ? pName : ""), m_ActionId(pActionId ? pActionId : ""),
      m_CheckedParamId(pCheckedParamId ? pCheckedParamId : ""), m_bSeparator(separator), m_pMenu(pMenu),
      m_pParent(pParent), m_pFactory(pFactory)
{
}

CMenuItemConnect::~CMenuItemConnect() = default;

void CMenuItemConnect::SetSubMenu(GUI::CMenu* pMenu)
{
    // Owns the menu until Execute passes it on; m_pSubMenu keeps the bare address afterwards, so
    // children can still be added to it.
    m_pPendingSubMenu.reset(pMenu);
    m_pSubMenu = pMenu;
}

// Adds this entry to its target menu. False means an action or checked parameter was not found or
// no item index was obtained; the entry may have been added all the same.
bool CMenuItemConnect::Execute()
{
    GUI::IMenu* pTarget = m_pParent ? m_pParent->GetSubMenu() : m_pMenu;
    if (!pTarget)
    {
        // Whatever fills the given sub-menu keeps it until the model closes.
        if (m_pPendingSubMenu && m_pFactory)
            m_pFactory->GetSkinModel().TakeOwnership(
                new Core::TDestroyAdapter<GUI::CMenu>(m_pPendingSubMenu.release()));
        return true;
    }
    // A given sub-menu is released to the target and an absent one is created, both added with 1.
    // One already known but no longer pending, as on a second run, is added with 0.
    if (m_bHasSubMenu)
    {
        if (m_pPendingSubMenu)
        {
            pTarget->AddSubMenu(m_pPendingSubMenu.release(), 1);
        }
        else if (!m_pSubMenu)
        {
            m_pSubMenu = new GUI::CMenu(m_Name.c_str());
            pTarget->AddSubMenu(m_pSubMenu, 1);
        }
        else
        {
            pTarget->AddSubMenu(m_pSubMenu, 0);
        }
        return true;
    }
    bool result = true;
    int index = -1;
    // An action id takes precedence over the separator flag, and the name is used only when
    // neither is set.
    if (!m_ActionId.empty())
    {
        DataModel::Objects::IConstAction* pAction =
            m_pFactory ? FindActionById(m_pFactory->GetObjects(), m_ActionId.c_str(), true) : nullptr;
        if (pAction)
        {
            index = pTarget->AddActionItem(pAction, 0, nullptr);
        }
        else
        {
            // The placeholder keeps a visible entry, and a valid index for the check mark, while
            // the result reports the failed lookup.
            index = pTarget->AddTextItem("Action Not Found", nullptr);
            result = false;
        }
    }
    else if (m_bSeparator)
    {
        index = pTarget->AddSeparator();
    }
    else
    {
        index = pTarget->AddTextItem(m_Name.c_str(), nullptr);
    }
    if (!m_CheckedParamId.empty())
    {
        const DataModel::Objects::IConstCaptureParam* pParam =
            m_pFactory ? FindConstParamById(m_pFactory->GetObjects(), m_CheckedParamId.c_str(), true) : nullptr;
        // The entry stays in the menu even though false is returned; it just gets no check
        // binding.
        if (index == -1 || !pParam)
            return false;
        auto* pBinding = new CMenuItemCheckBinding(pParam, pTarget, index);
        pBinding->Connect();
        // The factory cannot be null here, since pParam was found through it.
        m_pFactory->GetSkinModel().AddDisconnectable(pBinding, 1);
    }
    return result;
}

} // namespace Vantry::AppEngine

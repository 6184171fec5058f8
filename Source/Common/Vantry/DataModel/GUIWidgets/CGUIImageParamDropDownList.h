#pragma once

// Menu buttons: an action button whose own action pops up the menu of the param's positions;
// the wheel and the keys step through them. The invisible one is a transparent, hit-testable
// area over the skin's own picture, its menu centred on that area.

#include "Vantry/Core/THolder.h"
#include "Vantry/DataModel/GUIWidgets/CDropDownListButtonAction.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"
#include "Vantry/DataModel/GUIWidgets/CSkinParamDropDownUserControl.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageParamDropDownList : public Core::THolder<CDropDownListButtonAction>, public CGUIImageActionButton
{
public:
    CGUIImageParamDropDownList();
    ~CGUIImageParamDropDownList() override;

    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_DropDownControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_DropDownControl; }

    CDropDownListButtonAction& GetMenuAction() { return GetHeld(); }
    Controls::CParamControl& GetControl() { return GetHeld().GetControl(); }
    CSkinParamDropDownUserControl& GetDropDownControl() { return m_DropDownControl; }

private:
    CSkinParamDropDownUserControl m_DropDownControl;
};

class CGUIInvisibleParamDropDownList : public Core::THolder<CDropDownListButtonAction>,
                                       public CGUIInvisibleActionButton
{
public:
    CGUIInvisibleParamDropDownList();
    ~CGUIInvisibleParamDropDownList() override;

    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_DropDownControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_DropDownControl; }

    CDropDownListButtonAction& GetMenuAction() { return GetHeld(); }
    Controls::CParamControl& GetControl() { return GetHeld().GetControl(); }
    CSkinParamDropDownUserControl& GetDropDownControl() { return m_DropDownControl; }

private:
    CSkinParamDropDownUserControl m_DropDownControl;
};

} // namespace Vantry::DataModel::GUIWidgets

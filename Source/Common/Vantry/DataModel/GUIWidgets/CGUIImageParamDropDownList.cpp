/*
 * Turns each action button into a drop-down: the held object serves as the button's action, and
 * its control goes to the drop-down control.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamDropDownList.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIImageParamDropDownList::CGUIImageParamDropDownList()
    : CGUIImageActionButton(&GetHeld())
    , m_DropDownControl(GetHeld().GetControl(), &GetUserControl(), &GetUserControl())
{
    // Left to the body, when the button base and the drop-down control are already constructed.
    GetHeld().SetWidget(this);
}

CGUIImageParamDropDownList::~CGUIImageParamDropDownList() = default;

CGUIInvisibleParamDropDownList::CGUIInvisibleParamDropDownList()
    : CGUIInvisibleActionButton(&GetHeld())
    , m_DropDownControl(GetHeld().GetControl(), &GetUserControl(), &GetUserControl())
{
    GetHeld().SetWidget(this);
}

CGUIInvisibleParamDropDownList::~CGUIInvisibleParamDropDownList() = default;

} // namespace Vantry::DataModel::GUIWidgets

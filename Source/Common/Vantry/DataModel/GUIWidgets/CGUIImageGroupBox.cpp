/*
 * Connects the box's graphics on construction, turns mouse input off, and disconnects on
 * destruction.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageGroupBox.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIImageGroupBox::CGUIImageGroupBox()
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIImageGroupBox::~CGUIImageGroupBox()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

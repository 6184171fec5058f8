/*
 * Connects the drawer on construction and disconnects it before the members, drawer first and then
 * configuration, are destroyed.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIColorScaleViewer.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIColorScaleViewer::CGUIColorScaleViewer(const Objects::IConstParamInfo* pInfo) : m_Config(pInfo), m_Graphics(m_Config)
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIColorScaleViewer::~CGUIColorScaleViewer()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

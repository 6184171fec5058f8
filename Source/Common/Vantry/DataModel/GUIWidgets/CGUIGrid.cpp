/*
 * Joins grid graphics to two axis configurations, which are declared ahead of it because its
 * constructor takes them.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIGrid.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIGrid::CGUIGrid(const Objects::IConstParamInfo* pXInfo, const Objects::IConstParamInfo* pYInfo)
    : m_XConfig(pXInfo), m_YConfig(pYInfo), m_Graphics(m_XConfig, m_YConfig)
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIGrid::~CGUIGrid()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

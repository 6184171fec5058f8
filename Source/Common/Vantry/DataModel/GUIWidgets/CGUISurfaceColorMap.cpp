/*
 * Joins the map drawer to the widget's own viewer, which is declared first because the drawer
 * subscribes to it for its whole life.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMap.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISurfaceColorMap::CGUISurfaceColorMap(const Objects::IConstCaptureSurface* pSurface)
    : m_Viewer(pSurface), m_Drawer(m_Viewer)
{
    SetMouseSensitive(false);
    ConnectGraphics();
}

CGUISurfaceColorMap::~CGUISurfaceColorMap()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

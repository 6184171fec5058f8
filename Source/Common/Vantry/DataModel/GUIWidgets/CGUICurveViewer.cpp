/*
 * Builds the two curve widgets: the graph's drawer is given the viewer itself, the grid's drawer
 * only the viewer's two axis configurations.
 */
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"

namespace Vantry::DataModel::GUIWidgets {

CGUICurveViewer::CGUICurveViewer(const Objects::IConstCaptureCurve* pCurve) : m_Viewer(pCurve), m_Graphics(m_Viewer)
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUICurveViewer::~CGUICurveViewer()
{
    // Done here because the drawer member is destroyed right after this body.
    DisconnectGraphics();
}

CGUICurveGridViewer::CGUICurveGridViewer(const Objects::IConstCaptureCurve* pCurve)
    : m_Viewer(pCurve), m_Graphics(m_Viewer.GetXConfig(), m_Viewer.GetYConfig())
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUICurveGridViewer::~CGUICurveGridViewer()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

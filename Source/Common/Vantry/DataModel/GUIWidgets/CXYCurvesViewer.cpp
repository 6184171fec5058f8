/*
 * Builds the graph from two viewers and a drawer; the viewers are declared first because the
 * drawer registers with them and unregisters when destroyed.
 */
#include "Vantry/DataModel/GUIWidgets/CXYCurvesViewer.h"

namespace Vantry::DataModel::GUIWidgets {

CXYCurvesViewer::CXYCurvesViewer(const Objects::IConstCaptureCurve* pXCurve, const Objects::IConstCaptureCurve* pYCurve)
    : m_XViewer(pXCurve), m_YViewer(pYCurve), m_Graphics(m_XViewer, m_YViewer)
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CXYCurvesViewer::~CXYCurvesViewer()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Binds each ruler widget's label drawer to an axis configuration the widget itself owns. The
 * configuration is declared before the drawer, so it exists when the drawer subscribes to it and
 * still exists when the drawer unsubscribes in its destructor.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIRuler::CGUIRuler(const Objects::IConstParamInfo* pInfo) : m_Config(pInfo), m_Graphics(m_Config)
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIRuler::~CGUIRuler()
{
    // Done in the destructor body, while the graphics member still exists.
    DisconnectGraphics();
}

CGUIXCurveRuler::CGUIXCurveRuler(const Objects::IConstCaptureCurve* pCurve)
    : m_Viewer(pCurve), m_Graphics(m_Viewer.GetXConfig())
{
    m_Graphics.SetOrientation(0);
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIXCurveRuler::~CGUIXCurveRuler()
{
    DisconnectGraphics();
}

CGUIYCurveRuler::CGUIYCurveRuler(const Objects::IConstCaptureCurve* pCurve)
    : m_Viewer(pCurve), m_Graphics(m_Viewer.GetYConfig())
{
    m_Graphics.SetOrientation(1);
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIYCurveRuler::~CGUIYCurveRuler()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

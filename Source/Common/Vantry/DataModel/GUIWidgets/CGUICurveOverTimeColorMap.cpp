/*
 * Ties the drawer's tick to the refresh timer: the constructor registers a command calling OnTick,
 * and the destructor withdraws it before the drawer it points to is destroyed.
 */
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMap.h"

#include "Vantry/Core/TCommand.h"

namespace Vantry::DataModel::GUIWidgets {

CGUICurveOverTimeColorMap::CGUICurveOverTimeColorMap(System::ITimerProvider* pRefreshTimer,
                                                     const Objects::IConstCaptureCurve* pCurve)
    : m_Viewer(pCurve), m_Drawer(m_Viewer), m_pRefreshTimer(pRefreshTimer)
{
    SetMouseSensitive(false);
    ConnectGraphics();
    SetTickPeriod(kTickPeriodMs);
}

CGUICurveOverTimeColorMap::~CGUICurveOverTimeColorMap()
{
    DisconnectGraphics();
    if (m_pRefreshTimer != nullptr && m_pTickCommand != nullptr)
        m_pRefreshTimer->RemoveTimer(m_pTickCommand, true);
    else
        delete m_pTickCommand;
}

void CGUICurveOverTimeColorMap::SetTickPeriod(int periodMs)
{
    // The period starts at 0, so the constructor's call with 50 gets past this test and registers
    // the first command.
    if (periodMs == m_TickPeriodMs)
        return;
    m_TickPeriodMs = periodMs;
    // Without a provider the command was never registered and is deleted here directly.
    if (m_pRefreshTimer != nullptr && m_pTickCommand != nullptr)
        m_pRefreshTimer->RemoveTimer(m_pTickCommand, true);
    else
        delete m_pTickCommand;
    m_pTickCommand = new Core::TCommand<CGUICurveOverTimeColorMapDrawer>(&m_Drawer,
                                                                        &CGUICurveOverTimeColorMapDrawer::OnTick);
    if (m_pRefreshTimer != nullptr)
        m_pRefreshTimer->AddTimer(periodMs, m_pTickCommand);
}

} // namespace Vantry::DataModel::GUIWidgets

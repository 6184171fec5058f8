#pragma once

// The curve-over-time colour map: a windowless widget owning the curve viewer (the x
// configuration along the history's sample axis, the value configuration as colours) and the
// drawer, whose tick it registers every 50 ms with the skin model's refresh timer for as long as
// it lives. It does not take the mouse.

#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMapDrawer.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUICurveOverTimeColorMap : public GUI::CLightWidget
{
public:
    static constexpr int kTickPeriodMs = 50;

    // The timer provider (or null: no ticks) and the curve (or null) are borrowed; a later curve
    // goes through the viewer's Connect.
    explicit CGUICurveOverTimeColorMap(System::ITimerProvider* pRefreshTimer,
                                       const Objects::IConstCaptureCurve* pCurve = nullptr);
    ~CGUICurveOverTimeColorMap() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Drawer; }

    Controls::CCurveViewer& GetViewer() { return m_Viewer; }
    CGUICurveOverTimeColorMapDrawer& GetDrawer() { return m_Drawer; }
    int GetTickPeriod() const { return m_TickPeriodMs; }

private:
    // Registers a new tick command at the period when it differs.
    void SetTickPeriod(int periodMs);

    Controls::CCurveViewer m_Viewer;
    CGUICurveOverTimeColorMapDrawer m_Drawer;
    System::ITimerProvider* m_pRefreshTimer;
    Core::ICommand* m_pTickCommand = nullptr; // owned
    int m_TickPeriodMs = 0;
};

} // namespace Vantry::DataModel::GUIWidgets

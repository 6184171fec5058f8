#pragma once

// The curve graph and the curve grid: windowless widgets over one curve object, each owning
// the curve viewer that follows it and the drawer that draws from the viewer. Neither takes the
// mouse unless told to.

#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CCurveGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CGridGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUICurveViewer : public GUI::CLightWidget
{
public:
    // The curve (or null) is borrowed; a later one goes through the viewer's Connect.
    explicit CGUICurveViewer(const Objects::IConstCaptureCurve* pCurve = nullptr);
    ~CGUICurveViewer() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CCurveViewer& GetViewer() { return m_Viewer; }
    CCurveGraphics& GetCurveGraphics() { return m_Graphics; }

private:
    Controls::CCurveViewer m_Viewer;
    CCurveGraphics m_Graphics;
};

class CGUICurveGridViewer : public GUI::CLightWidget
{
public:
    explicit CGUICurveGridViewer(const Objects::IConstCaptureCurve* pCurve = nullptr);
    ~CGUICurveGridViewer() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CCurveViewer& GetViewer() { return m_Viewer; }
    CGridGraphics& GetGridGraphics() { return m_Graphics; }

private:
    Controls::CCurveViewer m_Viewer;
    CGridGraphics m_Graphics;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// The XY curves graph: a windowless widget over two curve objects, the first giving the
// horizontal and the second the vertical position of each point, with the drawer over both
// viewers. It does not take the mouse unless told to.

#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CXYCurvesGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CXYCurvesViewer : public GUI::CLightWidget
{
public:
    // The curves (or null) are borrowed; later ones go through the viewers' Connect.
    CXYCurvesViewer(const Objects::IConstCaptureCurve* pXCurve = nullptr,
                    const Objects::IConstCaptureCurve* pYCurve = nullptr);
    ~CXYCurvesViewer() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CCurveViewer& GetXViewer() { return m_XViewer; }
    Controls::CCurveViewer& GetYViewer() { return m_YViewer; }
    CXYCurvesGraphics& GetXYCurvesGraphics() { return m_Graphics; }

private:
    Controls::CCurveViewer m_XViewer;
    Controls::CCurveViewer m_YViewer;
    CXYCurvesGraphics m_Graphics;
};

} // namespace Vantry::DataModel::GUIWidgets

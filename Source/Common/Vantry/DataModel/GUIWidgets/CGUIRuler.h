#pragma once

// Rulers: the RULER widget over a param description (its own axis configuration), and the curve
// scales over the x axis (horizontal) or the y axis (vertical) of a curve, which move and zoom
// with a curve graph of the same curve. None takes the mouse unless told to.

#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRulerGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIRuler : public GUI::CLightWidget
{
public:
    // The description (or null) is borrowed.
    explicit CGUIRuler(const Objects::IConstParamInfo* pInfo = nullptr);
    ~CGUIRuler() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CParamViewerConfig& GetConfig() { return m_Config; }
    CGUIRulerGraphics& GetRulerGraphics() { return m_Graphics; }

private:
    Controls::CParamViewerConfig m_Config;
    CGUIRulerGraphics m_Graphics;
};

class CGUIXCurveRuler : public GUI::CLightWidget
{
public:
    explicit CGUIXCurveRuler(const Objects::IConstCaptureCurve* pCurve = nullptr);
    ~CGUIXCurveRuler() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CCurveViewer& GetViewer() { return m_Viewer; }
    CGUIRulerGraphics& GetRulerGraphics() { return m_Graphics; }

private:
    Controls::CCurveViewer m_Viewer;
    CGUIRulerGraphics m_Graphics;
};

class CGUIYCurveRuler : public GUI::CLightWidget
{
public:
    explicit CGUIYCurveRuler(const Objects::IConstCaptureCurve* pCurve = nullptr);
    ~CGUIYCurveRuler() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CCurveViewer& GetViewer() { return m_Viewer; }
    CGUIRulerGraphics& GetRulerGraphics() { return m_Graphics; }

private:
    Controls::CCurveViewer m_Viewer;
    CGUIRulerGraphics m_Graphics;
};

} // namespace Vantry::DataModel::GUIWidgets

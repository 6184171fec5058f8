#pragma once

// A transparent pad over a graph: a drag outlines a rectangle, and the release writes the zooms
// and offsets of both axes so that the rectangle fills the view. A right click or a click with
// the reset modifier resets them; the pointer position goes to an x and a y param.

#include "Vantry/Core/TConstArgCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CScratchPadMouseControl.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/C2DRectangleGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIXYZoomSelectorGraphics : public Graphics::C2DGraphicsBase
{
public:
    CGUIXYZoomSelectorGraphics();
    ~CGUIXYZoomSelectorGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override { return m_Rectangle.SetOpacity(alpha); }
    bool IsTransparent() const override { return true; }

    // Redraws the old and the new rectangle when the position or the size changed.
    void SetSelection(const Core::C2DRectangle& selection);
    Core::C2DRectangle GetSelection() const { return Core::C2DRectangle(m_Position, m_Rectangle.GetSize()); }
    Graphics::C2DRectangleGraphics& GetRectangle() { return m_Rectangle; }

private:
    void ForwardRedraw(const Core::C2DRectangle& rectangle) const;

    Graphics::C2DRectangleGraphics m_Rectangle;
    Core::TConstArgCommand<CGUIXYZoomSelectorGraphics, const Core::C2DRectangle&> m_RedrawCommand;
    Core::C2DPoint m_Position;
};

class CGUIXYZoomSelector;

class CGUIXYZoomSelectorMouseControl : public CMouseCoordinatesMouseControl
{
public:
    // The controls are the widget's, taken in the order x zoom, y zoom, x offset, y offset.
    CGUIXYZoomSelectorMouseControl(GUI::IMouseTarget* pChained, CGUIXYZoomSelector& widget);
    ~CGUIXYZoomSelectorMouseControl() override;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    // Always consumed.
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;

    // 3: Control, anything else: Alt (Option).
    void SetResetModifierKey(int kind) { m_ResetModifier = kind == 3 ? kind : 0; }
    bool IsDragging() const { return m_bDragging; }

private:
    void BeginCaptures();
    void EndCaptures();
    void ApplySelection(const Core::C2DPoint& release);

    CGUIXYZoomSelector& m_Widget;
    Core::C2DPoint m_DragStart;
    bool m_bDragging = false;
    int m_ResetModifier = 0;
};

class CGUIXYZoomSelector : public GUI::CLightWidget
{
public:
    // Each param may be null (its control stays unconnected).
    CGUIXYZoomSelector(Objects::ICaptureParam* pX = nullptr, Objects::ICaptureParam* pY = nullptr,
                       Objects::ICaptureParam* pXZoom = nullptr, Objects::ICaptureParam* pYZoom = nullptr,
                       Objects::ICaptureParam* pXOffset = nullptr, Objects::ICaptureParam* pYOffset = nullptr);
    ~CGUIXYZoomSelector() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    Controls::CParamControl& GetXControl() { return m_XControl; }
    Controls::CParamControl& GetYControl() { return m_YControl; }
    Controls::CParamControl& GetXZoomControl() { return m_XZoomControl; }
    Controls::CParamControl& GetYZoomControl() { return m_YZoomControl; }
    Controls::CParamControl& GetXOffsetControl() { return m_XOffsetControl; }
    Controls::CParamControl& GetYOffsetControl() { return m_YOffsetControl; }
    CGUIXYZoomSelectorGraphics& GetSelectorGraphics() { return m_Graphics; }
    CGUIXYZoomSelectorMouseControl& GetMouseControl() { return m_MouseControl; }

private:
    Controls::CParamControl m_XControl;
    Controls::CParamControl m_YControl;
    Controls::CParamControl m_XZoomControl;
    Controls::CParamControl m_YZoomControl;
    Controls::CParamControl m_XOffsetControl;
    Controls::CParamControl m_YOffsetControl;
    CGUIXYZoomSelectorGraphics m_Graphics;
    CGUIXYZoomSelectorMouseControl m_MouseControl;
};

} // namespace Vantry::DataModel::GUIWidgets

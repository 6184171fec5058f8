#pragma once

// Draws the parametric figure of two curves: for t running over [0, 1] in positions-count steps,
// the x curve's value gives the horizontal position and the y curve's value the vertical one
// (growing upwards), each through its curve viewer's value configuration. The points are drawn as
// squares of the line width (dots) or joined by separate segments (curve). Points with a
// coordinate that is not finite are left out, with the segments touching them.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/ICurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/EPenStyle.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::DataModel::GUIWidgets {

class CXYCurvesGraphics : public Graphics::C2DGraphicsBase
{
public:
    enum EGraphStyle : int
    {
        kDots = 0,
        kCurve = 1,
    };

    // Points drawn at most, whatever the positions count.
    static constexpr int kMaxPositions = 1048576;

    // The viewers are borrowed and outlive the drawer.
    CXYCurvesGraphics(Controls::ICurveViewer& xViewer, Controls::ICurveViewer& yViewer);
    ~CXYCurvesGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return true; }

    void SetColor(const Graphics::RGBColor& color);
    Graphics::RGBColor GetColor() const { return m_Color; }
    void SetPenStyle(EPenStyle style);
    EPenStyle GetPenStyle() const { return m_PenStyle; }
    // Any style but kCurve draws dots.
    void SetGraphStyle(EGraphStyle style);
    EGraphStyle GetGraphStyle() const { return m_GraphStyle; }
    void SetAntiAlias(bool antiAlias);
    bool IsAntiAlias() const { return m_bAntiAlias; }
    // The drawing surface's value used when anti-aliasing (6 best, 4 fast).
    void SetAntiAliasMode(int mode);
    int GetAntiAliasMode() const { return m_AntiAliasMode; }
    // Values of t; below 2 nothing is drawn, above kMaxPositions kMaxPositions are.
    void SetPositionsCount(int count);
    int GetPositionsCount() const { return m_PositionsCount; }
    double GetOpacity() const { return m_dOpacity; }
    // Pixels, also the side of a dot; a width that is not finite is refused.
    void SetLineWidth(double width);
    double GetLineWidth() const { return m_dLineWidth; }

    // (zoom - 1) x width of the x curve's values and (zoom - 1) x height of the y curve's.
    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() const { return m_ExtraPixelsChangedEvent; }

private:
    void OnExtraPixelsChanged();
    void OnChanged();

    Controls::ICurveViewer& m_XViewer;
    Controls::ICurveViewer& m_YViewer;
    Graphics::RGBColor m_Color;
    EPenStyle m_PenStyle = kPenSolid;
    EGraphStyle m_GraphStyle = kDots;
    mutable Core::CEventProvider m_ExtraPixelsChangedEvent;
    bool m_bAntiAlias = false;
    int m_AntiAliasMode = 6;
    int m_PositionsCount = 1024;
    double m_dOpacity = 1.0;
    double m_dLineWidth = 1.0;
    Core::TCommand<CXYCurvesGraphics> m_ExtraPixelsForwarder{this, &CXYCurvesGraphics::OnExtraPixelsChanged};
    Core::TCommand<CXYCurvesGraphics> m_RedrawCommand{this, &CXYCurvesGraphics::OnChanged};
};

} // namespace Vantry::DataModel::GUIWidgets

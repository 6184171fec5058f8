#pragma once

// Draws one curve of a curve viewer across its rectangle: a line, bars from the y axis default
// or the area between the two, horizontally (x to the right, values upwards) or vertically (x
// downwards, values to the right). The curve is sampled only across the clip, one step beyond it
// on each side; each sample draws the curve's largest value over the x interval it stands for
// (from the midpoints with its neighbours), so that a peak narrower than a sample's step is
// drawn at its height; a formula curve, which reads no table, is drawn at the samples' points.
// +inf is drawn at position 2, -inf and not-a-number at -1. Lines have round joins.
//
// Over an image target the samples go to a CCurveSpanRenderer, which composes them column by
// column; elsewhere they become a cairo path stroked or filled as usual.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/ICurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/EPenStyle.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CCurveSpanRenderer.h"
#include "Vantry/Graphics/RGBColor.h"

#include <vector>

namespace Vantry::DataModel::GUIWidgets {

class CCurveGraphics : public Graphics::C2DGraphicsBase
{
public:
    enum EGraphStyle : int
    {
        kCurve = 0,
        kBarGraph = 1,
        kFilled = 2,
    };
    // Which road the last Draw took.
    enum class ERoad
    {
        kNothing,
        kPath,
        kSpans,
    };

    explicit CCurveGraphics(Controls::ICurveViewer& viewer);
    ~CCurveGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return true; }

    void SetColor(const Graphics::RGBColor& color);
    Graphics::RGBColor GetColor() const { return m_Color; }
    void SetPenStyle(EPenStyle style);
    EPenStyle GetPenStyle() const { return m_PenStyle; }
    void SetGraphStyle(EGraphStyle style);
    EGraphStyle GetGraphStyle() const { return m_GraphStyle; }
    // Samples per pixel along x.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_SampleRate; }
    double GetOpacity() const { return m_dOpacity; }
    void SetAntiAlias(bool antiAlias);
    bool IsAntiAlias() const { return m_bAntiAlias; }
    // The drawing surface's value used when anti-aliasing (6 best, 4 fast).
    void SetAntiAliasMode(int mode);
    int GetAntiAliasMode() const { return m_AntiAliasMode; }
    // Pixels; a width that is not finite is refused.
    void SetLineWidth(double width);
    double GetLineWidth() const { return m_dLineWidth; }

    // (zoom - 1) x width and (zoom - 1) x height of the two axes.
    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() const { return m_ExtraPixelsChangedEvent; }

    // For tests and comparisons: false draws every curve as a path.
    void SetSpansAllowed(bool allowed) { m_bSpansAllowed = allowed; }
    ERoad GetLastRoad() const { return m_LastRoad; }

private:
    void OnExtraPixelsChanged();
    void OnChanged();

    Controls::ICurveViewer& m_Viewer;
    Graphics::RGBColor m_Color;
    EPenStyle m_PenStyle = kPenSolid;
    EGraphStyle m_GraphStyle = kCurve;
    mutable Core::CEventProvider m_ExtraPixelsChangedEvent;
    float m_SampleRate = 1.0f;
    double m_dOpacity = 1.0;
    bool m_bAntiAlias = false;
    int m_AntiAliasMode = 6;
    double m_dLineWidth = 1.0;
    Core::TCommand<CCurveGraphics> m_ExtraPixelsForwarder{this, &CCurveGraphics::OnExtraPixelsChanged};
    Core::TCommand<CCurveGraphics> m_RedrawCommand{this, &CCurveGraphics::OnChanged};
    bool m_bSpansAllowed = true;
    mutable ERoad m_LastRoad = ERoad::kNothing;
    mutable Graphics::CCurveSpanRenderer m_Renderer;
    // Scratch of Draw, kept so that redraws do not allocate.
    mutable std::vector<double> m_SampleX;
    mutable std::vector<double> m_SampleValues;
    mutable std::vector<double> m_XValues;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// Grid lines laid out from two axis configurations: main lines at whole position steps from each
// axis' default position (its origin), an origin line there, and subdivision lines between the
// main lines; x lines run top to bottom, y lines left to right, counted from the bottom. Every
// line is one pixel line of its kind's colour, pen style and width.
//
// Only the steps whose lines fall inside the area are visited; an origin that is not finite draws
// no walked line (nor its origin line). Where the steps are closer than a pixel and the
// subdivisions fall on the main lines, each pixel's lines are drawn once.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/DataModel/GUIWidgets/EPenStyle.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::DataModel::GUIWidgets {

class CGridGraphics : public Graphics::C2DGraphicsBase
{
public:
    // The configurations are borrowed and outlive the drawer.
    CGridGraphics(Controls::IParamViewerConfig& xConfig, Controls::IParamViewerConfig& yConfig);
    ~CGridGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return true; }

    void SetXLinesEnabled(bool enabled);
    bool IsXLinesEnabled() const { return m_bXLines; }
    void SetYLinesEnabled(bool enabled);
    bool IsYLinesEnabled() const { return m_bYLines; }
    void SetColor(const Graphics::RGBColor& color);
    void SetPenStyle(EPenStyle style);
    // Widths that are not finite are refused.
    void SetLineWidth(double width);
    void SetOriginColor(const Graphics::RGBColor& color);
    void SetOriginPenStyle(EPenStyle style);
    void SetOriginLineWidth(double width);
    void SetSubdivColor(const Graphics::RGBColor& color);
    void SetSubdivPenStyle(EPenStyle style);
    void SetSubdivLineWidth(double width);
    Graphics::RGBColor GetColor() const { return m_Main.color; }
    double GetLineWidth() const { return m_Main.width; }
    Graphics::RGBColor GetOriginColor() const { return m_Origin.color; }
    double GetOriginLineWidth() const { return m_Origin.width; }
    Graphics::RGBColor GetSubdivColor() const { return m_Subdiv.color; }
    double GetSubdivLineWidth() const { return m_Subdiv.width; }
    // Subdivision lines between two main lines.
    void SetXSubdivCount(int count);
    int GetXSubdivCount() const { return m_XSubdivCount; }
    void SetYSubdivCount(int count);
    int GetYSubdivCount() const { return m_YSubdivCount; }

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() const { return m_ExtraPixelsChangedEvent; }

private:
    struct SLineKind
    {
        Graphics::RGBColor color;
        EPenStyle pen = kPenSolid;
        double width = 1.0;
    };
    enum class EAxis
    {
        kX,
        kY,
    };

    void SetKindWidth(double& member, double width);
    void OnExtraPixelsChanged();
    void OnChanged();
    // Lines of one axis at pixel q along it (x, or y counted from the bottom).
    void Line(Graphics::IDrawSurface& surface, EAxis axis, long long q, const SLineKind& kind) const;
    void DrawAxis(Graphics::IDrawSurface& surface, EAxis axis) const;

    Controls::IParamViewerConfig& m_XConfig;
    Controls::IParamViewerConfig& m_YConfig;
    bool m_bXLines = true;
    bool m_bYLines = true;
    SLineKind m_Main;
    SLineKind m_Origin;
    SLineKind m_Subdiv;
    mutable Core::CEventProvider m_ExtraPixelsChangedEvent;
    int m_XSubdivCount = 0;
    int m_YSubdivCount = 0;
    Core::TCommand<CGridGraphics> m_ExtraPixelsForwarder{this, &CGridGraphics::OnExtraPixelsChanged};
    Core::TCommand<CGridGraphics> m_RedrawCommand{this, &CGridGraphics::OnChanged};
    double m_dOpacity = 1.0;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// The legend of a colour map: a strip of colours from the low to the high colour along the axis
// of a param viewer configuration, so that its steps, response curve, reversal and zoom bend the
// gradient as they bend the map's axis. The gradient is computed into a one-pixel strip (one
// pixel per step, or per widget pixel without steps) and stretched over the widget.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/HsvColor.h"

#include <memory>

namespace Vantry::DataModel::GUIWidgets {

class CColorScaleGraphics : public Graphics::C2DGraphicsBase
{
public:
    enum EOrientation : int
    {
        kHorizontal = 0, // low positions at the left
        kVertical = 1,   // low positions at the bottom
    };

    // The configuration is borrowed and outlives the drawer.
    explicit CColorScaleGraphics(Controls::IParamViewerConfig& config);
    ~CColorScaleGraphics() override;

    // Nothing without a followed description.
    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return false; }

    // Both redraw even when the colour is the same.
    void SetLowColor(const Graphics::RGBColor& color);
    void SetHighColor(const Graphics::RGBColor& color);
    // Any value but kVertical draws horizontally.
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_Orientation; }
    double GetOpacity() const { return m_dOpacity; }

    // The strip of the last draw (grown as needed, never shrunk).
    const Graphics::CDIBBitmap& GetStrip() const { return *m_pStrip; }

private:
    void OnConfigChanged();

    Core::TCommand<CColorScaleGraphics> m_RedrawCommand{this, &CColorScaleGraphics::OnConfigChanged};
    int m_Orientation = kHorizontal;
    Controls::IParamViewerConfig& m_Config;
    Graphics::HsvRange m_Colors;
    std::unique_ptr<Graphics::CDIBBitmap> m_pStrip;
    double m_dOpacity = 1.0;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// Plots a surface z(x, y) as a colour image: each point of a sample grid is coloured between the
// low and the high colour by the surface's normalised z there, and the grid is stretched over the
// drawer. An axis with steps gets one grid point per step, one without gets the drawer's length
// times the sample rate; each at most four per pixel and ColorMapPixels::kMaxSamples.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/ISurfaceViewer.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/HsvColor.h"

#include <memory>

namespace Vantry::DataModel::GUIWidgets {

class CGUISurfaceColorMapDrawer : public Graphics::C2DGraphicsBase
{
public:
    enum EOrientation : int
    {
        kXRight = 0, // x to the right, y upwards
        kXUp = 1,    // x upwards, y to the right
    };

    // The viewer is borrowed and outlives the drawer.
    explicit CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& viewer);
    ~CGUISurfaceColorMapDrawer() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return false; }

    // The colour, sample-rate and anti-alias setters fire the change event, and raise no redraw:
    // the next repaint shows them.
    void SetLowColor(const Graphics::RGBColor& color);
    Graphics::RGBColor GetLowColor() const { return m_LowColor; }
    void SetHighColor(const Graphics::RGBColor& color);
    Graphics::RGBColor GetHighColor() const { return m_HighColor; }
    // Grid points per pixel on an axis without steps; one that is not finite and positive gives
    // no grid.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_SampleRate; }
    // Kept; the drawing does not read it.
    void SetAntiAlias(bool antiAlias);
    bool IsAntiAlias() const { return m_bAntiAlias; }
    Core::IEventProvider& GetChangeEvent() const { return m_ChangeEvent; }
    // Any value but kXUp draws as kXRight.
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_Orientation; }
    double GetOpacity() const { return m_dOpacity; }

    // (zoom - 1) x width of the x axis and (zoom - 1) x height of the y axis.
    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() const { return m_ExtraPixelsChangedEvent; }

    // The columns and rows of the last draw's grid, and its bitmap (grown, never shrunk).
    Core::C2DSize GetLastGrid() const { return m_LastGrid; }
    const Graphics::CDIBBitmap& GetBitmap() const { return *m_pBitmap; }

private:
    void OnExtraPixelsChanged();
    void OnViewerChanged();

    Controls::ISurfaceViewer& m_Viewer;
    Graphics::RGBColor m_LowColor{0, 0, 0};
    Graphics::RGBColor m_HighColor{255, 255, 255};
    mutable Core::CEventProvider m_ChangeEvent;
    mutable Core::CEventProvider m_ExtraPixelsChangedEvent;
    float m_SampleRate = 1.0f;
    bool m_bAntiAlias = false;
    std::unique_ptr<Graphics::CDIBBitmap> m_pBitmap;
    Core::TCommand<CGUISurfaceColorMapDrawer> m_ExtraPixelsForwarder{this,
                                                                      &CGUISurfaceColorMapDrawer::OnExtraPixelsChanged};
    Core::TCommand<CGUISurfaceColorMapDrawer> m_RedrawCommand{this, &CGUISurfaceColorMapDrawer::OnViewerChanged};
    Graphics::HsvRange m_Colors;
    int m_Orientation = kXRight;
    double m_dOpacity = 1.0;
    mutable Core::C2DSize m_LastGrid;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// The recent history of one curve as a scrolling colour image (a sonogram): every time step is
// one column (one row when vertical) whose colours are the curve's normalised values along its x
// axis, between the low and the high colour. The history lives in a ring bitmap of time steps x
// samples; each tick writes only the steps that became due since the last one: the newest from
// the curve, those skipped between interpolated from the previous and the new snapshot of the
// curve. Drawing copies the ring twice, stretched, so that the newest step sits at the right
// (bottom) edge.
//
// The grid: the drawer's size times the sample rate, the sample axis one pixel per step of the
// x configuration when it has steps; each axis at most four per pixel and
// ColorMapPixels::kMaxSamples. A tick after a long stall writes at most one ring of columns.

#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/ICurveViewer.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/HsvColor.h"
#include "Vantry/System/CPreciseCPUWatch.h"

#include <array>
#include <memory>
#include <vector>

namespace Vantry::DataModel::GUIWidgets {

class CGUICurveOverTimeColorMapDrawer : public Graphics::C2DGraphicsBase
{
public:
    enum EOrientation : int
    {
        kHorizontal = 0, // time along x, the curve's x axis upwards
        kVertical = 1,   // time along y, the curve's x axis to the right
    };

    // The viewer is borrowed and outlives the drawer.
    explicit CGUICurveOverTimeColorMapDrawer(Controls::ICurveViewer& viewer);
    ~CGUICurveOverTimeColorMapDrawer() override;

    // Brings the grid to the current size first; other orientations draw nothing.
    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return false; }

    // The colour, sample-rate and anti-alias setters fire the change event. Columns already
    // written keep their colours.
    void SetLowColor(const Graphics::RGBColor& color);
    Graphics::RGBColor GetLowColor() const { return m_LowColor; }
    void SetHighColor(const Graphics::RGBColor& color);
    Graphics::RGBColor GetHighColor() const { return m_HighColor; }
    // History pixels per drawer pixel; one that is not finite and positive gives no grid.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_SampleRate; }
    // Kept; the drawing does not read it.
    void SetAntiAlias(bool antiAlias);
    bool IsAntiAlias() const { return m_bAntiAlias; }
    Core::IEventProvider& GetChangeEvent() const { return m_ChangeEvent; }
    double GetOpacity() const { return m_dOpacity; }

    // Both restart the history on a change and redraw.
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_Orientation; }
    // The time the whole history spans; below 1 ms the ticks skip.
    void SetDurationMs(int durationMs);
    int GetDurationMs() const { return m_DurationMs; }
    // Pausing freezes the image; resuming restarts the history. No redraw.
    void SetPaused(bool paused);
    bool IsPaused() const { return !m_bRunning; }

    // (zoom - 1) x width of the x configuration and (zoom - 1) x height of the value one.
    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() const { return m_ExtraPixelsChangedEvent; }

    // The periodic tick: writes the due time steps and redraws.
    void OnTick();
    // Blank history from now: the clock restarted, the ring and the snapshots cleared.
    void Restart();

    // The state, for inspection.
    int GetPosition() const { return m_Position; }
    Core::C2DSize GetGridSize() const { return m_GridSize; }
    double GetConsumedMs() const { return m_ConsumedMs; }
    const Graphics::CDIBBitmap& GetRing() const { return *m_pRing; }
    int GetSnapshotIndex() const { return m_CurrentSnapshot; }
    // One pair per sample: its value in snapshot 0 and in snapshot 1.
    const std::vector<std::array<double, 2>>& GetHistory() const { return m_History; }
    // The time steps the last tick wrote.
    int GetLastWrittenCount() const { return m_LastWrittenCount; }

private:
    void OnExtraPixelsChanged();
    void OnCurveChanged() {}
    // Brings the ring, the position and the history to the wanted grid.
    void UpdateGrid(bool vertical);
    void Advance(bool vertical);
    // Writes the colours of the values (one per sample) at the time step.
    template <class ValueAt>
    void WriteStep(bool vertical, int timeIndex, int samples, ValueAt valueAt);
    void DrawHorizontal(Graphics::IDrawSurface& surface) const;
    void DrawVertical(Graphics::IDrawSurface& surface) const;

    Controls::ICurveViewer& m_Viewer;
    Graphics::RGBColor m_LowColor{0, 0, 0};
    Graphics::RGBColor m_HighColor{255, 255, 255};
    mutable Core::CEventProvider m_ChangeEvent;
    mutable Core::CEventProvider m_ExtraPixelsChangedEvent;
    float m_SampleRate = 1.0f;
    bool m_bAntiAlias = false;
    double m_dOpacity = 1.0;
    Core::TCommand<CGUICurveOverTimeColorMapDrawer> m_ExtraPixelsForwarder{
        this, &CGUICurveOverTimeColorMapDrawer::OnExtraPixelsChanged};
    // The image follows the ticks, not the curve's changes.
    Core::TCommand<CGUICurveOverTimeColorMapDrawer> m_CurveChangedCommand{
        this, &CGUICurveOverTimeColorMapDrawer::OnCurveChanged};
    Graphics::HsvRange m_Colors;
    int m_Orientation = kHorizontal;
    int m_DurationMs = 5000;
    bool m_bRunning = true;
    System::CPreciseCPUWatch m_Watch;
    double m_ConsumedMs = 0;
    int m_Position = -1;
    Core::C2DSize m_GridSize;
    std::unique_ptr<Graphics::CDIBBitmap> m_pRing;
    int m_CurrentSnapshot = 0;
    std::vector<std::array<double, 2>> m_History;
    int m_LastWrittenCount = 0;
};

} // namespace Vantry::DataModel::GUIWidgets

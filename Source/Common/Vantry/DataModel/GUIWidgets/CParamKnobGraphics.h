#pragma once

// Film-strip drawings of a param's position: one strip of frames per widget state, the frame
// chosen by the viewer's position and the strip by the followed state value. The knob shows
// five strips (one per pushable state), the meter two (inactive, active).

#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TConstArgCommand.h"
#include "Vantry/Core/TIConstValue.h"
#include "Vantry/DataModel/Controls/CBaseParamViewer.h"
#include "Vantry/DataModel/GUIWidgets/CInactiveWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CMultiImageDrawer.h"

#include <cstdint>

namespace Vantry::DataModel::GUIWidgets {

// The common part: the drawer, the frames count and the refresh on position and state changes.
class CParamFilmStripGraphics : public Graphics::C2DGraphicsBase
{
public:
    CParamFilmStripGraphics(const CParamFilmStripGraphics&) = delete;
    CParamFilmStripGraphics& operator=(const CParamFilmStripGraphics&) = delete;

    void Draw(Graphics::IDrawSurface& surface) const override { m_Drawer.Draw(surface); }
    // The drawn frame's pixel alpha above the threshold.
    bool HitTest(const Core::C2DPoint& point) const override { return m_Drawer.HitTest(point); }
    bool SetOpacity(double alpha) override { return m_Drawer.SetOpacity(alpha); }
    bool IsTransparent() const override { return m_Drawer.IsTransparent(); }

    // Sets the viewer's steps count to n (its own limits apply) and stores n as the frames
    // count; a count below 1 draws and sizes as one frame.
    void SetImagesCount(int count);
    int GetImagesCount() const { return m_FramesCount; }
    // An index outside the catalog is ignored.
    void SetStateImage(int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask);
    void SetStateAlphaImage(int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask,
                            std::uint8_t alphaThreshold);
    // 1: frames stacked top to bottom; 0: side by side.
    void SetImageOrientation(int orientation) { m_Drawer.SetVertical(orientation != 0); }
    // The drawer takes the largest strip's size divided along the strip by the frames count,
    // the graphics the drawer's size.
    void SizeToImages();

    const Graphics::CMultiFilmStripDrawer& GetDrawer() const { return m_Drawer; }

protected:
    // The viewer and the state value (not owned) must outlive the graphics.
    CParamFilmStripGraphics(Controls::CBaseParamViewer& viewer, Core::IEventProvider& stateChanged, int statesCount);
    ~CParamFilmStripGraphics() override;

    // Selects the frame of the current position and the strip of the current state.
    void Refresh();
    virtual int GetStripIndex() const = 0;
    Graphics::CMultiFilmStripDrawer& Drawer() { return m_Drawer; }

private:
    void ForwardRedraw(const Core::C2DRectangle& rectangle) const { GetRedrawEvent().Notify(rectangle); }

    Controls::CBaseParamViewer& m_Viewer;
    Core::IEventProvider& m_StateChanged;
    Graphics::CMultiFilmStripDrawer m_Drawer;
    int m_StatesCount;
    int m_FramesCount = 2;
    Core::TCommand<CParamFilmStripGraphics> m_RefreshCommand;
    Core::TConstArgCommand<CParamFilmStripGraphics, const Core::C2DRectangle&> m_RedrawCommand;
};

// The knob's drawing: five strips indexed by the pushable state.
class CParamKnobGraphics : public CParamFilmStripGraphics
{
public:
    CParamKnobGraphics(Controls::CBaseParamViewer& viewer, Core::TIConstValue<PushableWidget::EStateValue>& state);
    ~CParamKnobGraphics() override = default;

    // The drawer, then the graphics.
    void SetSize(const Core::C2DSize& size) override;

protected:
    int GetStripIndex() const override { return m_State.GetValue(); }

private:
    Core::TIConstValue<PushableWidget::EStateValue>& m_State;
};

// The meter's drawing: strip 0 inactive, strip 1 active.
class CGUIImageParamMeterGraphics : public CParamFilmStripGraphics
{
public:
    CGUIImageParamMeterGraphics(Controls::CBaseParamViewer& viewer,
                                Core::TIConstValue<InactiveWidget::EStateValue>& state);
    ~CGUIImageParamMeterGraphics() override = default;

    // The graphics, then the drawer.
    void SetSize(const Core::C2DSize& size) override;

protected:
    int GetStripIndex() const override { return m_State.GetValue(); }

private:
    Core::TIConstValue<InactiveWidget::EStateValue>& m_State;
};

} // namespace Vantry::DataModel::GUIWidgets

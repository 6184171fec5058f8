#pragma once

// A linear gauge of a param's position: a track whose selected part grows from one end and a
// thumb riding on it. The gauge is placed so that the thumb fits at both ends; a value change
// redraws only the old and new thumb and the strip of the track whose selection changed.

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIConstValue.h"
#include "Vantry/DataModel/Controls/CBaseParamViewer.h"
#include "Vantry/DataModel/GUIWidgets/CInactiveWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CMultiBitmapLinearDrawer.h"
#include "Vantry/GUI/IWidgetBase.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CMultiImageDrawer.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <algorithm>

namespace Vantry::DataModel::GUIWidgets {

template <class TShownState, int StatesCount, class TWidgetState>
class TGUISkinParamLinearMeterGraphics : public Graphics::C2DGraphicsBase
{
public:
    // The viewer and the state value (not owned) must outlive the graphics.
    TGUISkinParamLinearMeterGraphics(Controls::CBaseParamViewer& viewer, Core::TIConstValue<TWidgetState>& state)
        : m_Viewer(viewer)
        , m_State(state)
        , m_ValueCommand(this, &TGUISkinParamLinearMeterGraphics::OnValueChanged)
        , m_StateCommand(this, &TGUISkinParamLinearMeterGraphics::OnStateChanged)
    {
        m_Gauge.GetOffCatalog().SetCount(StatesCount);
        m_Gauge.GetOnCatalog().SetCount(StatesCount);
        m_Thumb.GetCatalog().SetCount(StatesCount);
        m_Viewer.GetValueChangedEvent().AddListener(&m_ValueCommand);
        m_Viewer.GetReverseChangedEvent().AddListener(&m_ValueCommand);
        m_State.GetValueChangedEvent().AddListener(&m_StateCommand);
    }
    ~TGUISkinParamLinearMeterGraphics() override
    {
        m_State.GetValueChangedEvent().RemoveAllListeners(&m_StateCommand);
        m_Viewer.GetReverseChangedEvent().RemoveAllListeners(&m_ValueCommand);
        m_Viewer.GetValueChangedEvent().RemoveAllListeners(&m_ValueCommand);
    }
    TGUISkinParamLinearMeterGraphics(const TGUISkinParamLinearMeterGraphics&) = delete;
    TGUISkinParamLinearMeterGraphics& operator=(const TGUISkinParamLinearMeterGraphics&) = delete;

    void Draw(Graphics::IDrawSurface& surface) const override
    {
        const Core::C2DPoint origin = GetGaugeOrigin();
        Graphics::IDrawTransform& transform = surface.GetTransform();
        transform.Translate(origin.GetX(), origin.GetY());
        m_Gauge.Draw(surface);
        transform.Translate(-origin.GetX(), -origin.GetY());
        const Core::C2DPoint thumb = GetThumbPosition();
        transform.Translate(thumb.GetX(), thumb.GetY());
        m_Thumb.Draw(surface);
        transform.Translate(-thumb.GetX(), -thumb.GetY());
    }
    // The gauge, else the thumb.
    bool HitTest(const Core::C2DPoint& point) const override
    {
        const Core::C2DPoint origin = GetGaugeOrigin();
        if (m_Gauge.HitTest(Core::C2DPoint(point.GetX() - origin.GetX(), point.GetY() - origin.GetY())))
            return true;
        const Core::C2DPoint thumb = GetThumbPosition();
        return m_Thumb.HitTest(Core::C2DPoint(point.GetX() - thumb.GetX(), point.GetY() - thumb.GetY()));
    }
    bool SetOpacity(double alpha) override
    {
        m_Gauge.SetOpacity(alpha);
        return m_Thumb.SetOpacity(alpha);
    }
    // The gauge has transparency or leaves part of the natural area uncovered.
    bool IsTransparent() const override
    {
        if (m_Gauge.IsTransparent())
            return true;
        const Core::C2DSize extent = ComputeCursorExtent();
        const Core::C2DSize gauge = m_Gauge.GetSize();
        return gauge.GetWidth() < extent.GetWidth() || gauge.GetHeight() < extent.GetHeight();
    }
    // The gauge keeps its size across the track and takes the length that leaves room for the
    // thumb at both ends (never below 0).
    void SetSize(const Core::C2DSize& size) override
    {
        C2DGraphicsBase::SetSize(size);
        const Core::C2DSize own = GetSize();
        const Core::C2DSize thumb = m_Thumb.GetSize();
        const Core::C2DPoint tc = GetThumbCenter();
        const int mb = m_MarginBefore;
        const int ma = m_MarginAfter;
        Core::C2DSize wanted = m_Gauge.GetSize();
        if (m_bHorizontal)
        {
            const int length = thumb.GetWidth() == 0
                                   ? own.GetWidth()
                                   : own.GetWidth() + std::min(mb - tc.GetX(), 0) +
                                         std::min(tc.GetX() + ma - thumb.GetWidth() + 1, 0);
            wanted.SetWidth(std::max(length, 0));
        }
        else
        {
            const int length = thumb.GetHeight() == 0
                                   ? own.GetHeight()
                                   : own.GetHeight() + std::min(ma - tc.GetY(), 0) +
                                         std::min(tc.GetY() + mb - thumb.GetHeight() + 1, 0);
            wanted.SetHeight(std::max(length, 0));
        }
        m_Gauge.SetSize(wanted);
    }

    // The image index of a widget state.
    virtual int StateToImageIndex(TWidgetState state) const = 0;

    // The room left for the thumb left of and above the gauge.
    Core::C2DPoint GetGaugeOrigin() const
    {
        const Core::C2DPoint gc = GetGaugeCenter();
        const Core::C2DPoint tc = GetThumbCenter();
        if (m_bHorizontal)
            return Core::C2DPoint(std::max(tc.GetX() - m_MarginBefore, 0),
                                  std::max(tc.GetY(), gc.GetY()) - gc.GetY());
        return Core::C2DPoint(std::max(tc.GetX(), gc.GetX()) - gc.GetX(), std::max(tc.GetY() - m_MarginAfter, 0));
    }
    // The thumb image's top-left corner.
    Core::C2DPoint GetThumbPosition() const
    {
        const Core::C2DPoint origin = GetGaugeOrigin();
        const Core::C2DPoint gc = GetGaugeCenter();
        const Core::C2DPoint tc = GetThumbCenter();
        const Core::C2DSize gauge = m_Gauge.GetSize();
        const double value = m_Gauge.GetValue();
        if (m_bHorizontal)
        {
            const int k = static_cast<int>((gauge.GetWidth() - m_MarginBefore - m_MarginAfter - 1) * value + 0.5);
            return Core::C2DPoint(origin.GetX() + m_MarginBefore + k - tc.GetX(),
                                  std::max(tc.GetY(), gc.GetY()) - tc.GetY());
        }
        const int k =
            static_cast<int>((gauge.GetHeight() - m_MarginAfter - m_MarginBefore - 1) * (1.0 - value) + 0.5);
        return Core::C2DPoint(std::max(tc.GetX(), gc.GetX()) - tc.GetX(),
                              origin.GetY() + m_MarginAfter + k - tc.GetY());
    }
    // The size holding the gauge and the thumb at both ends.
    Core::C2DSize ComputeCursorExtent() const
    {
        const Core::C2DPoint gc = GetGaugeCenter();
        const Core::C2DPoint tc = GetThumbCenter();
        const Core::C2DSize gauge = m_Gauge.GetSize();
        const Core::C2DSize thumb = m_Thumb.GetSize();
        const int gw = gauge.GetWidth();
        const int gh = gauge.GetHeight();
        const int tw = thumb.GetWidth();
        const int th = thumb.GetHeight();
        if (m_bHorizontal)
        {
            const int width = tw == 0 ? gw
                                      : gw + std::max(tc.GetX() - m_MarginBefore, 0) +
                                            std::max(tw - tc.GetX() - 1 - m_MarginAfter, 0);
            const int height = std::max(gh - gc.GetY(), th - tc.GetY()) + std::max(gc.GetY(), tc.GetY());
            return Core::C2DSize(width, height);
        }
        const int width = std::max(gw - gc.GetX(), tw - tc.GetX()) + std::max(gc.GetX(), tc.GetX());
        const int height = th == 0 ? gh
                                   : gh + std::max(tc.GetY() - m_MarginAfter, 0) +
                                         std::max(th - tc.GetY() - 1 - m_MarginBefore, 0);
        return Core::C2DSize(width, height);
    }

    // The gauge and thumb images: gauge catalogs (unselected "off", selected "on") and the
    // thumb catalog, one image per state.
    CMultiBitmapLinearDrawer& GetGauge() { return m_Gauge; }
    const CMultiBitmapLinearDrawer& GetGauge() const { return m_Gauge; }
    Graphics::CMultiImageDrawer& GetThumb() { return m_Thumb; }
    const Graphics::CMultiImageDrawer& GetThumb() const { return m_Thumb; }
    // Fired when the gauge's size changes.
    Core::IEventProvider& GetGaugeSizeEvent() const { return m_Gauge.GetSizeEvent(); }

    void SetHorizontal(bool horizontal)
    {
        m_bHorizontal = horizontal;
        m_Gauge.SetOrientation(horizontal);
    }
    bool IsHorizontal() const { return m_bHorizontal; }
    void SetMarginBefore(int margin)
    {
        m_MarginBefore = margin;
        m_Gauge.SetMarginBefore(margin);
    }
    void SetMarginAfter(int margin)
    {
        m_MarginAfter = margin;
        m_Gauge.SetMarginAfter(margin);
    }
    int GetMarginBefore() const { return m_MarginBefore; }
    int GetMarginAfter() const { return m_MarginAfter; }
    // −1 in a coordinate: the middle ((size − 1) / 2).
    void SetGaugeCenter(const Core::C2DPoint& center) { m_GaugeCenter = center; }
    void SetThumbCenter(const Core::C2DPoint& center) { m_ThumbCenter = center; }
    Core::C2DPoint GetGaugeCenter() const { return Resolve(m_GaugeCenter, m_Gauge.GetSize()); }
    Core::C2DPoint GetThumbCenter() const { return Resolve(m_ThumbCenter, m_Thumb.GetSize()); }
    // The gauge takes the largest track image, the thumb the largest thumb image.
    void SizeToImages()
    {
        m_Gauge.SizeToImages();
        m_Thumb.SizeToLargestImage();
    }

    // Selects the state's images and redraws the thumb and the gauge.
    void OnStateChanged()
    {
        const int index = StateToImageIndex(m_State.GetValue());
        m_Gauge.SetImageIndex(index);
        m_Thumb.SetImageIndex(index);
        GetRedrawEvent().Notify(ThumbRectangle());
        GetRedrawEvent().Notify(Core::C2DRectangle(GetGaugeOrigin(), m_Gauge.GetSize()));
    }
    // Redraws the old and new thumb and the strip of the track whose selection changed (the
    // whole gauge when the direction flipped).
    void OnValueChanged()
    {
        GetRedrawEvent().Notify(ThumbRectangle());
        const Core::C2DRectangle before = m_Gauge.GetValueRectangle();
        const bool reversedBefore = m_bReversed;
        m_Gauge.SetValue(static_cast<float>(m_Viewer.GetPosition()));
        m_bReversed = m_Viewer.IsReverse();
        m_Gauge.SetReversed(m_bReversed);
        GetRedrawEvent().Notify(ThumbRectangle());
        const Core::C2DPoint origin = GetGaugeOrigin();
        if (m_bReversed != reversedBefore)
        {
            GetRedrawEvent().Notify(Core::C2DRectangle(origin, m_Gauge.GetSize()));
            return;
        }
        const Core::C2DRectangle after = m_Gauge.GetValueRectangle();
        const bool afterLarger = m_bHorizontal ? before.GetWidth() < after.GetWidth()
                                               : before.GetHeight() < after.GetHeight();
        Core::C2DRectangle strip = afterLarger ? after : before;
        strip.Subtract(afterLarger ? before : after);
        strip.Normalize();
        if (strip.IsEmpty())
            return;
        strip.Offset(Core::C2DVector(origin.GetX(), origin.GetY()));
        GetRedrawEvent().Notify(strip);
    }

private:
    static Core::C2DPoint Resolve(const Core::C2DPoint& center, const Core::C2DSize& size)
    {
        return Core::C2DPoint(center.GetX() == -1 ? (size.GetWidth() - 1) / 2 : center.GetX(),
                              center.GetY() == -1 ? (size.GetHeight() - 1) / 2 : center.GetY());
    }
    Core::C2DRectangle ThumbRectangle() const { return Core::C2DRectangle(GetThumbPosition(), m_Thumb.GetSize()); }

    Core::C2DPoint m_GaugeCenter{-1, -1};
    Core::C2DPoint m_ThumbCenter{-1, -1};
    CMultiBitmapLinearDrawer m_Gauge;
    Graphics::CMultiImageDrawer m_Thumb;
    Controls::CBaseParamViewer& m_Viewer;
    Core::TIConstValue<TWidgetState>& m_State;
    bool m_bHorizontal = false;
    bool m_bReversed = false;
    int m_MarginBefore = 0;
    int m_MarginAfter = 0;
    Core::TCommand<TGUISkinParamLinearMeterGraphics> m_ValueCommand;
    Core::TCommand<TGUISkinParamLinearMeterGraphics> m_StateCommand;
};

// The meter's gauge: 0 disabled, 1 otherwise.
class CGUIImageParamLinearMeterGraphics
    : public TGUISkinParamLinearMeterGraphics<InactiveWidget::EStateValue, 2, GUI::IWidgetBase::EWidgetState>
{
public:
    using TGUISkinParamLinearMeterGraphics::TGUISkinParamLinearMeterGraphics;
    int StateToImageIndex(GUI::IWidgetBase::EWidgetState state) const override { return state != 0 ? 1 : 0; }
};

// The slider's gauge: one image per widget state.
class CSkinParamLinearSliderGraphics
    : public TGUISkinParamLinearMeterGraphics<GUI::IWidgetBase::EWidgetState, 4, GUI::IWidgetBase::EWidgetState>
{
public:
    using TGUISkinParamLinearMeterGraphics::TGUISkinParamLinearMeterGraphics;
    int StateToImageIndex(GUI::IWidgetBase::EWidgetState state) const override { return static_cast<int>(state); }
};

} // namespace Vantry::DataModel::GUIWidgets

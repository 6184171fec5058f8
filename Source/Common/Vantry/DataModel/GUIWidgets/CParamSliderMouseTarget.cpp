/*
 * Maps a left press to a position along the slider, sets it on the control, and only then passes
 * the press to the knob behaviour of the base class. With slider graphics the track is the gauge
 * less its margins, otherwise the whole widget. A press on the thumb or with the reset modifier
 * held skips the jump and goes straight to the base class.
 */
#include "Vantry/DataModel/GUIWidgets/CParamSliderMouseTarget.h"

#include "Vantry/GUI/IMouseEvent.h"

namespace Vantry::DataModel::GUIWidgets {

CParamSliderMouseTarget::CParamSliderMouseTarget(GUI::IMouseTarget* pChained, GUI::ILightWidget& widget,
                                                 CPushableWidgetState* pState, Controls::CParamControl& control,
                                                 CSkinParamLinearSliderGraphics* pGraphics)
    : CParamKnobMouseControl(pChained, widget, pState, control), m_pGraphics(pGraphics)
{
}

void CParamSliderMouseTarget::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    const Core::C2DPoint point = event.GetPosition();
    Controls::CParamControl& control = GetControl();
    const bool horizontal = IsHorizontal();
    if (m_pGraphics)
    {
        const Core::C2DPoint thumb = m_pGraphics->GetThumbPosition();
        // The thumb tests points in its own coordinates: with the thumb at x 42, a press at x 50
        // is tested as x 8.
        const bool onThumb =
            m_pGraphics->GetThumb().HitTest(Core::C2DPoint(point.GetX() - thumb.GetX(), point.GetY() - thumb.GetY()));
        if (!onThumb && !IsResetModifierDown(event))
        {
            const Core::C2DPoint origin = m_pGraphics->GetGaugeOrigin();
            const Core::C2DSize gauge = m_pGraphics->GetGauge().GetSize();
            const int mb = m_pGraphics->GetMarginBefore();
            const int ma = m_pGraphics->GetMarginAfter();
            control.BeginCapture();
            double position = 0.0;
            if (horizontal)
            {
                // With a width of 120, margins of 10 and an origin of 5, a press at x 65 gives (65
                // - 10 - 5) / 100 = 0.5. A track shorter than one pixel keeps position 0 and
                // avoids a division by zero.
                const int length = gauge.GetWidth() - mb - ma;
                if (length >= 1)
                    position = (static_cast<double>(point.GetX()) - mb - origin.GetX()) / length;
            }
            else
            {
                // Pixel y grows downwards, so the result is flipped and the margin after is the
                // one at the top.
                const int length = gauge.GetHeight() - mb - ma;
                if (length >= 1)
                    position = 1.0 - (static_cast<double>(point.GetY()) - ma - origin.GetY()) / length;
            }
            control.SetPosition(position);
        }
    }
    else if (!IsResetModifierDown(event))
    {
        const Core::C2DSize size = GetWidget().GetGraphics().GetSize();
        control.BeginCapture();
        double position = 0.0;
        if (horizontal)
        {
            if (size.GetWidth() >= 1)
                position = static_cast<double>(point.GetX()) / size.GetWidth();
        }
        else if (size.GetHeight() >= 1)
            position = 1.0 - static_cast<double>(point.GetY()) / size.GetHeight();
        control.SetPosition(position);
    }
    CParamKnobMouseControl::OnLeftButtonDown(event);
}

} // namespace Vantry::DataModel::GUIWidgets

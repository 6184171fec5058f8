/*
 * Assembles two param knobs, one drawn from film strips and one invisible, around a single param
 * control. Mouse and keyboard behaviours both write to that control, and the visible knob's
 * graphics reads its position back from it.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamKnob.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIImageParamKnob::CGUIImageParamKnob(Objects::ICaptureParam* pParam)
    : m_Control(pParam)
    , m_State(this)
    , m_Graphics(m_Control, m_State)
    , m_MouseControl(&CLightWidget::GetMouseListener(), *this, &m_State, m_Control)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_Control)
{
    // Graphics members are destroyed before the widget base, so each destructor has to undo this
    // connection itself.
    ConnectGraphics();
    SetFocusOnHover(true);
    m_Graphics.SetImagesCount(2);
}

CGUIImageParamKnob::~CGUIImageParamKnob()
{
    DisconnectGraphics();
}

// Both behaviours get the same range, keeping mouse and keyboard steps on one scale.
void CGUIImageParamKnob::SetPixelRange(int pixels)
{
    m_MouseControl.SetPixelRange(pixels);
    m_KeyboardControl.SetPixelRange(pixels);
}

CGUIInvisibleParamKnob::CGUIInvisibleParamKnob(Objects::ICaptureParam* pParam)
    : m_Control(pParam)
    , m_State(this)
    , m_MouseControl(&CLightWidget::GetMouseListener(), *this, &m_State, m_Control)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_Control)
{
    ConnectGraphics();
    SetFocusOnHover(true);
}

CGUIInvisibleParamKnob::~CGUIInvisibleParamKnob()
{
    DisconnectGraphics();
}

void CGUIInvisibleParamKnob::SetPixelRange(int pixels)
{
    m_MouseControl.SetPixelRange(pixels);
    m_KeyboardControl.SetPixelRange(pixels);
}

} // namespace Vantry::DataModel::GUIWidgets

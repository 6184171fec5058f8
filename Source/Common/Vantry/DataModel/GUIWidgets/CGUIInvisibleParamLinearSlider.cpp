/*
 * Gives a transparent area the slider's mouse and keyboard behaviour and keeps their shared pixel
 * range equal to the widget's length.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIInvisibleParamLinearSlider.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIInvisibleParamLinearSlider::CGUIInvisibleParamLinearSlider(Objects::ICaptureParam* pParam)
    : m_Control(pParam)
    , m_State(this)
    , m_MouseTarget(&CLightWidget::GetMouseListener(), *this, &m_State, m_Control, nullptr)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_Control)
    , m_SizeCommand(this, &CGUIInvisibleParamLinearSlider::OnSizeChanged)
{
    SetFocusOnHover(true);
    ConnectGraphics();
    GetSizeEvent().AddListener(&m_SizeCommand);
}

CGUIInvisibleParamLinearSlider::~CGUIInvisibleParamLinearSlider()
{
    DisconnectGraphics();
    // The command is a member and dies before the base that owns the event.
    GetSizeEvent().RemoveAllListeners(&m_SizeCommand);
}

void CGUIInvisibleParamLinearSlider::SetPixelRange(int pixels)
{
    m_MouseTarget.SetPixelRange(pixels);
    m_KeyboardControl.SetPixelRange(pixels);
}

// A 200 x 20 widget gets a range of 200 when horizontal and 20 when vertical. The orientation is
// read at this moment, so set it before sizing the widget.
void CGUIInvisibleParamLinearSlider::OnSizeChanged()
{
    const Core::C2DSize size = GetSize();
    SetPixelRange(m_MouseTarget.IsHorizontal() ? size.GetWidth() : size.GetHeight());
}

} // namespace Vantry::DataModel::GUIWidgets

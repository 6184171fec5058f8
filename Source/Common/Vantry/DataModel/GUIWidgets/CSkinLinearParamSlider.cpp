/*
 * Assembles a read-only meter and an interactive slider from a value source, graphics and input
 * behaviours. In the slider, the graphics, mouse and keyboard parts share one control, and the
 * gauge's size event sets the pixel range of both inputs.
 */
#include "Vantry/DataModel/GUIWidgets/CSkinLinearParamSlider.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIImageParamLinearMeter::CGUIImageParamLinearMeter(const Objects::IConstCaptureParam* pParam)
    : m_Viewer(pParam), m_Graphics(m_Viewer, GetStateValue())
{
    // Takes over the current state and value before the graphics is connected.
    m_Graphics.OnStateChanged();
    m_Graphics.OnValueChanged();
    SetMouseSensitive(false);
    ConnectGraphics();
}

CGUIImageParamLinearMeter::~CGUIImageParamLinearMeter()
{
    DisconnectGraphics();
}

// The control and the state are declared first because the later members are built from them.
CSkinLinearParamSlider::CSkinLinearParamSlider(Objects::ICaptureParam* pParam)
    : m_Control(pParam)
    , m_State(this)
    , m_Graphics(m_Control, GetStateValue())
    , m_MouseTarget(&CLightWidget::GetMouseListener(), *this, &m_State, m_Control, &m_Graphics)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_Control)
    , m_GaugeSizeCommand(this, &CSkinLinearParamSlider::OnGaugeSizeChanged)
{
    m_Graphics.OnStateChanged();
    m_Graphics.OnValueChanged();
    SetFocusOnHover(true);
    ConnectGraphics();
    m_Graphics.GetGaugeSizeEvent().AddListener(&m_GaugeSizeCommand);
}

CSkinLinearParamSlider::~CSkinLinearParamSlider()
{
    // The command points to this slider, so it leaves the event before the members are destroyed.
    m_Graphics.GetGaugeSizeEvent().RemoveAllListeners(&m_GaugeSizeCommand);
    DisconnectGraphics();
}

void CSkinLinearParamSlider::OnGaugeSizeChanged()
{
    // A horizontal gauge 120 wide with margins of 10 gives 100 pixels, the same length the mouse
    // target uses for a click.
    const Core::C2DSize gauge = m_Graphics.GetGauge().GetSize();
    const int length = m_Graphics.IsHorizontal() ? gauge.GetWidth() : gauge.GetHeight();
    SetPixelRange(length - m_Graphics.GetMarginAfter() - m_Graphics.GetMarginBefore());
}

void CSkinLinearParamSlider::SetPixelRange(int pixels)
{
    m_MouseTarget.SetPixelRange(pixels);
    m_KeyboardControl.SetPixelRange(pixels);
}

void CSkinLinearParamSlider::SetHorizontal(bool horizontal)
{
    // Both must agree, since the mouse target measures the graphics' gauge along its own axis.
    m_Graphics.SetHorizontal(horizontal);
    m_MouseTarget.SetHorizontal(horizontal);
}

} // namespace Vantry::DataModel::GUIWidgets

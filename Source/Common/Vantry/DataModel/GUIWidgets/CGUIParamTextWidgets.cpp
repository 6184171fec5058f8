/*
 * Shows params and strings as text, some read-only and some editable. In each widget a viewer or
 * control supplies the text to a text drawer, and the editable ones add input behaviours that
 * write through a control. The param text control wraps its drawer in a graphics that forwards
 * redraws, keeps both sizes in step and picks the text colour by widget state. The editable string
 * opens an edit dialog on a left click and returns to its default text on a right press.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"

#include "Vantry/DataModel/GUIWidgets/CGUISysStringFineEditDialog.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/IWidget.h"

#include <memory>

namespace Vantry::DataModel::GUIWidgets {

namespace {
constexpr int kSystemTextColor = 0;
constexpr int kSystemControlBackground = 3;

// A system colour packed red | green << 8 | blue << 16.
Graphics::RGBColor SystemColor(int kind)
{
    const int bits = GUI::GetSystemColor(kind);
    Graphics::RGBColor color;
    // For example 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
    color.red = static_cast<std::uint8_t>(bits & 0xFF);
    color.green = static_cast<std::uint8_t>((bits >> 8) & 0xFF);
    color.blue = static_cast<std::uint8_t>((bits >> 16) & 0xFF);
    return color;
}

void SetSystemColors(Graphics::CTextDrawer& drawer)
{
    drawer.SetBackgroundColor(SystemColor(kSystemControlBackground));
    drawer.SetTextColor(SystemColor(kSystemTextColor));
}
} // namespace

CGUIParamTextWidget::CGUIParamTextWidget(const Objects::IConstCaptureParam* pParam)
    : m_Viewer(pParam), m_Drawer(&m_Viewer)
{
    SetSystemColors(m_Drawer);
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIParamTextWidget::~CGUIParamTextWidget()
{
    DisconnectGraphics();
}

CTextControlGraphics::CTextControlGraphics(Controls::CParamTextViewer& viewer, CPushableWidgetState& state)
    : m_Drawer(&viewer)
    , m_RedrawCommand(this, &CTextControlGraphics::ForwardRedraw)
    , m_SizeCommand(this, &CTextControlGraphics::OnDrawerSizeChanged)
    , m_StateCommand(this, &CTextControlGraphics::OnStateChanged)
    , m_State(state)
{
    m_Drawer.GetRedrawEvent().AddListener(&m_RedrawCommand);
    m_Drawer.GetSizeEvent().AddListener(&m_SizeCommand);
    m_State.GetValueChangedEvent().AddListener(&m_StateCommand);
    // Events report later changes only, so both handlers run once to take over the drawer's
    // initial size and the current state's colour.
    OnDrawerSizeChanged();
    OnStateChanged();
}

CTextControlGraphics::~CTextControlGraphics()
{
    m_State.GetValueChangedEvent().RemoveAllListeners(&m_StateCommand);
    m_Drawer.GetSizeEvent().RemoveAllListeners(&m_SizeCommand);
    m_Drawer.GetRedrawEvent().RemoveAllListeners(&m_RedrawCommand);
}

// The drawer never receives a negative dimension, while the base keeps the size as requested. The
// base is set last because the drawer's size event leads to OnDrawerSizeChanged, which would
// otherwise leave the clamped size: (-1, 20) would end as (0, 20).
void CTextControlGraphics::SetSize(const Core::C2DSize& size)
{
    m_Drawer.SetSize(Core::C2DSize(size.GetWidth() < 0 ? 0 : size.GetWidth(),
                                   size.GetHeight() < 0 ? 0 : size.GetHeight()));
    C2DGraphicsBase::SetSize(size);
}

void CTextControlGraphics::OnDrawerSizeChanged()
{
    // Calls the base version directly, as this class's own SetSize would write to the drawer
    // again.
    C2DGraphicsBase::SetSize(m_Drawer.GetSize());
}

void CTextControlGraphics::OnStateChanged()
{
    m_Drawer.SetTextColor(GetStateTextColor(static_cast<int>(m_State.GetValue())));
}

// Ignores states outside the table and unchanged colours. The current state's colour is then
// applied again, whichever entry was changed.
void CTextControlGraphics::SetStateTextColor(int state, const Graphics::RGBColor& color)
{
    if (state < 0 || state >= kStateCount || m_StateColors[state] == color)
        return;
    m_StateColors[state] = color;
    OnStateChanged();
}

Graphics::RGBColor CTextControlGraphics::GetStateTextColor(int state) const
{
    return state >= 0 && state < kStateCount ? m_StateColors[state] : Graphics::RGBColor();
}

CGUIParamTextControl::CGUIParamTextControl(Objects::ICaptureParam* pParam, bool transparentBackground)
    : m_Control(pParam)
    , m_Viewer(pParam)
    , m_State(this)
    , m_Graphics(m_Viewer, m_State)
    , m_MouseControl(&CLightWidget::GetMouseListener(), *this, &m_State, m_Control)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_Control)
{
    Graphics::CTextDrawer& drawer = m_Graphics.GetTextDrawer();
    drawer.SetTransparent(transparentBackground);
    SetSystemColors(drawer);
    // The state table overrides the drawer's own text colour, so every entry needs the system
    // colour too.
    for (int state = 0; state < CTextControlGraphics::kStateCount; ++state)
        m_Graphics.SetStateTextColor(state, SystemColor(kSystemTextColor));
    SetFocusOnHover(true);
    ConnectGraphics();
}

CGUIParamTextControl::~CGUIParamTextControl()
{
    DisconnectGraphics();
}

// The control that edits and the viewer that displays must follow the same param. The viewer
// connects by reference, so null has to go to Disconnect.
void CGUIParamTextControl::ConnectParam(Objects::ICaptureParam* pParam)
{
    m_Control.ConnectParam(pParam);
    if (pParam)
        m_Viewer.Connect(*pParam);
    else
        m_Viewer.Disconnect();
}

void CGUIParamTextControl::SetPixelRange(int pixels)
{
    m_MouseControl.SetPixelRange(pixels);
    m_KeyboardControl.SetPixelRange(pixels);
}

CGUIStringViewer::CGUIStringViewer(const Objects::IConstCaptureString* pString, bool transparentBackground)
    : m_Viewer(pString), m_Drawer(&m_Viewer)
{
    m_Drawer.SetTransparent(transparentBackground);
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIStringViewer::~CGUIStringViewer()
{
    DisconnectGraphics();
}

// Only stores the widget reference, since the widget is still under construction at this point.
CGUIStringEditableViewer::CMouseEvents::CMouseEvents(GUI::IMouseTarget* pChained, CGUIStringEditableViewer& widget)
    : CMouseTarget(pChained), m_Widget(widget)
{
}

CGUIStringEditableViewer::CMouseEvents::~CMouseEvents()
{
    // The window's gesture ends while the string control still exists.
    m_Dialog.Delete();
}

// The dialog edits the widget's own string control and opens at the click, converted to screen
// coordinates; without a host widget its parent is null. The chained target gets the click
// afterwards.
void CGUIStringEditableViewer::CMouseEvents::OnLeftClick(const GUI::IMouseEvent& event)
{
    GUI::IWidget* pHost = m_Widget.GetHostWidget();
    NSWindow* parent = pHost ? pHost->GetNativeWindow() : nullptr;
    m_Dialog.Open(std::make_unique<CGUISysStringFineEditDialog>(&m_Widget.GetControl()), parent,
                  GUI::LightWidgetToScreen(&m_Widget, event.GetPosition()));
    CMouseTarget::OnLeftClick(event);
}

void CGUIStringEditableViewer::CMouseEvents::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    Controls::CStringControl& control = m_Widget.GetControl();
    // The capture brackets the reset, making it one complete gesture on the string.
    control.BeginCapture();
    control.SetValue(control.GetInfo().GetDefaultText());
    control.EndCapture();
    CMouseTarget::OnRightButtonDown(event);
}

// The string control is also the drawer's text source, so this widget needs no separate viewer.
CGUIStringEditableViewer::CGUIStringEditableViewer(Objects::ICaptureString* pString, bool transparentBackground)
    : m_Control(pString), m_Drawer(&m_Control), m_MouseEvents(&CLightWidget::GetMouseListener(), *this)
{
    m_Drawer.SetTransparent(transparentBackground);
    ConnectGraphics();
}

CGUIStringEditableViewer::~CGUIStringEditableViewer()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

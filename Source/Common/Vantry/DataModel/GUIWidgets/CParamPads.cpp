/*
 * Builds the invisible pads and keeps their input behaviours in step. Each constructor hands the
 * behaviours the param controls that the pad owns, chains them to the base widget's listeners and
 * connects the graphics, which the destructor disconnects again. Pixel ranges and the z switch are
 * written to the mouse and the keyboard behaviour together, either by a setter or, in the pad that
 * listens to its size, by OnSizeChanged.
 */
#include "Vantry/DataModel/GUIWidgets/CParamPads.h"

#include <cmath>

namespace Vantry::DataModel::GUIWidgets {

namespace {
// Floor, unlike a bare cast, treats negative values the same way: 2.5 gives 3, -2.5 gives -2 and
// -2.7 gives -3.
int RoundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}
} // namespace

// The listener is asked for by its qualified name because the override returns m_MouseControl
// itself, which would then be chained to itself.
CGUIParamMouseCoordinates::CGUIParamMouseCoordinates()
    : m_MouseControl(&CLightWidget::GetMouseListener(), m_Graphics, m_XControl, m_YControl)
{
    ConnectGraphics();
}

CGUIParamMouseCoordinates::~CGUIParamMouseCoordinates()
{
    DisconnectGraphics();
}

CParamScratchPad::CParamScratchPad()
    : m_State(this)
    , m_MouseControl(&CLightWidget::GetMouseListener(), *this, m_XControl, m_YControl, m_ZControl, &m_State)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_XControl, m_YControl, m_ZControl)
{
    SetFocusOnHover(true);
    ConnectGraphics();
}

CParamScratchPad::~CParamScratchPad()
{
    DisconnectGraphics();
}

void CParamScratchPad::SetXPixelRange(int pixels)
{
    m_MouseControl.SetXPixelRange(pixels);
    m_KeyboardControl.SetXPixelRange(pixels);
}

void CParamScratchPad::SetYPixelRange(int pixels)
{
    m_MouseControl.SetYPixelRange(pixels);
    m_KeyboardControl.SetYPixelRange(pixels);
}

void CParamScratchPad::SetZPixelRange(int pixels)
{
    m_MouseControl.SetZPixelRange(pixels);
    m_KeyboardControl.SetZPixelRange(pixels);
}

// Asks the mouse behaviour alone, which is enough as long as the ranges are changed through the
// setters of the pad.
int CParamScratchPad::GetXPixelRange() const
{
    return RoundHalfUp(m_MouseControl.GetXPixelRange());
}

int CParamScratchPad::GetYPixelRange() const
{
    return RoundHalfUp(m_MouseControl.GetYPixelRange());
}

int CParamScratchPad::GetZPixelRange() const
{
    return RoundHalfUp(m_MouseControl.GetZPixelRange());
}

void CParamScratchPad::SetZEnabled(bool enabled)
{
    m_MouseControl.SetZEnabled(enabled);
    m_KeyboardControl.SetZEnabled(enabled);
}

CGUIInvisibleParamPad::CGUIInvisibleParamPad()
    : m_State(this)
    , m_MouseControl(&CLightWidget::GetMouseListener(), *this, m_XControl, m_YControl, m_ZControl, &m_State)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_XControl, m_YControl, m_ZControl)
    , m_SizeCommand(this, &CGUIInvisibleParamPad::OnSizeChanged)
{
    SetFocusOnHover(true);
    ConnectGraphics();
    // Added last, so only size changes from here on set the pixel ranges.
    m_Graphics.GetSizeEvent().AddListener(&m_SizeCommand);
}

CGUIInvisibleParamPad::~CGUIInvisibleParamPad()
{
    // m_SizeCommand is destroyed before m_Graphics, whose event would otherwise be left with a
    // pointer to a dead command.
    m_Graphics.GetSizeEvent().RemoveAllListeners(&m_SizeCommand);
    DisconnectGraphics();
}

// A pad of 200 by 100 gets x ranges of 200 and y ranges of 100; the z ranges stay as they are.
void CGUIInvisibleParamPad::OnSizeChanged()
{
    const Core::C2DSize size = m_Graphics.GetSize();
    m_MouseControl.SetXPixelRange(size.GetWidth());
    m_KeyboardControl.SetXPixelRange(size.GetWidth());
    m_MouseControl.SetYPixelRange(size.GetHeight());
    m_KeyboardControl.SetYPixelRange(size.GetHeight());
}

void CGUIInvisibleParamPad::SetZEnabled(bool enabled)
{
    m_MouseControl.SetZEnabled(enabled);
    m_KeyboardControl.SetZEnabled(enabled);
}

} // namespace Vantry::DataModel::GUIWidgets

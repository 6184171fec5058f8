/*
 * Draws a thumb image at the place given by two param positions and turns drags, wheel and keys
 * back into changes of those params. The graphics listens to both viewers, its own size and the
 * widget state, and remembers the last thumb position so that a value change redraws just the old
 * and new rectangles. The widget listens to the graphics' size and margins and passes the
 * resulting travel to both input behaviours, which write to the same param controls the graphics
 * reads.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamJoystick.h"

#include "Vantry/Graphics/IDrawSurface.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
// The alpha threshold of the thumb image's hit test.
constexpr float kJoystickHitThreshold = 0.2f;

// Truncation toward zero, kept inside the int range.
int TruncateToInt(double value)
{
    // Written as a negated comparison so that NaN also enters this branch, where it becomes 0;
    // converting NaN or an out-of-range double to int is undefined in C++.
    if (!(value > -2e9))
        return value != value ? 0 : -2000000000;
    if (value > 2e9)
        return 2000000000;
    return static_cast<int>(value);
}
} // namespace

CImageJoystickGraphics::CImageJoystickGraphics(CPushableWidgetState& state, const Controls::IParamViewer& x,
                                               const Controls::IParamViewer& y)
    : m_State(state)
    , m_X(x)
    , m_Y(y)
    , m_ValueCommand(this, &CImageJoystickGraphics::OnValueChanged)
    , m_StateCommand(this, &CImageJoystickGraphics::OnStateChanged)
{
    m_Thumbs.SetCount(kThumbSlots);
    m_X.GetValueChangedEvent().AddListener(&m_ValueCommand);
    m_Y.GetValueChangedEvent().AddListener(&m_ValueCommand);
    GetSizeEvent().AddListener(&m_ValueCommand);
    m_State.GetValueChangedEvent().AddListener(&m_StateCommand);
    // Gives the first OnValueChanged a valid old rectangle to redraw.
    m_ThumbPosition = GetThumbPosition();
}

// The viewers and the state outlive this object, so a command left in their events would be called
// after its destruction.
CImageJoystickGraphics::~CImageJoystickGraphics()
{
    m_State.GetValueChangedEvent().RemoveAllListeners(&m_StateCommand);
    GetSizeEvent().RemoveAllListeners(&m_ValueCommand);
    m_Y.GetValueChangedEvent().RemoveAllListeners(&m_ValueCommand);
    m_X.GetValueChangedEvent().RemoveAllListeners(&m_ValueCommand);
}

// Each dimension falls back on its own: a thumb size of (30, -1) with a 20 x 24 normal image gives
// a 30 x 24 box.
Core::C2DSize CImageJoystickGraphics::GetThumbBox() const
{
    const Core::C2DSize image = m_Thumbs.GetImageSize(kNormalSlot);
    return Core::C2DSize(m_ThumbSize.GetWidth() == -1 ? image.GetWidth() : m_ThumbSize.GetWidth(),
                         m_ThumbSize.GetHeight() == -1 ? image.GetHeight() : m_ThumbSize.GetHeight());
}

// Places the box's centre on the travel, which is the size less both margins. With width 100,
// margin 10, box width 20 and x at 0.25, the travel is 80, the offset 20.5 truncates to 20, and
// the left edge is 20 - 10 + 10 = 20. The y position is inverted because surface coordinates grow
// downwards while the param grows upwards.
Core::C2DPoint CImageJoystickGraphics::GetThumbPosition() const
{
    const Core::C2DSize size = GetSize();
    const Core::C2DSize box = GetThumbBox();
    const int x = TruncateToInt((size.GetWidth() - 2.0 * m_HorizontalMargin) * m_X.GetPosition() + 0.5);
    const int y = TruncateToInt((size.GetHeight() - 2.0 * m_VerticalMargin) * (1.0 - m_Y.GetPosition()) + 0.5);
    return Core::C2DPoint(x - box.GetWidth() / 2 + m_HorizontalMargin, y - box.GetHeight() / 2 + m_VerticalMargin);
}

void CImageJoystickGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    const Core::C2DSize image = m_Thumbs.GetImageSize(kNormalSlot);
    const Core::C2DSize box = GetThumbBox();
    Core::C2DPoint position = GetThumbPosition();
    // An image smaller or larger than the box keeps its size at the box's bottom-right.
    position = Core::C2DPoint(position.GetX() + box.GetWidth() - image.GetWidth(),
                              position.GetY() + box.GetHeight() - image.GetHeight());
    surface.SaveState();
    // The source rectangle has the normal image's size whatever the state, so the images of all
    // slots should share that size.
    m_Thumbs.Draw(GetStateIndex(), surface, Core::C2DRectangle(Core::C2DPoint(0, 0), image), position, m_Opacity);
    surface.RestoreState();
}

bool CImageJoystickGraphics::HitTest(const Core::C2DPoint& point) const
{
    const Core::C2DPoint position = GetThumbPosition();
    // With a fully natural size the current state's image decides by its alpha; once either
    // dimension is given, the whole box answers, its right and bottom edges excluded.
    if (m_ThumbSize.GetWidth() == -1 && m_ThumbSize.GetHeight() == -1)
        return m_Thumbs.HitTest(GetStateIndex(), point, position, kJoystickHitThreshold);
    const Core::C2DSize box = GetThumbBox();
    const int dx = point.GetX() - position.GetX();
    const int dy = point.GetY() - position.GetY();
    return dx >= 0 && dx < box.GetWidth() && dy >= 0 && dy < box.GetHeight();
}

bool CImageJoystickGraphics::SetOpacity(double alpha)
{
    if (m_Opacity == alpha)
        return false;
    m_Opacity = alpha;
    RaiseRedraw();
    return true;
}

void CImageJoystickGraphics::SetThumbImage(int state, const Graphics::ISharedBitmap& image,
                                           const Graphics::ISharedBitmap* pMask)
{
    m_Thumbs.SetNormalImage(state, image, pMask);
    // A new normal image can change the box and so the thumb's position, which is why the value
    // handler runs here.
    OnValueChanged();
}

void CImageJoystickGraphics::SetThumbImageWithAlpha(int state, const Graphics::ISharedBitmap& image,
                                                    const Graphics::ISharedBitmap* pMask, std::uint8_t alpha)
{
    m_Thumbs.SetAlphaImage(state, image, pMask, alpha);
    OnValueChanged();
}

void CImageJoystickGraphics::SetHorizontalMargin(int margin)
{
    if (margin == m_HorizontalMargin)
        return;
    m_HorizontalMargin = margin;
    // The margin is stored before this event because the joystick's OnSizeChanged reads it back to
    // compute the pixel ranges.
    m_MarginsChangedEvent.Notify();
    m_ThumbPosition = GetThumbPosition();
    RaiseRedraw();
}

void CImageJoystickGraphics::SetVerticalMargin(int margin)
{
    if (margin == m_VerticalMargin)
        return;
    m_VerticalMargin = margin;
    m_MarginsChangedEvent.Notify();
    m_ThumbPosition = GetThumbPosition();
    RaiseRedraw();
}

// Raises no margins event: the travel depends on the size and the margins, not on the thumb's box.
void CImageJoystickGraphics::SetThumbSize(const Core::C2DSize& size)
{
    if (size == m_ThumbSize)
        return;
    m_ThumbSize = size;
    m_ThumbPosition = GetThumbPosition();
    RaiseRedraw();
}

void CImageJoystickGraphics::OnValueChanged()
{
    const Core::C2DPoint position = GetThumbPosition();
    const Core::C2DSize box = GetThumbBox();
    // The old place is redrawn to erase the thumb, the new one to show it; the stored position is
    // replaced only after both.
    GetRedrawEvent().Notify(Core::C2DRectangle(m_ThumbPosition, box));
    GetRedrawEvent().Notify(Core::C2DRectangle(position, box));
    m_ThumbPosition = position;
}

void CImageJoystickGraphics::OnStateChanged()
{
    RaiseRedraw();
}

// The base class listeners are named explicitly: an unqualified call would reach the overrides
// here and chain each behaviour to itself.
CGUIImageParamJoystick::CGUIImageParamJoystick()
    : m_State(this)
    , m_Graphics(m_State, m_XControl, m_YControl)
    , m_MouseControl(&CLightWidget::GetMouseListener(), *this, m_XControl, m_YControl, m_ZControl, &m_State)
    , m_KeyboardControl(&CLightWidget::GetKeyboardListener(), *this, m_XControl, m_YControl, m_ZControl)
    , m_SizeCommand(this, &CGUIImageParamJoystick::OnSizeChanged)
{
    m_Graphics.GetSizeEvent().AddListener(&m_SizeCommand);
    m_Graphics.GetMarginsChangedEvent().AddListener(&m_SizeCommand);
    ConnectGraphics();
    SetFocusOnHover(true);
}

CGUIImageParamJoystick::~CGUIImageParamJoystick()
{
    // Must happen here, since m_Graphics is destroyed before the CLightWidget base.
    DisconnectGraphics();
    m_Graphics.GetMarginsChangedEvent().RemoveAllListeners(&m_SizeCommand);
    m_Graphics.GetSizeEvent().RemoveAllListeners(&m_SizeCommand);
}

// Uses the same travel as GetThumbPosition: a width of 120 with margins of 10 gives 100 pixels. If
// the two formulas diverge, the thumb drifts away from the pointer during a drag.
void CGUIImageParamJoystick::OnSizeChanged()
{
    const Core::C2DSize size = m_Graphics.GetSize();
    const double x = size.GetWidth() - 2.0 * m_Graphics.GetHorizontalMargin();
    const double y = size.GetHeight() - 2.0 * m_Graphics.GetVerticalMargin();
    m_MouseControl.SetXPixelRange(x);
    m_KeyboardControl.SetXPixelRange(x);
    m_MouseControl.SetYPixelRange(y);
    m_KeyboardControl.SetYPixelRange(y);
}

void CGUIImageParamJoystick::SetZEnabled(bool enabled)
{
    m_MouseControl.SetZEnabled(enabled);
    m_KeyboardControl.SetZEnabled(enabled);
}

} // namespace Vantry::DataModel::GUIWidgets

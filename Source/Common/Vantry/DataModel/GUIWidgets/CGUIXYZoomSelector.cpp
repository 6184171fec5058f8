/*
 * Zooms a two-axis view to a rectangle the user drags over it. A plain left press anchors the
 * outline and begins captures on the four zoom and offset controls, each drag resizes the outline,
 * and the release lets ApplySelection compute the new zooms and offsets before the captures end.
 * The reset clicks use the same four captures around ResetToDefault. The graphics class keeps the
 * outline as a position plus a rectangle drawn at the origin, so both drawing and redraw areas are
 * shifted by that position.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIXYZoomSelector.h"

#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <cstdlib>

namespace Vantry::DataModel::GUIWidgets {

namespace {
// Truncation toward zero, kept inside the int range (NaN gives 0).
int ZoomTruncate(double value)
{
    // NaN is the one value that differs from itself.
    if (value != value)
        return 0;
    // Converting a double outside the int range is undefined in C++, so both ends are cut at 2e9,
    // just inside it.
    if (value > 2e9)
        return 2000000000;
    if (value < -2e9)
        return -2000000000;
    return static_cast<int>(value);
}

int ZoomClamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// The rectangle spanned by two pixels, both included.
Core::C2DRectangle SpanOf(const Core::C2DPoint& a, const Core::C2DPoint& b)
{
    // Pixels (10, 5) and (4, 8) give the corner (4, 5) and the size 7 by 4, whichever comes first.
    return Core::C2DRectangle(a.GetX() < b.GetX() ? a.GetX() : b.GetX(), a.GetY() < b.GetY() ? a.GetY() : b.GetY(),
                              std::abs(b.GetX() - a.GetX()) + 1, std::abs(b.GetY() - a.GetY()) + 1);
}
} // namespace

CGUIXYZoomSelectorGraphics::CGUIXYZoomSelectorGraphics()
    : m_RedrawCommand(this, &CGUIXYZoomSelectorGraphics::ForwardRedraw)
{
    m_Rectangle.GetRedrawEvent().AddListener(&m_RedrawCommand);
}

CGUIXYZoomSelectorGraphics::~CGUIXYZoomSelectorGraphics()
{
    m_Rectangle.GetRedrawEvent().RemoveAllListeners(&m_RedrawCommand);
}

void CGUIXYZoomSelectorGraphics::ForwardRedraw(const Core::C2DRectangle& rectangle) const
{
    // The rectangle draws at the selection's position.
    Core::C2DRectangle moved = rectangle;
    moved.Offset(Core::C2DVector(m_Position.GetX(), m_Position.GetY()));
    GetRedrawEvent().Notify(moved);
}

void CGUIXYZoomSelectorGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    // Saved so that the translation does not carry over to what is drawn next.
    surface.SaveState();
    surface.GetTransform().Translate(m_Position.GetX(), m_Position.GetY());
    m_Rectangle.Draw(surface);
    surface.RestoreState();
}

void CGUIXYZoomSelectorGraphics::SetSelection(const Core::C2DRectangle& selection)
{
    // Taken before the members change, as the area being left must be redrawn too.
    const Core::C2DRectangle old = GetSelection();
    const Core::C2DSize size(selection.GetWidth() < 0 ? 0 : selection.GetWidth(),
                             selection.GetHeight() < 0 ? 0 : selection.GetHeight());
    const bool moved = selection.GetTopLeft() != m_Position;
    const bool resized = size != m_Rectangle.GetSize();
    if (!moved && !resized)
        return;
    // The position is set before the size, so a redraw sent by the rectangle while it resizes is
    // shifted to the new place.
    m_Position = selection.GetTopLeft();
    if (resized)
        m_Rectangle.SetSize(size);
    GetRedrawEvent().Notify(old);
    GetRedrawEvent().Notify(GetSelection());
}

// The widget's graphics and its x and y controls must already exist; they do, since
// CGUIXYZoomSelector declares m_MouseControl last.
CGUIXYZoomSelectorMouseControl::CGUIXYZoomSelectorMouseControl(GUI::IMouseTarget* pChained,
                                                               CGUIXYZoomSelector& widget)
    : CMouseCoordinatesMouseControl(pChained, widget.GetSelectorGraphics(), widget.GetXControl(),
                                    widget.GetYControl())
    , m_Widget(widget)
{
}

CGUIXYZoomSelectorMouseControl::~CGUIXYZoomSelectorMouseControl() = default;

// Covers the zooms and offsets only, not the x and y controls that follow the pointer. Each call
// needs one EndCaptures.
void CGUIXYZoomSelectorMouseControl::BeginCaptures()
{
    m_Widget.GetXZoomControl().BeginCapture();
    m_Widget.GetYZoomControl().BeginCapture();
    m_Widget.GetXOffsetControl().BeginCapture();
    m_Widget.GetYOffsetControl().BeginCapture();
}

void CGUIXYZoomSelectorMouseControl::EndCaptures()
{
    m_Widget.GetXZoomControl().EndCapture();
    m_Widget.GetYZoomControl().EndCapture();
    m_Widget.GetXOffsetControl().EndCapture();
    m_Widget.GetYOffsetControl().EndCapture();
}

void CGUIXYZoomSelectorMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    if (event.IsModifierKeyDown(m_ResetModifier))
    {
        // The whole reset is done on the press. m_bDragging is not set, so the release neither
        // applies a selection nor ends the captures again.
        BeginCaptures();
        m_Widget.GetXZoomControl().ResetToDefault();
        m_Widget.GetYZoomControl().ResetToDefault();
        m_Widget.GetXOffsetControl().ResetToDefault();
        m_Widget.GetYOffsetControl().ResetToDefault();
        EndCaptures();
    }
    else
    {
        m_bDragging = true;
        m_DragStart = event.GetPosition();
        m_Widget.GetSelectorGraphics().SetSelection(Core::C2DRectangle(m_DragStart, Core::C2DSize(1, 1)));
        BeginCaptures();
    }
    CMouseCoordinatesMouseControl::OnLeftButtonDown(event);
}

bool CGUIXYZoomSelectorMouseControl::OnMouseDrag(const GUI::IMouseEvent& event)
{
    CMouseCoordinatesMouseControl::OnMouseDrag(event);
    // The outline follows the pointer unclamped; ApplySelection limits the release point.
    if (m_bDragging)
        m_Widget.GetSelectorGraphics().SetSelection(SpanOf(m_DragStart, event.GetPosition()));
    TrackPointer(event);
    return true;
}

void CGUIXYZoomSelectorMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    // The gesture stays open until OnRightButtonUp, which does the reset and ends it.
    BeginCaptures();
    CMouseCoordinatesMouseControl::OnRightButtonDown(event);
}

void CGUIXYZoomSelectorMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    m_Widget.GetXZoomControl().ResetToDefault();
    m_Widget.GetYZoomControl().ResetToDefault();
    m_Widget.GetXOffsetControl().ResetToDefault();
    m_Widget.GetYOffsetControl().ResetToDefault();
    EndCaptures();
    CMouseCoordinatesMouseControl::OnRightButtonUp(event);
}

// A point u of the full axis, 0 to 1, is shown at the fraction zoom * u - (zoom - 1) * offset of
// the view. The steps below invert this to find what was selected, then solve it for the offset
// that centres it.
void CGUIXYZoomSelectorMouseControl::ApplySelection(const Core::C2DPoint& release)
{
    const Core::C2DSize size = m_Widget.GetSize();
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    // The code below divides by w - 1 and h - 1.
    if (w < 2 || h < 2)
        return;
    const double zx = m_Widget.GetXControl().GetZoom();
    const double zy = m_Widget.GetYControl().GetZoom();
    const double ox = m_Widget.GetXControl().GetZoomOffset();
    const double oy = m_Widget.GetYControl().GetZoomOffset();
    // The pixels at which the full axis begins and ends limit the release point. With w = 101,
    // zoom 1 gives 0 and 100; zoom 2 with offset 0 gives 0 and 200.
    const int xLow = ZoomTruncate(0.5 - (zx - 1) * ox * (w - 1));
    const int xHigh = ZoomTruncate((zx - (zx - 1) * ox) * (w - 1) + 0.5);
    // Pixels run downward and the y axis upward, so 1 - oy stands where ox did.
    const int yLow = ZoomTruncate(0.5 - (zy - 1) * (1 - oy) * (h - 1));
    const int yHigh = ZoomTruncate((zy - (zy - 1) * (1 - oy)) * (h - 1) + 0.5);
    const Core::C2DPoint clamped(ZoomClamp(release.GetX(), xLow, xHigh), ZoomClamp(release.GetY(), yLow, yHigh));
    const Core::C2DRectangle selection = SpanOf(m_DragStart, clamped);
    const double x0 = selection.GetX();
    const double x1 = x0 + selection.GetWidth();
    const double y0 = selection.GetY();
    const double y1 = y0 + selection.GetHeight();

    // The params' ranges limit the zooms; without a zoom param the configuration's zoom stays.
    double newZx = zx;
    double newZy = zy;
    if (Objects::ICaptureParam* pParam = m_Widget.GetXZoomControl().GetParam())
    {
        // Selecting 25 of 100 pixels at zoom 2 asks for zoom 8. A selection one pixel wide keeps
        // the zoom, so a click without a drag only recentres the view.
        pParam->SetValue(zx * (x1 - x0 > 1 ? w / (x1 - x0) : 1.0));
        newZx = pParam->GetValue();
    }
    if (Objects::ICaptureParam* pParam = m_Widget.GetYZoomControl().GetParam())
    {
        pParam->SetValue(zy * (y1 - y0 > 1 ? h / (y1 - y0) : 1.0));
        newZy = pParam->GetValue();
    }
    Objects::ICaptureParam* pXOffset = m_Widget.GetXOffsetControl().GetParam();
    // At zoom 1 the division by newZx - 1 would be by zero, and the offset has no effect on the
    // view.
    if (newZx != 1 && pXOffset)
    {
        // The selection's middle on the full axis. With w = 101, zoom 1 and a middle at pixel
        // 62.5, cx is 0.625; a new zoom of 4 then gives the offset (2.5 - 0.5) / 3 = 2 / 3, and
        // the view shows 0.5 to 0.75.
        const double cx = ((zx - 1) * ox + ((x0 + x1) / 2) / (w - 1)) / zx;
        pXOffset->SetValue((cx * newZx - 0.5) / (newZx - 1));
    }
    Objects::ICaptureParam* pYOffset = m_Widget.GetYOffsetControl().GetParam();
    if (newZy != 1 && pYOffset)
    {
        // The pixel fraction is taken from 1 because y grows upward.
        const double cy = ((zy - 1) * oy + 1 - ((y0 + y1) / 2) / (h - 1)) / zy;
        pYOffset->SetValue((cy * newZy - 0.5) / (newZy - 1));
    }
}

void CGUIXYZoomSelectorMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    if (m_bDragging)
    {
        m_bDragging = false;
        ApplySelection(event.GetPosition());
        // Also on a widget too small to zoom: no gesture stays open.
        EndCaptures();
        // An empty rectangle ends the outline, and SetSelection has the old area redrawn.
        m_Widget.GetSelectorGraphics().SetSelection(Core::C2DRectangle(event.GetPosition(), Core::C2DSize(0, 0)));
    }
    CMouseCoordinatesMouseControl::OnLeftButtonUp(event);
}

CGUIXYZoomSelector::CGUIXYZoomSelector(Objects::ICaptureParam* pX, Objects::ICaptureParam* pY,
                                       Objects::ICaptureParam* pXZoom, Objects::ICaptureParam* pYZoom,
                                       Objects::ICaptureParam* pXOffset, Objects::ICaptureParam* pYOffset)
    : m_XControl(pX)
    , m_YControl(pY)
    , m_XZoomControl(pXZoom)
    , m_YZoomControl(pYZoom)
    , m_XOffsetControl(pXOffset)
    , m_YOffsetControl(pYOffset)
    , m_MouseControl(&CLightWidget::GetMouseListener(), *this)
{
    ConnectGraphics();
}

CGUIXYZoomSelector::~CGUIXYZoomSelector()
{
    // Done while m_Graphics still exists; it is gone by the time the base destructor runs.
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets

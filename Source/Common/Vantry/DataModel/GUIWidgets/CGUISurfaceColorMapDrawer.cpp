/*
 * Samples the surface on a grid, writes one 32-bit pixel per grid point into a bitmap and
 * stretches the used corner of that bitmap over the drawer. The grid is computed anew on each
 * draw; the bitmap is kept only to save allocations. A change of the viewer raises a redraw, while
 * a change of size or zoom is passed on as the extra-pixels event, since both enter those figures.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMapDrawer.h"

#include "Vantry/DataModel/GUIWidgets/ColorMapPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vantry::DataModel::GUIWidgets {

namespace {

// Grid points along an axis before the caps: one per step, else the length times the rate.
double UncappedSamples(const Controls::IParamViewerConfig& config, int length, float rate)
{
    const double steps = config.GetZoomedStepsCount();
    // The added half makes a count cut to an integer come out rounded: 10.9999 becomes 11.4999 and
    // counts as 11.
    if (steps != -1.0)
        return steps + 0.5;
    if (!(std::isfinite(rate) && rate > 0))
        return 0;
    return static_cast<double>(static_cast<float>(length) * rate);
}

} // namespace

CGUISurfaceColorMapDrawer::CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& viewer)
    : m_Viewer(viewer), m_pBitmap(std::make_unique<Graphics::CDIBBitmap>(Core::C2DSize(0, 0), 32))
{
    GetSizeEvent().AddListener(&m_ExtraPixelsForwarder);
    m_Viewer.GetZoomChangedEvent().AddListener(&m_ExtraPixelsForwarder);
    m_Viewer.GetChangedEvent().AddListener(&m_RedrawCommand);
}

CGUISurfaceColorMapDrawer::~CGUISurfaceColorMapDrawer()
{
    // The size event belongs to the base class, which is destroyed after the command members, so
    // even this object's own event must let go of them here.
    GetSizeEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_Viewer.GetZoomChangedEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_Viewer.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
}

void CGUISurfaceColorMapDrawer::OnExtraPixelsChanged()
{
    m_ExtraPixelsChangedEvent.Notify();
}

void CGUISurfaceColorMapDrawer::OnViewerChanged()
{
    RaiseRedraw();
}

bool CGUISurfaceColorMapDrawer::SetOpacity(double alpha)
{
    // Only stored: Draw turns it into the alpha of each pixel, so a new value shows at the next
    // repaint.
    m_dOpacity = alpha;
    return true;
}

void CGUISurfaceColorMapDrawer::SetLowColor(const Graphics::RGBColor& color)
{
    if (color == m_LowColor)
        return;
    m_LowColor = color;
    // The colour is held twice, as RGB for the getter and the comparison, and as the start of the
    // HSV range that Draw blends over. Both must change together.
    Graphics::RgbToHsv(m_Colors, color);
    m_ChangeEvent.Notify();
}

void CGUISurfaceColorMapDrawer::SetHighColor(const Graphics::RGBColor& color)
{
    if (color == m_HighColor)
        return;
    m_HighColor = color;
    Graphics::RgbToHsvEnd(m_Colors, color);
    m_ChangeEvent.Notify();
}

void CGUISurfaceColorMapDrawer::SetSampleRate(float rate)
{
    // Compared as a float: a not-a-number rate is stored once, then equal to nothing.
    if (m_SampleRate == rate || (std::isnan(m_SampleRate) && std::isnan(rate)))
        return;
    m_SampleRate = rate;
    m_ChangeEvent.Notify();
}

void CGUISurfaceColorMapDrawer::SetAntiAlias(bool antiAlias)
{
    if (m_bAntiAlias == antiAlias)
        return;
    m_bAntiAlias = antiAlias;
    m_ChangeEvent.Notify();
}

void CGUISurfaceColorMapDrawer::SetOrientation(int orientation)
{
    // Asks for a repaint itself and leaves the change event alone, unlike the setters above.
    SetAndRedraw(m_Orientation, orientation);
}

double CGUISurfaceColorMapDrawer::GetXExtraPixels() const
{
    // A zoom of 2.5 on a width of 400 gives 600 extra pixels; a zoom of 1 gives none.
    return (m_Viewer.GetXConfig().GetZoom() - 1) * GetSize().GetWidth();
}

double CGUISurfaceColorMapDrawer::GetYExtraPixels() const
{
    return (m_Viewer.GetYConfig().GetZoom() - 1) * GetSize().GetHeight();
}

void CGUISurfaceColorMapDrawer::Draw(Graphics::IDrawSurface& surface) const
{
    const Core::C2DSize size = GetSize();
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    const bool xUp = m_Orientation == kXUp;
    const double nx = UncappedSamples(m_Viewer.GetXConfig(), width, m_SampleRate);
    const double ny = UncappedSamples(m_Viewer.GetYConfig(), height, m_SampleRate);
    // Columns run over the width and rows over the height, whichever axis they show.
    const int columns = ColorMapPixels::CapSamples(xUp ? ny : nx, width);
    const int rows = ColorMapPixels::CapSamples(xUp ? nx : ny, height);
    m_LastGrid = Core::C2DSize(columns, rows);

    Graphics::CDIBBitmap& bitmap = *m_pBitmap;
    const Core::C2DSize held = bitmap.GetSize();
    const int neededWidth = std::max(width, columns);
    const int neededHeight = std::max(height, rows);
    // Width and height grow independently: a held 400 by 100 bitmap that needs 300 by 200 becomes
    // 400 by 200.
    if (held.GetWidth() < neededWidth || held.GetHeight() < neededHeight)
        Graphics::Resize(bitmap,
                         Core::C2DSize(std::max(held.GetWidth(), neededWidth), std::max(held.GetHeight(), neededHeight)));

    // Fetched after the resize, which may replace the pixel storage.
    auto* pPixels = static_cast<std::uint32_t*>(bitmap.GetPixels());
    // Two points per direction are the least that give a spacing; one would divide by zero below.
    if (pPixels != nullptr && columns > 1 && rows > 1)
    {
        const int alpha = ColorMapPixels::AlphaByte(m_dOpacity);
        // Rows are as far apart as the bitmap is wide, which can be more than the grid's columns.
        const auto stride = static_cast<size_t>(bitmap.GetSize().GetWidth());
        // The first and last points fall on the axis ends: 5 columns give u = 0, 0.25, 0.5, 0.75
        // and 1.
        const double du = 1.0 / (columns - 1);
        const double dv = 1.0 / (rows - 1);
        double u = 0;
        for (int column = 0; column < columns; ++column, u += du)
        {
            double v = 0;
            // Starts at the bottom row with v = 0, so that values rise up the image.
            for (int row = rows - 1; row >= 0; --row, v += dv)
            {
                // The viewer takes x before y, so with x upwards the vertical v goes first.
                const double value = xUp ? m_Viewer.GetPositionAt(true, v, u) : m_Viewer.GetPositionAt(true, u, v);
                Graphics::RGBColor color;
                Graphics::InterpolateHsv(m_Colors, color, value);
                pPixels[static_cast<size_t>(row) * stride + static_cast<size_t>(column)] =
                    ColorMapPixels::PackPixel(color, alpha);
            }
        }
        // The column and the row after the grid repeat its last ones: the bilinear filter reads half
        // a pixel beyond the grid, which would otherwise fade into the unused part of the bitmap.
        const Core::C2DSize bitmapSize = bitmap.GetSize();
        const bool padColumn = columns < bitmapSize.GetWidth();
        const int paddedRows = rows < bitmapSize.GetHeight() ? rows + 1 : rows;
        for (int row = 0; row < paddedRows; ++row)
        {
            std::uint32_t* pRow = pPixels + static_cast<size_t>(row) * stride;
            // Runs after the last grid row has had its extra column, so copying one pixel more
            // fills the corner as well: with 5 columns, 6 pixels are copied.
            if (row == rows)
                std::copy(pRow - stride, pRow - stride + columns + (padColumn ? 1 : 0), pRow);
            else if (padColumn)
                pRow[columns] = pRow[columns - 1];
        }
    }
    surface.GetSettings().SetAntialias(4);
    // Drawn at full opacity because the pixels already carry the alpha; applying it again would
    // turn 0.5 into 0.25.
    ColorMapPixels::DrawStretched(surface, bitmap, Core::C2DRectangle(0, 0, columns, rows),
                                  Core::C2DRectangle(0, 0, width, height), 1.0);
}

} // namespace Vantry::DataModel::GUIWidgets

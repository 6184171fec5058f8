/*
 * Draws a captured surface as a grid of OpenGL quads coloured by height. The viewer supplies the
 * grid resolution, start positions and heights, and m_Colors turns each height into a colour
 * between the low and high colours. DrawSelf walks the grid column by column and keeps just two
 * columns of samples, so each grid point is evaluated once per draw. Changes of colour or style
 * end in OnChildChanged.
 */
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cmath>

namespace Vantry::GUI::OpenGL {

namespace {

// Grid points along an axis and the divisor of its positions: one point per step when the axis
// has steps, else 128; an axis finer than the limit is sampled at the limit's points over its
// whole length.
void GridOfAxis(const DataModel::Controls::IParamViewerConfig& config, int& points, double& divisor)
{
    const double steps = config.GetZoomedStepsCount();
    if (steps == -1.0)
        points = 128;
    else if (!(steps + 0.5 < C3DColorSurface::kMaxGridPoints + 1.0))
    {
        points = C3DColorSurface::kMaxGridPoints;
        divisor = points - 1.0;
        return;
    }
    else
        points = steps + 0.5 >= 0 ? static_cast<int>(steps + 0.5) : 0;
    // Positions advance by 1 / divisor, so 50 steps give 50 points spaced 1/49 apart. Without
    // steps the 128 points are 1/127 apart. A single step gives a divisor of 0, which DrawSelf
    // must reject before dividing.
    divisor = steps > 1 ? steps - 1.0 : points - 1.0;
}

} // namespace

C3DColorSurface::C3DColorSurface(const DataModel::Objects::IConstCaptureSurface* pSurface) : m_Viewer(pSurface)
{
    Graphics::RgbToHsv(m_Colors, m_LowColor);
    Graphics::RgbToHsvEnd(m_Colors, m_HighColor);
    // Both ends of the colour range are set before listening starts; the destructor removes the
    // listener while both members still exist.
    m_Viewer.GetChangedEvent().AddListener(&m_ChangeCommand);
}

C3DColorSurface::~C3DColorSurface()
{
    m_Viewer.GetChangedEvent().RemoveAllListeners(&m_ChangeCommand);
}

void C3DColorSurface::SetLowColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const Graphics::RGBColor color{red, green, blue};
    // An unchanged colour returns here, so setting it again causes no change notification.
    if (color == m_LowColor)
        return;
    m_LowColor = color;
    Graphics::RgbToHsv(m_Colors, color);
    OnChildChanged();
}

void C3DColorSurface::SetHighColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const Graphics::RGBColor color{red, green, blue};
    if (color == m_HighColor)
        return;
    m_HighColor = color;
    Graphics::RgbToHsvEnd(m_Colors, color);
    OnChildChanged();
}

void C3DColorSurface::SetDrawStyle(int style)
{
    if (style == m_DrawStyle)
        return;
    m_DrawStyle = style;
    OnChildChanged();
}

void C3DColorSurface::DrawSelf()
{
    int nx = 0, ny = 0;
    double sx = 0, sy = 0;
    GridOfAxis(m_Viewer.GetXConfig(), nx, sx);
    GridOfAxis(m_Viewer.GetYConfig(), ny, sy);
    // A quad needs two points along each axis; this also keeps a zero divisor from being used.
    if (nx < 2 || ny < 2)
        return;
    const auto rows = static_cast<size_t>(ny);
    m_RowZ.resize(rows);
    m_RowColors.resize(rows * 3);
    m_NextZ.resize(rows);
    m_NextColors.resize(rows * 3);
    // These stay bound to the m_Next buffers; the swaps below exchange contents, not references.
    std::vector<double>& z = m_NextZ;
    std::vector<double>& colors = m_NextColors;

    glPolygonMode(GL_FRONT_AND_BACK,
                  m_DrawStyle == e3DDrawStylePoints      ? GL_POINT
                  : m_DrawStyle == e3DDrawStyleWireframe ? GL_LINE
                                                          : GL_FILL);
    // OpenGL accepts little besides vertex data until glEnd, so the evaluations in between must
    // not issue other GL commands.
    glBegin(GL_QUADS);
    const double opacity = GetOpacity();
    double x0 = m_Viewer.GetXConfig().GetStartPosition(false);
    const double y0 = m_Viewer.GetYConfig().GetStartPosition(false);
    auto evaluate = [this](double x, double y, double& height, double* pColor) {
        height = m_Viewer.GetPositionAt(false, x, y);
        // Only the colour lookup is clamped to 0..1; the vertex keeps the unclamped height.
        Graphics::HsvToGray(m_Colors, pColor[0], pColor[1], pColor[2], std::clamp(height, 0.0, 1.0));
    };
    {
        double y = y0;
        // Adds up y exactly as the main loop does, so adjoining columns share the same y values.
        for (size_t j = 0; j < rows; ++j, y += 1.0 / sy)
            evaluate(x0, y, m_RowZ[j], &m_RowColors[3 * j]);
    }
    auto vertex = [opacity](double x, double y, double height, const double* pColor) {
        glColor4d(pColor[0], pColor[1], pColor[2], opacity);
        glVertex3d(x, y, height);
    };
    for (int i = 1; i < nx; ++i)
    {
        const double x1 = x0 + 1.0 / sx;
        double y = y0;
        evaluate(x1, y, z[0], &colors[0]);
        for (size_t j = 0; j + 1 < rows; ++j)
        {
            const double yNext = y + 1.0 / sy;
            evaluate(x1, yNext, z[j + 1], &colors[3 * (j + 1)]);
            // The four corners go around the quad's edge; in another order its sides would cross.
            vertex(x0, y, m_RowZ[j], &m_RowColors[3 * j]);
            vertex(x1, y, z[j], &colors[3 * j]);
            vertex(x1, yNext, z[j + 1], &colors[3 * (j + 1)]);
            vertex(x0, yNext, m_RowZ[j + 1], &m_RowColors[3 * (j + 1)]);
            y = yNext;
        }
        // The right column becomes the next strip's left one, and the old buffer is reused for new
        // samples.
        m_RowZ.swap(z);
        m_RowColors.swap(colors);
        x0 = x1;
    }
    glEnd();
}

} // namespace Vantry::GUI::OpenGL

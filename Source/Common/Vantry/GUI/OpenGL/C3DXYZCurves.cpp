/*
 * Samples two curves at evenly spaced parameters and draws the resulting points as a line, then as
 * a half-transparent curtain reaching to the curves' default values. Changes of either viewer, the
 * colour or the count go through OnChildChanged, so they cause a redraw only while the object is
 * visible. DrawSelf evaluates both curves anew on each call and keeps no points.
 */
#include "Vantry/GUI/OpenGL/C3DXYZCurves.h"

#include <OpenGL/gl.h>

#include <algorithm>

namespace Vantry::GUI::OpenGL {

C3DXYZCurves::C3DXYZCurves(const DataModel::Objects::IConstCaptureCurve* pXCurve,
                           const DataModel::Objects::IConstCaptureCurve* pYCurve)
    : m_XViewer(pXCurve), m_YViewer(pYCurve)
{
    m_XViewer.GetChangedEvent().AddListener(&m_ChangeCommand);
    m_YViewer.GetChangedEvent().AddListener(&m_ChangeCommand);
}

C3DXYZCurves::~C3DXYZCurves()
{
    m_XViewer.GetChangedEvent().RemoveAllListeners(&m_ChangeCommand);
    m_YViewer.GetChangedEvent().RemoveAllListeners(&m_ChangeCommand);
}

void C3DXYZCurves::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const Graphics::RGBColor color{red, green, blue};
    if (color == m_Color)
        return;
    m_Color = color;
    OnChildChanged();
}

void C3DXYZCurves::SetPositionsCount(int count)
{
    if (count == m_PositionsCount)
        return;
    m_PositionsCount = count;
    OnChildChanged();
}

void C3DXYZCurves::DrawSelf()
{
    if (m_PositionsCount <= 1)
        return;
    const long long n = std::min<long long>(m_PositionsCount, kMaxPositions);
    const DataModel::Controls::IParamViewerConfig& xAxisOfX = m_XViewer.GetXConfig();
    const DataModel::Controls::IParamViewerConfig& xAxisOfY = m_YViewer.GetXConfig();
    const double startX = xAxisOfX.GetStartPosition(false);
    // n is at least 2 here, so the divisor is not zero. Dividing by n - 1 puts the last index on
    // the end position: from 0 to 1 with n = 5 the step is 0.25 and index 4 gives 1.
    const double stepX = (xAxisOfX.GetEndPosition(false) - startX) / static_cast<double>(n - 1);
    const double startY = xAxisOfY.GetStartPosition(false);
    const double stepY = (xAxisOfY.GetEndPosition(false) - startY) / static_cast<double>(n - 1);
    // The point of parameter index i: the curves' positions there, z the parameters' mean.
    auto point = [&](long long i, double& x, double& y, double& z) {
        const double tx = startX + static_cast<double>(i) * stepX;
        const double ty = startY + static_cast<double>(i) * stepY;
        x = m_XViewer.GetPositionAt(false, tx);
        y = m_YViewer.GetPositionAt(false, ty);
        z = (tx + ty) / 2;
    };
    const float red = static_cast<float>(m_Color.red) / 255.0f;
    const float green = static_cast<float>(m_Color.green) / 255.0f;
    const float blue = static_cast<float>(m_Color.blue) / 255.0f;
    const float opacity = GetOpacity();
    double x = 0, y = 0, z = 0;

    glBegin(GL_LINES);
    glColor4f(red, green, blue, opacity);
    for (long long i = 0; i < n; ++i)
    {
        point(i, x, y, z);
        glVertex3d(x, y, z);
        // GL_LINES takes vertices in pairs, so inner points are sent twice: n = 4 sends 0 1 1 2 2
        // 3, three joined segments.
        if (i != 0 && i != n - 1)
            glVertex3d(x, y, z);
    }
    glEnd();

    glBegin(GL_QUADS);
    glColor4f(red, green, blue, opacity * 0.5f);
    const double dx = m_XViewer.GetYConfig().GetDefaultPosition(false);
    const double dy = m_YViewer.GetYConfig().GetDefaultPosition(false);
    point(0, x, y, z);
    glVertex3d(dx, dy, z);
    glVertex3d(x, y, z);
    for (long long i = 1; i < n; ++i)
    {
        point(i, x, y, z);
        // The first two vertices close the quad opened by the previous point, the next two open
        // another, in the order that keeps the outline from crossing. The pair opened by the last
        // point stays incomplete and OpenGL ignores it.
        glVertex3d(x, y, z);
        glVertex3d(dx, dy, z);
        glVertex3d(dx, dy, z);
        glVertex3d(x, y, z);
    }
    glEnd();
}

} // namespace Vantry::GUI::OpenGL

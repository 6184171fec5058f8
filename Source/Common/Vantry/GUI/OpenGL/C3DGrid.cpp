#include "Vantry/GUI/OpenGL/C3DGrid.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <cmath>

namespace Vantry::GUI::OpenGL {

namespace {

struct SAxis
{
    double start; // a
    double end;   // b
    double origin; // c, the default position
    double step;
    // Lines from the origin towards the end (the origin's included), then from the origin
    // towards the start.
    long long upCount;
    long long downCount;
};

// How many k from first on pass the test (true, then false along k), at most the limit: the
// count is estimated from the bound on k, then settled on the test itself so that rounding
// picks the same lines as a walk would.
template <class Test>
long long CountWhile(double bound, long long first, long long limit, Test test)
{
    long long count = 0;
    if (bound > static_cast<double>(first))
        count = bound - static_cast<double>(first) >= static_cast<double>(limit)
                    ? limit
                    : static_cast<long long>(std::ceil(bound)) - first;
    while (count > 0 && !test(first + count - 1))
        --count;
    while (count < limit && test(first + count))
        ++count;
    return count;
}

// The axis's positions and line counts; false when it draws no lines (positions that are not
// finite).
bool MakeAxis(const DataModel::Controls::IParamViewerConfig& config, double n, SAxis& axis)
{
    axis.start = config.GetStartPosition(false);
    axis.end = config.GetEndPosition(false);
    axis.origin = config.GetDefaultPosition(false);
    axis.step = 1.0 / (std::min(n, static_cast<double>(C3DGrid::kMaxLines)) - 1.0);
    axis.upCount = 0;
    axis.downCount = 0;
    if (!std::isfinite(axis.start) || !std::isfinite(axis.end) || !std::isfinite(axis.origin))
        return false;
    const double a = axis.start, b = axis.end, c = axis.origin, step = axis.step;
    // Lines at c + k step (k = 0, 1, ...) while below b + step / 4, then at c - k step (k = 1,
    // 2, ...) while above a - step / 4; only the first lines of a longer walk.
    axis.upCount = CountWhile((b - c) / step + 0.25, 0, C3DGrid::kMaxLines,
                              [=](long long k) { return c + static_cast<double>(k) * step < b + step / 4; });
    axis.downCount = CountWhile((c - a) / step + 0.25, 1, C3DGrid::kMaxLines - axis.upCount,
                                [=](long long k) { return c - static_cast<double>(k) * step > a - step / 4; });
    return true;
}

// Calls line(p) at the axis's line positions in walking order.
template <class Line>
void WalkAxis(const SAxis& axis, Line line)
{
    for (long long k = 0; k < axis.upCount; ++k)
        line(axis.origin + static_cast<double>(k) * axis.step);
    for (long long k = 1; k <= axis.downCount; ++k)
        line(axis.origin - static_cast<double>(k) * axis.step);
}

// The steps count of an axis: its own, 11 when it has none.
double StepsOf(const DataModel::Controls::IParamViewerConfig& config)
{
    const int steps = config.GetStepsCount();
    return steps == -1 ? 11.0 : steps;
}

} // namespace

C3DGrid::C3DGrid(const DataModel::Objects::IConstParamInfo* pXInfo, const DataModel::Objects::IConstParamInfo* pYInfo,
                 const DataModel::Objects::IConstParamInfo* pZInfo)
    : m_XConfig(pXInfo), m_YConfig(pYInfo), m_ZConfig(pZInfo)
{
    m_XConfig.GetChangedEvent().AddListener(&m_ChangeCommand);
    m_YConfig.GetChangedEvent().AddListener(&m_ChangeCommand);
    m_ZConfig.GetChangedEvent().AddListener(&m_ChangeCommand);
}

C3DGrid::~C3DGrid()
{
    m_XConfig.GetChangedEvent().RemoveAllListeners(&m_ChangeCommand);
    m_YConfig.GetChangedEvent().RemoveAllListeners(&m_ChangeCommand);
    m_ZConfig.GetChangedEvent().RemoveAllListeners(&m_ChangeCommand);
}

void C3DGrid::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const Graphics::RGBColor color{red, green, blue};
    if (color == m_Color)
        return;
    m_Color = color;
    OnChildChanged();
}

void C3DGrid::DrawSelf()
{
    const DataModel::Controls::IParamViewerConfig* configs[3] = {&m_XConfig, &m_YConfig, &m_ZConfig};
    double n[3];
    for (int i = 0; i < 3; ++i)
    {
        n[i] = StepsOf(*configs[i]);
        if (n[i] <= 1)
            return;
    }
    for (int i = 0; i < 3; ++i)
    {
        const double steps = configs[i]->GetZoomedStepsCount();
        if (steps > 1)
            n[i] = steps;
    }
    constexpr float kByteScale = 0.003921569f;
    glColor4f(m_Color.red * kByteScale, m_Color.green * kByteScale, m_Color.blue * kByteScale, GetOpacity());
    glBegin(GL_LINES);
    SAxis x{}, y{}, z{};
    const bool drawX = MakeAxis(m_XConfig, n[0], x);
    const bool drawY = MakeAxis(m_YConfig, n[1], y);
    const bool drawZ = MakeAxis(m_ZConfig, n[2], z);
    if (drawX)
        WalkAxis(x, [&](double p) {
            glVertex3d(p, y.start, z.origin);
            glVertex3d(p, y.end, z.origin);
            glVertex3d(p, y.origin, z.start);
            glVertex3d(p, y.origin, z.end);
        });
    if (drawY)
        WalkAxis(y, [&](double p) {
            glVertex3d(x.start, p, z.origin);
            glVertex3d(x.end, p, z.origin);
            glVertex3d(x.origin, p, z.start);
            glVertex3d(x.origin, p, z.end);
        });
    if (drawZ)
        WalkAxis(z, [&](double p) {
            glVertex3d(x.origin, y.start, p);
            glVertex3d(x.origin, y.end, p);
            glVertex3d(x.start, y.origin, p);
            glVertex3d(x.end, y.origin, p);
        });
    glEnd();
}

} // namespace Vantry::GUI::OpenGL

/*
 * Turns an analysed model into a map between variable settings and a unit square. Build rotates
 * the samples into component coordinates, takes the last two columns as x (v - 1) and y (v - 2),
 * since eigenvalues ascend, then adds corners and triangulates. Project goes from a setting to the
 * square; Synthesize finds the triangle under a point and blends its three rows back into a
 * setting. Points and ranges are kept from Build, but the eigenvectors are read from the model at
 * each call, so run Build again after a new analysis.
 */
#include "Vantry/Math/PCAProjection.h"

#include "Vantry/Math/DelaunayTriangulation.h"

#include <cmath>
#include <stdexcept>

namespace Vantry::Math {

namespace {

// Sets row of points to the corner on A's first component and B's second component; the
// other components blend A and B, each weighted by the corner's distance to the other.
void SetCorner(Eigen::MatrixXd& points, Eigen::Index row, Eigen::Index a, Eigen::Index b)
{
    const Eigen::Index v = points.cols();
    points(row, v - 1) = points(a, v - 1);
    points(row, v - 2) = points(b, v - 2);
    // The corner shares one main coordinate with each source, so its distance to A lies only along
    // v - 2 and to B only along v - 1. With dA = 1 and dB = 3, s is 10: A, the nearer, weighs 0.9
    // and B 0.1. When s is 0 the corner coincides with both and they count half each.
    const double dA = points(row, v - 2) - points(a, v - 2);
    const double dB = points(row, v - 1) - points(b, v - 1);
    const double s = dA * dA + dB * dB;
    for (Eigen::Index j = 0; j < v - 2; ++j)
    {
        if (s == 0)
            points(row, j) = points(b, j) * 0.5 + points(a, j) * 0.5;
        else
            points(row, j) = points(b, j) * (dA * dA) / s + points(a, j) * (dB * dB) / s;
    }
}

// Applies a v x v matrix to the row vector held by values.
void Transform(std::span<double> values, const Eigen::MatrixXd& matrix)
{
    Eigen::Map<Eigen::RowVectorXd> row(values.data(), static_cast<Eigen::Index>(values.size()));
    // The row is both operand and target, so the product is completed in a temporary before the
    // caller's memory is overwritten.
    row = (row * matrix).eval();
}

} // namespace

PCAProjection::PCAProjection(const PCAModel* pModel) : m_pModel(pModel) {}

void PCAProjection::Build()
{
    if (m_pModel == nullptr)
        return;
    const Eigen::Index v = m_pModel->GetVariablesCount();
    const Eigen::MatrixXd& samples = m_pModel->GetSamples();
    // After a model reset the samples have 0 columns while the variable count stays, hence the
    // separate column check.
    if (v < 2 || samples.cols() != v || !m_pModel->IsAnalysisSized())
        return;
    // The mean is not subtracted, which matches Project: it rotates raw values too, so both use
    // the same coordinates.
    const Eigen::MatrixXd projected = samples * m_pModel->GetEigenvectors();
    if (projected.size() == 0)
        return;

    const Eigen::Index n = projected.rows();
    const Eigen::RowVectorXd lo = projected.colwise().minCoeff();
    const Eigen::RowVectorXd hi = projected.colwise().maxCoeff();
    m_min1 = lo(v - 1);
    m_max1 = hi(v - 1);
    m_min2 = lo(v - 2);
    m_max2 = hi(v - 2);

    m_points.resize(n + 4, v);
    m_points.topRows(n) = projected;

    // The last sample at each extreme.
    Eigen::Index a1 = 0;
    Eigen::Index b1 = 0;
    Eigen::Index a2 = 0;
    Eigen::Index b2 = 0;
    for (Eigen::Index i = 0; i < n; ++i)
    {
        if (projected(i, v - 1) == m_min1)
            a1 = i;
        if (projected(i, v - 1) == m_max1)
            b1 = i;
        if (projected(i, v - 2) == m_min2)
            a2 = i;
        if (projected(i, v - 2) == m_max2)
            b2 = i;
    }
    // In the unit square these are (0, 0), (1, 0), (0, 1) and (1, 1), so the points span the whole
    // rectangle and not just the hull of the samples.
    SetCorner(m_points, n, a1, a2);
    SetCorner(m_points, n + 1, b1, a2);
    SetCorner(m_points, n + 2, a1, b2);
    SetCorner(m_points, n + 3, b1, b2);

    std::vector<double> coordinates(static_cast<size_t>(2 * (n + 4)));
    for (Eigen::Index i = 0; i < n + 4; ++i)
    {
        coordinates[2 * i] = m_points(i, v - 1);
        coordinates[2 * i + 1] = m_points(i, v - 2);
    }
    try
    {
        const DelaunayTriangulation triangulation(coordinates);
        m_triangles = triangulation.GetTriangles();
    }
    catch (const std::runtime_error&)
    {
        // Points and ranges stay valid, so Project still works while Synthesize finds no triangle
        // and returns -1.
        m_triangles.clear();
    }
}

Eigen::Index PCAProjection::GetMatchingColumns(std::span<const double> values) const
{
    const Eigen::Index v = m_points.cols();
    // Before a successful Build m_points has no columns, so this also catches an unbuilt
    // projection.
    if (v < 2 || m_pModel == nullptr || static_cast<Eigen::Index>(values.size()) != v)
        return 0;
    const Eigen::MatrixXd& vectors = m_pModel->GetEigenvectors();
    const Eigen::MatrixXd& transposed = m_pModel->GetEigenvectorsTransposed();
    if (vectors.rows() != v || vectors.cols() != v || transposed.rows() != v || transposed.cols() != v)
        return 0;
    return v;
}

void PCAProjection::Project(std::span<double> values, double& x, double& y) const
{
    const Eigen::Index v = GetMatchingColumns(values);
    if (v == 0)
        return;
    Transform(values, m_pModel->GetEigenvectors());
    x = 0.0;
    y = 0.0;
    if (m_min1 != m_max1 && m_max2 != m_min2)
    {
        // Not clamped: with a range of -2 to 6, coordinate 2 gives 0.5 and coordinate 10 gives
        // 1.5.
        x = (values[v - 1] - m_min1) / (m_max1 - m_min1);
        y = (values[v - 2] - m_min2) / (m_max2 - m_min2);
    }
}

int32_t PCAProjection::Synthesize(std::span<double> values, double x, double y) const
{
    const Eigen::Index v = GetMatchingColumns(values);
    if (v == 0)
        return -1;
    const double px = m_min1 + (m_max1 - m_min1) * x;
    const double py = m_min2 + (m_max2 - m_min2) * y;
    // Set before the search, so a point outside the triangles still keeps its two main components.
    values[v - 1] = px;
    values[v - 2] = py;

    int32_t result = -1;
    for (size_t t = 0; t + 2 < m_triangles.size(); t += 3)
    {
        const Eigen::Index i0 = static_cast<Eigen::Index>(m_triangles[t]);
        const Eigen::Index i1 = static_cast<Eigen::Index>(m_triangles[t + 1]);
        const Eigen::Index i2 = static_cast<Eigen::Index>(m_triangles[t + 2]);
        const double x0 = m_points(i0, v - 1);
        const double y0 = m_points(i0, v - 2);
        const double x1 = m_points(i1, v - 1);
        const double y1 = m_points(i1, v - 2);
        const double x2 = m_points(i2, v - 1);
        const double y2 = m_points(i2, v - 2);

        // Barycentric weights; comparisons with NaN fail, so a flat triangle is skipped.
        const double den = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
        const double l0 = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) / den;
        if (!(l0 >= 0 && l0 <= 1))
            continue;
        const double l1 = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) / den;
        if (!(l1 >= 0 && l1 <= 1))
            continue;
        // Rounding can push a point on an edge to l2 = -1e-12, and the triangle would then be
        // refused; tiny values of either sign become 0.
        double l2 = 1 - l0 - l1;
        if (std::fabs(l2) < 1e-6)
            l2 = 0;
        if (!(l2 >= 0 && l2 <= 1))
            continue;

        for (Eigen::Index j = 0; j < v - 2; ++j)
            values[j] = m_points(i0, j) * l0 + m_points(i1, j) * l1 + m_points(i2, j) * l2;
        // Ties go to i2 over i1 and to i0 over both: weights 0.2, 0.4, 0.4 give i2, while 0.4,
        // 0.4, 0.2 give i0. The result may be a corner row, n or above.
        if (l1 > l0 && l1 > l2)
            result = static_cast<int32_t>(i1);
        else if (l2 > l0)
            result = static_cast<int32_t>(i2);
        else
            result = static_cast<int32_t>(i0);
        break;
    }

    Transform(values, m_pModel->GetEigenvectorsTransposed());
    return result;
}

} // namespace Vantry::Math

#pragma once

#include "Vantry/Math/PCAModel.h"

#include <Eigen/Dense>

#include <cstdint>
#include <span>
#include <vector>

namespace Vantry::Math {

// The samples of an analysed model placed on the plane of its two main components
// (x = first, y = second), with four corner points added and triangulated, so that any
// setting can be projected onto the unit square and any point of the square synthesised
// back into a setting interpolated between the samples.
class PCAProjection
{
public:
    // The model is not owned and must outlive the projection. No points, no triangles.
    explicit PCAProjection(const PCAModel* pModel);

    // Places the model's samples and the corners and triangulates them. Nothing changes
    // when the model has fewer than two variables, no samples or no matching analysis.
    void Build();
    // Replaces values (one per variable) by their component coordinates and gives the
    // setting's position in the unit square ((0, 0) when a range is empty). Does nothing
    // when the projection has fewer than two columns or values or the model's analysis
    // do not match it.
    void Project(std::span<double> values, double& x, double& y) const;
    // Writes into values the setting for the point (x, y) of the unit square and returns
    // the row of the point that weighs most, or -1 outside every triangle (the two main
    // components are then still set and the caller's other values transformed back).
    // Returns -1 with values untouched when the sizes do not match.
    int32_t Synthesize(std::span<double> values, double x, double y) const;

    // Rows 0 ... n - 1: the samples in component coordinates; rows n ... n + 3: corners.
    const Eigen::MatrixXd& GetPoints() const { return m_points; }
    // Three row indices of GetPoints per triangle.
    const std::vector<uint64_t>& GetTriangles() const { return m_triangles; }
    double GetMin1() const { return m_min1; }
    double GetMax1() const { return m_max1; }
    double GetMin2() const { return m_min2; }
    double GetMax2() const { return m_max2; }

private:
    // Points columns, when the model's analysis and the caller's values match them; else 0.
    Eigen::Index GetMatchingColumns(std::span<const double> values) const;

    const PCAModel* m_pModel;
    Eigen::MatrixXd m_points;
    double m_min1 = 0.0;
    double m_max1 = 0.0;
    double m_min2 = 0.0;
    double m_max2 = 0.0;
    std::vector<uint64_t> m_triangles;
};

} // namespace Vantry::Math

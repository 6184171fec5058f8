/*
 * Collects samples as matrix rows and derives principal axes from them on request. AddSample and
 * SetSamples only store data and mark the model dirty; Analyze does the decomposition, and
 * GetExplainedVariance and ProjectSamples read whatever the last Analyze left. Call Analyze after
 * changing samples, because the const readers never start it themselves.
 */
#include "Vantry/Math/PCAModel.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <utility>

namespace Vantry::Math {

PCAModel::PCAModel(int32_t variablesCount) : m_variablesCount(std::max<int32_t>(variablesCount, 0)) {}

void PCAModel::SetVariablesCount(int32_t variablesCount)
{
    variablesCount = std::max<int32_t>(variablesCount, 0);
    if (variablesCount == m_variablesCount)
        return;
    m_variablesCount = variablesCount;
    Reset();
}

void PCAModel::Reset()
{
    m_samples.resize(0, 0);
    m_eigenvalues.resize(0, 0);
    m_eigenvectors.resize(0, 0);
    m_eigenvectorsTransposed.resize(0, 0);
    m_dirty = true;
}

bool PCAModel::AddSample(std::span<const double> values)
{
    if (values.size() != static_cast<size_t>(m_variablesCount))
        return false;
    const Eigen::Index row = m_samples.rows();
    // Keeps the earlier rows while growing; for the first sample it also turns the 0 x 0 matrix
    // into 1 x m_variablesCount.
    m_samples.conservativeResize(row + 1, m_variablesCount);
    for (int32_t j = 0; j < m_variablesCount; ++j)
        m_samples(row, j) = values[j];
    m_dirty = true;
    return true;
}

bool PCAModel::SetSamples(Eigen::MatrixXd samples)
{
    if (samples.cols() != m_variablesCount)
        return false;
    m_samples = std::move(samples);
    m_dirty = true;
    return true;
}

void PCAModel::Analyze()
{
    if (!m_dirty || m_samples.size() == 0)
        return;
    const Eigen::RowVectorXd mean = m_samples.colwise().mean();
    const Eigen::MatrixXd centred = m_samples.rowwise() - mean;
    // Not divided by the sample count: that would scale all eigenvalues alike and change neither
    // the axes nor their shares.
    const Eigen::MatrixXd scatter = centred.transpose() * centred;
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(scatter, Eigen::ComputeEigenvectors);
    m_eigenvalues = solver.eigenvalues();
    m_eigenvectors = solver.eigenvectors();
    // The eigenvectors are orthonormal, so the transpose is also the inverse and leads back from
    // component coordinates to variables.
    m_eigenvectorsTransposed = m_eigenvectors.transpose();
    m_dirty = false;
}

double PCAModel::GetExplainedVariance(int32_t k) const
{
    const Eigen::Index count = m_eigenvalues.size();
    const double total = m_eigenvalues.sum();
    const Eigen::Index largest = std::min<Eigen::Index>(k, count);
    // Eigenvalues ascend, so the largest sit at the tail: 1, 3, 6 with k = 2 give 9 / 10 = 0.9.
    // The guard handles k <= 0 and an empty 0 x 0 matrix, which has no column 0.
    const double part = largest > 0 ? m_eigenvalues.col(0).tail(largest).sum() : 0.0;
    return total != 0 ? part / total : part;
}

bool PCAModel::IsAnalysisSized() const
{
    const Eigen::Index v = m_samples.cols();
    return m_eigenvectors.rows() == v && m_eigenvectors.cols() == v && m_eigenvectorsTransposed.rows() == v &&
           m_eigenvectorsTransposed.cols() == v;
}

Eigen::MatrixXd PCAModel::ProjectSamples() const
{
    if (!IsAnalysisSized())
        return {};
    Eigen::MatrixXd projected = m_samples * m_eigenvectors;
    if (projected.size() == 0)
        return projected;
    const Eigen::RowVectorXd lo = projected.colwise().minCoeff();
    const Eigen::RowVectorXd hi = projected.colwise().maxCoeff();
    if ((hi.array() == lo.array()).all())
        return projected;
    for (Eigen::Index j = 0; j < projected.cols(); ++j)
    {
        // A column without range would divide by zero below.
        if (hi(j) == lo(j))
            projected.col(j).setZero();
        else
            projected.col(j) = (projected.col(j).array() - lo(j)) * (1.0 / (hi(j) - lo(j)));
    }
    return projected;
}

} // namespace Vantry::Math

#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <span>

namespace Vantry::Math {

// A set of samples (one row of variable values per sample) and its principal components:
// the eigen decomposition of the scatter matrix of the centred samples.
class PCAModel
{
public:
    // No samples, no analysis, dirty. A negative count counts as 0.
    explicit PCAModel(int32_t variablesCount);

    // Another count stores it and resets the model; the same count keeps everything.
    void SetVariablesCount(int32_t variablesCount);
    int32_t GetVariablesCount() const { return m_variablesCount; }
    // Drops the samples and the analysis; the model is dirty.
    void Reset();
    // Appends one sample of exactly GetVariablesCount values; false (nothing added) for
    // another number of values.
    bool AddSample(std::span<const double> values);
    // Replaces the samples by the rows of the matrix, which must have GetVariablesCount
    // columns; false (nothing changed) otherwise.
    bool SetSamples(Eigen::MatrixXd samples);
    // Analyses the samples when they changed since the last analysis; a model without
    // samples (or without variables) stays dirty.
    void Analyze();
    bool IsDirty() const { return m_dirty; }

    // Share of the k largest eigenvalues in the sum of all (the sum of the k largest when
    // the total is 0).
    double GetExplainedVariance(int32_t k) const;
    // Every sample in component coordinates, each column scaled to [0, 1] (returned as is
    // when no column has any range). Empty when the analysis does not match the samples.
    Eigen::MatrixXd ProjectSamples() const;

    const Eigen::MatrixXd& GetSamples() const { return m_samples; }
    // Increasing; the last one belongs to the first principal component.
    const Eigen::MatrixXd& GetEigenvalues() const { return m_eigenvalues; }
    // Column j is the unit eigenvector of eigenvalue j.
    const Eigen::MatrixXd& GetEigenvectors() const { return m_eigenvectors; }
    const Eigen::MatrixXd& GetEigenvectorsTransposed() const { return m_eigenvectorsTransposed; }

    // True when the analysis fits the samples: both v x v with v the samples' column count.
    bool IsAnalysisSized() const;

private:
    Eigen::MatrixXd m_samples;
    int32_t m_variablesCount;
    bool m_dirty = true;
    Eigen::MatrixXd m_eigenvalues;
    Eigen::MatrixXd m_eigenvectors;
    Eigen::MatrixXd m_eigenvectorsTransposed;
};

} // namespace Vantry::Math

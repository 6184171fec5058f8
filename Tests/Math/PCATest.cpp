/*
 * Checks a principal component model and the two-dimensional projection built on it. Samples go
 * into PCAModel, Analyze finds the eigenvectors, and PCAProjection::Build turns the samples into
 * points plus four corners joined by triangles. Project maps a setting to x and y, and Synthesize
 * goes back from x and y to a setting. Eigenvalues increase, so the first component is the last
 * column and the second is the one before it. The projection keeps a pointer to the model, and
 * Build has to be called again after the model changes.
 */
#include "Vantry/Math/PCAModel.h"
#include "Vantry/Math/PCAProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Vantry::Math::PCAModel;
using Vantry::Math::PCAProjection;

namespace {

using Sample = std::vector<double>;

// Adds the samples and analyses them, so the model comes back ready for a projection. The check is
// EXPECT_TRUE because the ASSERT macros work only in functions that return void.
PCAModel MakeModel(int v, const std::vector<Sample>& samples)
{
    PCAModel model(v);
    for (const Sample& sample : samples)
        EXPECT_TRUE(model.AddSample(sample));
    model.Analyze();
    return model;
}

void ExpectNear(const Sample& actual, const Sample& expected, double tolerance = 1e-9)
{
    // Stops before the loop if the sizes differ, since the loop indexes both vectors. It leaves
    // only this helper, not the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t j = 0; j < actual.size(); ++j)
        EXPECT_NEAR(actual[j], expected[j], tolerance) << "variable " << j;
}

// Four variables, six samples in general position.
const std::vector<Sample> kSamples{
    {1.0, 2.0, 0.5, 3.0}, {2.5, 0.5, 1.5, 1.0}, {0.2, 1.1, 2.2, 0.4},
    {3.0, 3.5, 0.1, 2.2}, {1.7, 2.9, 1.9, 0.3}, {0.9, 0.2, 0.7, 2.8},
};

TEST(PCAModelTest, ScatterIsNotDividedAndEigenvaluesIncrease)
{
    // Centred samples (-1, 0) and (1, 0): scatter diag(2, 0).
    const PCAModel model = MakeModel(2, {{0, 5}, {2, 5}});
    EXPECT_FALSE(model.IsDirty());
    ASSERT_EQ(model.GetEigenvalues().rows(), 2);
    ASSERT_EQ(model.GetEigenvalues().cols(), 1);
    EXPECT_NEAR(model.GetEigenvalues()(0), 0, 1e-12);
    EXPECT_NEAR(model.GetEigenvalues()(1), 2, 1e-12);
    // An eigenvector may come out with either sign, so only the size of its entry is compared.
    EXPECT_NEAR(std::fabs(model.GetEigenvectors()(0, 1)), 1, 1e-12) << "first component along variable 0";
    EXPECT_TRUE(model.GetEigenvectorsTransposed().isApprox(model.GetEigenvectors().transpose()));
}

TEST(PCAModelTest, ExplainedVariance)
{
    const PCAModel model = MakeModel(4, kSamples);
    const auto& values = model.GetEigenvalues();
    const double total = values.sum();
    EXPECT_DOUBLE_EQ(model.GetExplainedVariance(9), 1);
    EXPECT_DOUBLE_EQ(model.GetExplainedVariance(4), 1);
    // The two strongest components are the last two eigenvalues. Counts above the number of
    // variables give the whole, and counts of zero or less give nothing.
    EXPECT_DOUBLE_EQ(model.GetExplainedVariance(2), (values(2) + values(3)) / total);
    EXPECT_EQ(model.GetExplainedVariance(0), 0);
    EXPECT_EQ(model.GetExplainedVariance(-3), 0);

    // A zero total gives the part itself.
    EXPECT_EQ(MakeModel(2, {{1, 1}, {1, 1}}).GetExplainedVariance(2), 0);
}

TEST(PCAModelTest, DirtyStateAndVariablesCount)
{
    PCAModel model(3);
    // Analyze without samples has nothing to work on and leaves the model dirty.
    model.Analyze();
    EXPECT_TRUE(model.IsDirty()) << "an empty model is not analysed";
    EXPECT_TRUE(model.AddSample(Sample{1, 2, 3}));
    EXPECT_FALSE(model.AddSample(Sample{1, 2})) << "a sample of another size is refused";
    EXPECT_TRUE(model.AddSample(Sample{0, 2, 1}));
    // Three samples were offered, and the refused one left no row behind.
    EXPECT_EQ(model.GetSamples().rows(), 2);
    model.Analyze();
    EXPECT_FALSE(model.IsDirty());

    model.SetVariablesCount(3);
    EXPECT_EQ(model.GetSamples().rows(), 2) << "the same count keeps the samples";
    EXPECT_FALSE(model.IsDirty());
    // Another count makes the stored rows useless, so the samples and the eigenvectors go and the
    // model is dirty again.
    model.SetVariablesCount(2);
    EXPECT_EQ(model.GetSamples().size(), 0);
    EXPECT_EQ(model.GetEigenvectors().size(), 0);
    EXPECT_TRUE(model.IsDirty());
}

TEST(PCAModelTest, ProjectSamplesScalesColumns)
{
    const PCAModel model = MakeModel(4, kSamples);
    const Eigen::MatrixXd scaled = model.ProjectSamples();
    ASSERT_EQ(scaled.rows(), 6);
    ASSERT_EQ(scaled.cols(), 4);
    for (Eigen::Index j = 0; j < 4; ++j)
    {
        // Each column is scaled by its own smallest and largest value, so it reaches both 0 and 1.
        EXPECT_DOUBLE_EQ(scaled.col(j).minCoeff(), 0);
        EXPECT_DOUBLE_EQ(scaled.col(j).maxCoeff(), 1);
    }

    // Identical samples: the raw projection, not zeros.
    const PCAModel same = MakeModel(2, {{3, 4}, {3, 4}});
    const Eigen::MatrixXd raw = same.ProjectSamples();
    EXPECT_TRUE(raw.isApprox(same.GetSamples() * same.GetEigenvectors()));
    // Identical samples leave no range to divide by. The sample (3, 4) has length 5, so on any two
    // orthogonal axes one coordinate is at least 5 / sqrt(2) = 3.5, which neither zeros nor values
    // scaled to [0, 1] could reach.
    EXPECT_GT(raw.cwiseAbs().maxCoeff(), 1);
}

TEST(PCAModelTest, ProjectSamplesWithoutMatchingAnalysisIsEmpty)
{
    // The model has a sample but was never analysed, so there are no eigenvectors to multiply by.
    PCAModel model(2);
    ASSERT_TRUE(model.AddSample(Sample{1, 2}));
    EXPECT_EQ(model.ProjectSamples().size(), 0);
}

TEST(PCAProjectionTest, ThreeSamplesGiveSevenPoints)
{
    // No sample lies on the corner (min1, min2).
    const PCAModel model = MakeModel(2, {{1, 0}, {3, 1}, {0, 2}});
    PCAProjection projection(&model);
    projection.Build();
    // Three samples and four corners. The samples come first, so the corners start at index 3, and
    // Synthesize returns such an index.
    EXPECT_EQ(projection.GetPoints().rows(), 7);
    EXPECT_EQ(projection.GetPoints().cols(), 2);
    EXPECT_FALSE(projection.GetTriangles().empty());

    Sample values(2, 0.0);
    EXPECT_EQ(projection.Synthesize(values, 0, 0), 3) << "the corner (min1, min2)";
    EXPECT_EQ(projection.Synthesize(values, 1, 0), 4) << "the corner (max1, min2)";
}

TEST(PCAProjectionTest, CornersTakeExtremesAndBlendOtherComponents)
{
    const PCAModel model = MakeModel(4, kSamples);
    PCAProjection projection(&model);
    projection.Build();
    const Eigen::MatrixXd& points = projection.GetPoints();
    ASSERT_EQ(points.rows(), 10);
    const Eigen::Index n = 6;
    // Column 3 holds the first component and column 2 the second. A corner takes these two from
    // the extremes of the samples, which the lines below confirm over the sample rows alone.
    EXPECT_EQ(points(n, 3), projection.GetMin1());
    EXPECT_EQ(points(n, 2), projection.GetMin2());
    EXPECT_EQ(points(n + 3, 3), projection.GetMax1());
    EXPECT_EQ(points(n + 3, 2), projection.GetMax2());
    EXPECT_EQ(points.topRows(n).col(3).minCoeff(), projection.GetMin1());
    EXPECT_EQ(points.topRows(n).col(2).maxCoeff(), projection.GetMax2());

    // Corner n: A = the sample at min1, B = the sample at min2.
    Eigen::Index a = 0;
    Eigen::Index b = 0;
    points.topRows(n).col(3).minCoeff(&a);
    points.topRows(n).col(2).minCoeff(&b);
    // The corner shares min1 with A, so they are apart only in column 2; it shares min2 with B, so
    // they are apart only in column 3.
    const double dA = points(n, 2) - points(a, 2);
    const double dB = points(n, 3) - points(b, 3);
    const double s = dA * dA + dB * dB;
    // Each sample is weighted by the squared distance of the other one, so the nearer sample
    // counts more. With dA = 1 and dB = 2, A gets 4 / 5 and B gets 1 / 5.
    for (Eigen::Index j = 0; j < 2; ++j)
        EXPECT_NEAR(points(n, j), points(b, j) * dA * dA / s + points(a, j) * dB * dB / s, 1e-12);
}

TEST(PCAProjectionTest, SynthesisAtASampleGivesItBack)
{
    const PCAModel model = MakeModel(4, kSamples);
    PCAProjection projection(&model);
    projection.Build();
    for (size_t i = 0; i < kSamples.size(); ++i)
    {
        SCOPED_TRACE(i);
        // A copy, so the expected values stay untouched whatever Project leaves in the array.
        Sample values = kSamples[i];
        double x = -1;
        double y = -1;
        projection.Project(values, x, y);
        // Means x within [0, 1], with a little room for rounding at the ends.
        EXPECT_NEAR(x, 0.5, 0.5 + 1e-12);
        EXPECT_NEAR(y, 0.5, 0.5 + 1e-12);

        // Filled with a value that no sample has, so the result must come from x and y and not
        // from what the array held.
        Sample synthesized(4, 123.0);
        EXPECT_EQ(projection.Synthesize(synthesized, x, y), static_cast<int32_t>(i));
        ExpectNear(synthesized, kSamples[i]);
    }
}

TEST(PCAProjectionTest, PointOutsideGivesMinusOneAndTransformsBack)
{
    const PCAModel model = MakeModel(4, kSamples);
    PCAProjection projection(&model);
    projection.Build();
    // Outside the triangles the first two entries are taken as the weaker components, while both
    // 9s are replaced by the components that follow from y and x.
    Sample values{0.25, -0.5, 9, 9};
    EXPECT_EQ(projection.Synthesize(values, 1.5, -0.25), -1);

    Eigen::RowVectorXd components(4);
    // x = 1.5 runs half the range past max1, and y = -0.25 a quarter of the range below min2. The
    // eigenvectors are orthonormal, so multiplying by their transpose undoes the projection, and
    // no mean is added.
    components << 0.25, -0.5, projection.GetMin2() + (projection.GetMax2() - projection.GetMin2()) * -0.25,
        projection.GetMin1() + (projection.GetMax1() - projection.GetMin1()) * 1.5;
    const Eigen::RowVectorXd expected = components * model.GetEigenvectorsTransposed();
    ExpectNear(values, Sample(expected.data(), expected.data() + 4));
}

TEST(PCAProjectionTest, SingleVaryingVariableProjectsToOrigin)
{
    const PCAModel model = MakeModel(3, {{1, 2, 3}, {1, 7, 3}});
    EXPECT_NEAR(std::fabs(model.GetEigenvectors()(1, 2)), 1, 1e-12) << "first component along variable 1";
    PCAProjection projection(&model);
    projection.Build();
    // The samples differ in variable 1 alone, so the second component has no range. Project then
    // gives 0 for x as well, although x has a range: variable 1 at 4 lies 2 / 5 of the way from 2
    // to 7.
    EXPECT_EQ(projection.GetMin2(), projection.GetMax2());
    EXPECT_TRUE(projection.GetTriangles().empty()) << "all points on one line";
    for (const Sample& setting : {Sample{1, 2, 3}, Sample{0, 4, 8}})
    {
        Sample values = setting;
        double x = -1;
        double y = -1;
        projection.Project(values, x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    Sample values(3, 0.0);
    EXPECT_EQ(projection.Synthesize(values, 0.5, 0.5), -1);
}

// Sizes that do not fit never reach outside a matrix or the caller's array.
TEST(PCAProjectionTest, MismatchedSizesAreRefused)
{
    PCAModel model = MakeModel(2, {{0, 0}, {4, 1}, {1, 3}});
    PCAProjection projection(&model);
    projection.Build();

    Sample shortValues{1};
    double x = 7;
    double y = 7;
    // x and y start at 7, a value outside the usual range, to show that a refused call writes
    // neither of them.
    projection.Project(shortValues, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(shortValues, Sample{1});
    EXPECT_EQ(projection.Synthesize(shortValues, 0, 0), -1);
    Sample longValues(5, 1.0);
    EXPECT_EQ(projection.Synthesize(longValues, 0, 0), -1);
    EXPECT_EQ(longValues, Sample(5, 1.0));

    // The model changes under the projection: it keeps its points, and refuses to work
    // with eigenvectors of another size.
    model.SetVariablesCount(3);
    ASSERT_TRUE(model.AddSample(Sample{1, 2, 3}));
    ASSERT_TRUE(model.AddSample(Sample{3, 1, 0}));
    model.Analyze();
    projection.Build();
    EXPECT_EQ(projection.GetPoints().cols(), 3) << "rebuilt over the new model";
    model.Reset();
    projection.Build();
    // The six rows are the two samples and four corners of the last successful Build. The points
    // still have 3 columns, but after Reset there are no eigenvectors to go with them, so the
    // calls below do nothing.
    EXPECT_EQ(projection.GetPoints().rows(), 6) << "an empty model changes nothing";
    Sample values(3, 1.0);
    projection.Project(values, x, y);
    EXPECT_EQ(values, Sample(3, 1.0));
    EXPECT_EQ(projection.Synthesize(values, 0.5, 0.5), -1);
    EXPECT_EQ(values, Sample(3, 1.0));
}

TEST(PCAProjectionTest, FewerThanTwoVariablesBuildNothing)
{
    // One variable gives one component, and a plane needs two. The analysis itself still succeeds.
    const PCAModel model = MakeModel(1, {{1}, {2}, {5}});
    EXPECT_FALSE(model.IsDirty());
    PCAProjection projection(&model);
    projection.Build();
    EXPECT_EQ(projection.GetPoints().size(), 0);
    EXPECT_TRUE(projection.GetTriangles().empty());
    Sample values{3};
    double x = 0;
    double y = 0;
    projection.Project(values, x, y);
    EXPECT_EQ(values, Sample{3});
    EXPECT_EQ(projection.Synthesize(values, 0, 0), -1);
}

} // namespace

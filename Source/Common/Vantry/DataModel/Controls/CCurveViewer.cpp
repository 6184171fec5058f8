/*
 * Chains two axis configurations around one curve: the x configuration turns a position into a
 * value, the curve is evaluated there, and the y configuration turns the result into a position.
 * The batch methods also offer the two halves separately, split at the x values. The last x batch
 * is kept in mutable members that const methods write, so calls on one viewer must not run at the
 * same time.
 */
#include "Vantry/DataModel/Controls/CCurveViewer.h"

#include <algorithm>

namespace Vantry::DataModel::Controls {

namespace {

constexpr int kX = 0;
constexpr int kY = 1;

} // namespace

CCurveViewer::CCurveViewer(const Objects::IConstCaptureCurve* pCurve)
{
    ConnectCurve(pCurve);
}

CCurveViewer::~CCurveViewer() = default;

void CCurveViewer::SetVertical(bool vertical)
{
    if (vertical == m_bVertical)
        return;
    m_bVertical = vertical;
    NotifyConfigChanged();
}

bool CCurveViewer::IsVertical() const
{
    return m_bVertical;
}

IParamViewerConfig& CCurveViewer::GetXConfig()
{
    return GetConfig(kX);
}

const IParamViewerConfig& CCurveViewer::GetXConfig() const
{
    return GetConfig(kX);
}

IParamViewerConfig& CCurveViewer::GetYConfig()
{
    return GetConfig(kY);
}

const IParamViewerConfig& CCurveViewer::GetYConfig() const
{
    return GetConfig(kY);
}

const Objects::IConstCaptureCurve* CCurveViewer::GetCurve() const
{
    return GetObject();
}

double CCurveViewer::GetPositionAt(bool clamp, double xPosition) const
{
    const CParamViewerConfig& yConfig = GetConfig(kY);
    const Objects::IConstCaptureCurve* pCurve = GetObject();
    if (pCurve == nullptr)
        return yConfig.GetDefaultPosition(true);
    // Direct calls: this runs for every point of every drawn curve.
    const double x = GetConfig(kX).CParamViewerConfig::PositionToValue(xPosition);
    // The qualified call bypasses an override. With a linear x range of 0 to 10, position 0.5 asks
    // the curve at 5; a result of 3 on a linear y range of 0 to 6 gives 0.5.
    return yConfig.CParamViewerConfig::ValueToPosition(clamp, pCurve->GetValue().GetValue(x));
}

void CCurveViewer::GetPositionsAt(bool clamp, const double* pXPositions, double* pPositions, int count) const
{
    // pPositions first holds the x values and is then overwritten in place, so the curve's
    // GetValues must accept one array as both input and output.
    GetXValuesAt(pXPositions, pPositions, count);
    GetPositionsOfXValues(clamp, pPositions, pPositions, count);
}

void CCurveViewer::GetXValuesAt(const double* pXPositions, double* pXValues, int count) const
{
    if (count <= 0)
        return;
    const CParamViewerConfig& xConfig = GetConfig(kX);
    const CParamViewerConfig::SValueMapping mapping = xConfig.GetValueMapping();
    const auto n = static_cast<size_t>(count);
    // The positions are compared by content, since a caller may refill the same array. A NaN
    // position never equals itself, so a batch that holds one is computed again.
    if (n == m_KeptXPositions.size() && mapping == m_KeptXMapping &&
        std::equal(pXPositions, pXPositions + n, m_KeptXPositions.begin()))
    {
        std::copy(m_KeptXValues.begin(), m_KeptXValues.end(), pXValues);
        return;
    }
    // Kept before pXValues is written, so the result is right even when both pointers name the
    // same array.
    m_KeptXPositions.assign(pXPositions, pXPositions + n);
    xConfig.PositionsToValues(pXPositions, pXValues, count);
    m_KeptXValues.assign(pXValues, pXValues + n);
    m_KeptXMapping = mapping;
}

void CCurveViewer::GetPositionsOfXValues(bool clamp, const double* pXValues, double* pPositions, int count) const
{
    const CParamViewerConfig& yConfig = GetConfig(kY);
    const Objects::IConstCaptureCurve* pCurve = GetObject();
    if (pCurve == nullptr)
    {
        std::fill(pPositions, pPositions + count, yConfig.GetDefaultPosition(true));
        return;
    }
    pCurve->GetValue().GetValues(pXValues, pPositions, count);
    yConfig.ValuesToPositions(clamp, pPositions, pPositions, count);
}

void CCurveViewer::GetLargestPositionsOfXValues(bool clamp, const double* pXValues, const double* pXBounds,
                                                double* pPositions, int count) const
{
    const CParamViewerConfig& yConfig = GetConfig(kY);
    const Objects::IConstCaptureCurve* pCurve = GetObject();
    if (pCurve == nullptr)
    {
        std::fill(pPositions, pPositions + count, yConfig.GetDefaultPosition(true));
        return;
    }
    // The curve reduces its values before the y mapping, so a reversed y axis has no influence on
    // which value is picked.
    pCurve->GetValue().GetLargestValues(pXValues, pXBounds, pPositions, count);
    yConfig.ValuesToPositions(clamp, pPositions, pPositions, count);
}

void CCurveViewer::ConnectCurve(const Objects::IConstCaptureCurve* pCurve)
{
    if (ConnectObject(pCurve))
        Update();
}

void CCurveViewer::ConnectFollowed(const Objects::IConstCaptureCurve* pCurve)
{
    ConnectCurve(pCurve);
}

} // namespace Vantry::DataModel::Controls

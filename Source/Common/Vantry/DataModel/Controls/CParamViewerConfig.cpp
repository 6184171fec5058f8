/*
 * Converts between a param's values and positions along a control, where 0 to 1 is the visible
 * part. A value is normalized by the range, a logarithm or the param's mapper, then shaped by the
 * inverse curve, reversed, rounded to a step and zoomed; the way back undoes this in the opposite
 * order. Numbers derived from the range and the zoom are stored beside their sources and must be
 * refreshed before the changed event fires, since listeners may map values at once. A connected
 * description supplies the range and, for integer and two-state params, the steps count.
 */
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"

#include "Vantry/DataModel/Objects/ParamType.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace Vantry::DataModel::Controls {

namespace {

constexpr double kMaxCount = static_cast<double>(INT_MAX);
// An infinite zoom would turn every position into NaN.
constexpr double kMaxZoom = std::numeric_limits<double>::max();

// NaN differs from everything, itself included, so SetZoom(NaN) passes the early return and goes
// on to store 1.
bool Differ(double a, double b)
{
    return !(a == b);
}

// A product of counts, at most INT_MAX.
int SaturatedCount(double count)
{
    // The limit is tested first because casting a double outside the range of int is undefined.
    return count >= kMaxCount ? INT_MAX : static_cast<int>(count);
}

} // namespace

CParamViewerConfig::CParamViewerConfig(const Objects::IConstParamInfo* pInfo)
{
    Math::GetResponseCurveFunctions(Math::kDefaultParamValueCurve, m_pCurve, m_pInverseCurve);
    m_bLinearCurve = Math::kDefaultParamValueCurve == Math::eParamValueCurveLinear;
    if (pInfo != nullptr)
        ConnectInfo(pInfo);
}

CParamViewerConfig::~CParamViewerConfig()
{
    // The listener belongs to this object, so it must leave a description that lives longer.
    if (m_pInfo != nullptr)
        m_pInfo->GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
}

void CParamViewerConfig::SetReverse(bool reverse)
{
    if (reverse == m_bReverse)
        return;
    m_bReverse = reverse;
    m_ReverseChangedEvent.Notify();
    m_ChangedEvent.Notify();
}

bool CParamViewerConfig::IsReverse() const
{
    return m_bReverse;
}

Core::IEventProvider& CParamViewerConfig::GetReverseChangedEvent() const
{
    return m_ReverseChangedEvent;
}

const Objects::IConstParamInfo* CParamViewerConfig::GetParamInfo() const
{
    return m_pInfo;
}

void CParamViewerConfig::SetResponseCurve(Math::EParamValueCurve curve)
{
    const Math::IFunction* pCurve = nullptr;
    const Math::IFunction* pInverse = nullptr;
    Math::GetResponseCurveFunctions(curve, pCurve, pInverse);
    SetResponseCurveFunctions(pCurve, pInverse);
}

// Takes the pair as it is and notifies on every call, even for the same functions. A null function
// counts as the identity when mapping.
void CParamViewerConfig::SetResponseCurveFunctions(const Math::IFunction* pCurve, const Math::IFunction* pInverse)
{
    m_pCurve = pCurve;
    m_pInverseCurve = pInverse;
    // The library's identity pair is skipped when mapping.
    const Math::IFunction* pLinear = nullptr;
    const Math::IFunction* pLinearInverse = nullptr;
    Math::GetResponseCurveFunctions(Math::eParamValueCurveLinear, pLinear, pLinearInverse);
    // Both functions must be the library's own; a linear curve paired with another inverse is
    // evaluated like any other.
    m_bLinearCurve = pCurve == pLinear && pInverse == pLinearInverse;
    m_ChangedEvent.Notify();
}

void CParamViewerConfig::SetExponential(bool exponential)
{
    if (exponential == m_bExponential)
        return;
    m_bExponential = exponential;
    m_ChangedEvent.Notify();
}

void CParamViewerConfig::SetUseParameterCurve(bool use)
{
    if (use == m_bUseParameterCurve)
        return;
    m_bUseParameterCurve = use;
    m_ChangedEvent.Notify();
}

void CParamViewerConfig::SetZoom(double zoom)
{
    if (!Differ(zoom, m_zoom))
        return;
    // A zoom below 1, NaN or infinity becomes 1, so m_invZoom stays finite.
    m_zoom = zoom >= 1.0 && zoom <= kMaxZoom ? zoom : 1.0;
    // Zoom 4 with offset 0.5 gives a term of 1.5: an unzoomed 0.5 stays at 0.5 * 4 - 1.5 = 0.5,
    // and the visible part runs from 0.375 to 0.625.
    m_zoomTerm = (m_zoom - 1.0) * m_zoomOffset;
    m_invZoom = 1.0 / m_zoom;
    UpdatePositionsZoomFactor();
    m_ZoomChangedEvent.Notify();
    m_ChangedEvent.Notify();
}

double CParamViewerConfig::GetZoom() const
{
    return m_zoom;
}

void CParamViewerConfig::SetZoomOffset(double offset)
{
    // An infinite or NaN offset would reach every position through m_zoomTerm, so it is ignored.
    if (!std::isfinite(offset) || !Differ(offset, m_zoomOffset))
        return;
    m_zoomOffset = offset;
    m_zoomTerm = (m_zoom - 1.0) * offset;
    m_ZoomOffsetChangedEvent.Notify();
    m_ChangedEvent.Notify();
}

double CParamViewerConfig::GetZoomOffset() const
{
    return m_zoomOffset;
}

void CParamViewerConfig::SetPositionsZoomEnabled(bool enabled)
{
    if (enabled == m_bPositionsZoomEnabled)
        return;
    m_bPositionsZoomEnabled = enabled;
    UpdatePositionsZoomFactor();
    m_ChangedEvent.Notify();
}

bool CParamViewerConfig::IsPositionsZoomEnabled() const
{
    return m_bPositionsZoomEnabled;
}

void CParamViewerConfig::SetPositionsZoomBaseFactor(int factor)
{
    if (!Differ(m_positionsZoomBaseFactor, factor))
        return;
    m_positionsZoomBaseFactor = factor;
    UpdatePositionsZoomFactor();
    m_ChangedEvent.Notify();
}

void CParamViewerConfig::SetMaxPositionsZoom(int maximum)
{
    if (!Differ(m_maxPositionsZoom, maximum))
        return;
    m_maxPositionsZoom = maximum;
    UpdatePositionsZoomFactor();
    m_ChangedEvent.Notify();
}

void CParamViewerConfig::SetStepsCount(int count)
{
    const int previous = m_nStepsCount;
    StoreStepsCount(count);
    // Compares what was stored, not what was asked for: requesting 500 steps on an integer param
    // that already has its 11 changes nothing and stays silent.
    if (m_nStepsCount != previous)
        m_ChangedEvent.Notify();
}

int CParamViewerConfig::GetStepsCount() const
{
    return m_nStepsCount;
}

int CParamViewerConfig::GetEffectiveStepsCount() const
{
    return EffectiveStepsCount();
}

double CParamViewerConfig::GetZoomedStepsCount() const
{
    if (m_nStepsCount <= 0)
        return m_nStepsCount;
    // Counts the steps across the visible part, which need not be whole: 11 steps with factor 4 at
    // zoom 5 give 10 * 4 / 5 + 1 = 9.
    return (m_nStepsCount - 1.0) * m_positionsZoomFactor / m_zoom + 1.0;
}

void CParamViewerConfig::ResetStepsCount()
{
    const STypeStepsCount type = GetTypeStepsCount();
    // Goes back to what the type dictates: 2 for a two-state param, the number of values for an
    // integer one, and -1 for a real param or a range too wide for an int.
    SetStepsCount(type.bRestricted && type.bFits ? type.count : -1);
}

double CParamViewerConfig::GetDefaultPosition(bool clamp) const
{
    return m_pInfo != nullptr ? ValueToPosition(clamp, m_pInfo->GetDefault()) : 0.0;
}

double CParamViewerConfig::GetStartPosition(bool clamp) const
{
    if (m_pInfo == nullptr)
        return 0.0;
    // Reversing puts the maximum at position 0, so the start is then the maximum.
    return ValueToPosition(clamp, m_bReverse ? m_pInfo->GetMax() : m_pInfo->GetMin());
}

double CParamViewerConfig::GetEndPosition(bool clamp) const
{
    if (m_pInfo == nullptr)
        return 0.0;
    return ValueToPosition(clamp, m_bReverse ? m_pInfo->GetMin() : m_pInfo->GetMax());
}

double CParamViewerConfig::ValueToPosition(bool clamp, double value) const
{
    // Exponential mode takes precedence over the param's own mapper, here and on the way back.
    const Objects::IParamPositionMapper* pMapper =
        m_pInfo != nullptr && m_bUseParameterCurve && !m_bExponential ? m_pInfo->GetPositionMapper() : nullptr;
    double t;
    // With a range of 20 to 20000, the value 200 gives log(10) / log(1000), a third of the way. A
    // minimum of 0 has no ratio to take, so everything lands on 0.
    if (m_bExponential)
        t = m_min == 0.0 ? 0.0 : std::log(value / m_min) * m_invLogRatio;
    else if (pMapper != nullptr)
        t = pMapper->ValueToPosition(value);
    else
        t = (value - m_min) * m_invRange;
    double h = m_bLinearCurve || m_pInverseCurve == nullptr ? t : m_pInverseCurve->GetValue(t);
    if (m_bReverse)
        h = 1.0 - h;
    if (m_nStepsCount != -1)
    {
        const int n = EffectiveStepsCount();
        // Rounds to the nearest step: with 5 steps, 0.6 gives trunc(2.9) = 2 and then 2 / 4 = 0.5.
        const double k = std::trunc(h * (n - 1.0) + 0.5);
        // A single step has no interval to divide by; k is 0 then and is used as it is.
        h = n >= 2 ? k / (n - 1.0) : k;
    }
    const double position = h * m_zoom - m_zoomTerm;
    if (!clamp)
        return position;
    // NaN arises, for example, from the logarithm of a negative value over a positive minimum, and
    // becomes 0 when clamping.
    if (std::isnan(position) || position < 0.0)
        return 0.0;
    return position > 1.0 ? 1.0 : position;
}

double CParamViewerConfig::PositionToValue(double position) const
{
    if (m_pInfo == nullptr)
        return 0.0;
    // Undoes h * zoom - term. The position is not limited here, so one outside 0 to 1 can give a
    // real param a value beyond its range; CParamControl::SetPosition clamps beforehand.
    double x = (position + m_zoomTerm) * m_invZoom;
    const int n = EffectiveStepsCount();
    // Steps are applied before reversing here and after it in ValueToPosition, so both directions
    // round on the same side, that of the shown position.
    if (n >= 2)
        x = std::trunc(x * (n - 1.0) + 0.5) / (n - 1.0);
    else if (n == 1)
        x = 0.0;
    if (m_bReverse)
        x = 1.0 - x;
    const double y = m_bLinearCurve || m_pCurve == nullptr ? x : m_pCurve->GetValue(x);
    const Objects::IParamPositionMapper* pMapper =
        m_bUseParameterCurve && !m_bExponential ? m_pInfo->GetPositionMapper() : nullptr;
    double value;
    // The inverse of the logarithm above: a third of the way from 20 to 20000 gives 20 *
    // exp(log(1000) / 3) = 200.
    if (m_bExponential)
        value = m_min * std::exp(y * m_logRatio);
    else if (pMapper != nullptr)
        value = pMapper->PositionToValue(y);
    else
        value = m_min + (m_max - m_min) * y;
    const unsigned int type = m_pInfo->GetType();
    if (type == Objects::eParamTypeReal)
        return value;
    // Types other than real go through the type's snapping, with the limits read from the
    // description itself and not from m_min and m_max.
    return Objects::SnapValueToParamType(static_cast<int>(type), value, m_pInfo->GetMin(), m_pInfo->GetMax());
}

// The batch forms below compute exactly what the single forms above do, point by point.

void CParamViewerConfig::ValuesToPositions(bool clamp, const double* pValues, double* pPositions, int count) const
{
    // CCurveViewer passes one array as both input and output. The loop reads each point before
    // writing it, and a mapper must accept the same array as well.
    const Objects::IParamPositionMapper* pMapper =
        m_pInfo != nullptr && m_bUseParameterCurve && !m_bExponential ? m_pInfo->GetPositionMapper() : nullptr;
    const Math::IFunction* pInverse = m_bLinearCurve ? nullptr : m_pInverseCurve;
    const bool stepped = m_nStepsCount != -1;
    const int n = stepped ? EffectiveStepsCount() : 0;
    // Locals: the stores to the output could otherwise alias the members.
    const bool exponential = m_bExponential;
    const bool reverse = m_bReverse;
    const double min = m_min;
    const double invLogRatio = m_invLogRatio;
    const double invRange = m_invRange;
    const double zoom = m_zoom;
    const double zoomTerm = m_zoomTerm;
    // The mapper's positions first, in one call; then the rest point by point.
    if (!exponential && pMapper != nullptr)
        pMapper->ValuesToPositions(pValues, pPositions, count);
    // Once the mapper has run, the loop's input is the output array, which now holds its
    // positions; otherwise it is the raw values.
    const double* pMapped = !exponential && pMapper != nullptr ? pPositions : pValues;
    for (int i = 0; i < count; ++i)
    {
        const double value = pMapped[i];
        double t;
        if (exponential)
            t = min == 0.0 ? 0.0 : std::log(value / min) * invLogRatio;
        else if (pMapper != nullptr)
            t = value;
        else
            t = (value - min) * invRange;
        double h = pInverse == nullptr ? t : pInverse->GetValue(t);
        if (reverse)
            h = 1.0 - h;
        if (stepped)
        {
            const double k = std::trunc(h * (n - 1.0) + 0.5);
            h = n >= 2 ? k / (n - 1.0) : k;
        }
        const double position = h * zoom - zoomTerm;
        if (!clamp)
            pPositions[i] = position;
        else if (std::isnan(position) || position < 0.0)
            pPositions[i] = 0.0;
        else
            pPositions[i] = position > 1.0 ? 1.0 : position;
    }
}

void CParamViewerConfig::PositionsToValues(const double* pPositions, double* pValues, int count) const
{
    if (m_pInfo == nullptr)
    {
        std::fill(pValues, pValues + count, 0.0);
        return;
    }
    const int n = EffectiveStepsCount();
    const Math::IFunction* pCurve = m_bLinearCurve ? nullptr : m_pCurve;
    const Objects::IParamPositionMapper* pMapper =
        m_bUseParameterCurve && !m_bExponential ? m_pInfo->GetPositionMapper() : nullptr;
    const unsigned int type = m_pInfo->GetType();
    const bool exponential = m_bExponential;
    const bool reverse = m_bReverse;
    const double min = m_min;
    const double max = m_max;
    const double logRatio = m_logRatio;
    const double zoomTerm = m_zoomTerm;
    const double invZoom = m_invZoom;
    for (int i = 0; i < count; ++i)
    {
        double x = (pPositions[i] + zoomTerm) * invZoom;
        if (n >= 2)
            x = std::trunc(x * (n - 1.0) + 0.5) / (n - 1.0);
        else if (n == 1)
            x = 0.0;
        if (reverse)
            x = 1.0 - x;
        const double y = pCurve == nullptr ? x : pCurve->GetValue(x);
        double value;
        if (exponential)
            value = min * std::exp(y * logRatio);
        else if (pMapper != nullptr)
            value = pMapper->PositionToValue(y);
        else
            value = min + (max - min) * y;
        pValues[i] = type == Objects::eParamTypeReal
                         ? value
                         : Objects::SnapValueToParamType(static_cast<int>(type), value, m_pInfo->GetMin(),
                                                         m_pInfo->GetMax());
    }
}

// A snapshot of what the position-to-value mapping depends on besides the position. CCurveViewer
// reuses its kept x values while the snapshot compares equal, so anything new that PositionToValue
// reads must be added here, or the graph would go on using old values.
CParamViewerConfig::SValueMapping CParamViewerConfig::GetValueMapping() const
{
    SValueMapping mapping;
    mapping.pInfo = m_pInfo;
    // Without a description every position maps to 0, so the other settings do not matter.
    if (m_pInfo == nullptr)
        return mapping;
    mapping.pMapper = m_bUseParameterCurve && !m_bExponential ? m_pInfo->GetPositionMapper() : nullptr;
    mapping.pCurve = m_bLinearCurve ? nullptr : m_pCurve;
    mapping.type = m_pInfo->GetType();
    mapping.steps = EffectiveStepsCount();
    mapping.exponential = m_bExponential;
    mapping.reverse = m_bReverse;
    mapping.min = m_min;
    mapping.max = m_max;
    mapping.logRatio = m_logRatio;
    mapping.zoomTerm = m_zoomTerm;
    mapping.invZoom = m_invZoom;
    // Stored besides m_min and m_max because the snapping reads the description's limits directly.
    mapping.infoMin = m_pInfo->GetMin();
    mapping.infoMax = m_pInfo->GetMax();
    return mapping;
}

Core::IEventProvider& CParamViewerConfig::GetChangedEvent() const
{
    return m_ChangedEvent;
}

Core::IEventProvider& CParamViewerConfig::GetZoomChangedEvent() const
{
    return m_ZoomChangedEvent;
}

Core::IEventProvider& CParamViewerConfig::GetZoomOffsetChangedEvent() const
{
    return m_ZoomOffsetChangedEvent;
}

Core::IEventProvider& CParamViewerConfig::GetParamInfoConnectedEvent() const
{
    return m_ParamInfoConnectedEvent;
}

// Fires no event and leaves the range and the steps count as the last description set them.
void CParamViewerConfig::Disconnect()
{
    if (m_pInfo != nullptr)
        m_pInfo->GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    m_pInfo = nullptr;
}

// Corrects a wanted count to one the type allows and stores it without an event, so that callers
// decide when to notify. An integer param from 0 to 10 has 11 values: 1 to 10 stand, while -1 or
// 20 become 11.
void CParamViewerConfig::StoreStepsCount(int count)
{
    const STypeStepsCount type = GetTypeStepsCount();
    if (type.bRestricted)
    {
        // The range has more values than an int can count, so there is no upper limit to apply.
        if (!type.bFits)
            count = count >= 0 ? count : -1;
        else if (count < 0 || count >= type.count)
            count = type.count;
    }
    if (count == m_nStepsCount)
        return;
    // Zero becomes 1 and anything below -1 becomes -1, which leaves either no steps (-1) or at
    // least one; the mapping relies on this.
    m_nStepsCount = count == 0 ? 1 : count < -1 ? -1 : count;
}

void CParamViewerConfig::ConnectInfo(const Objects::IConstParamInfo* pInfo)
{
    if (m_pInfo != nullptr)
        m_pInfo->GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    m_pInfo = pInfo;
    if (pInfo == nullptr)
        return;
    // Removing first keeps the listener in the list once, so one change is not handled twice.
    pInfo->GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    pInfo->GetInfoChangedEvent().AddListener(&m_InfoListener);
    // Comes before the connected event, whose listeners can then already map with the new range.
    UpdateFromInfo();
    m_ParamInfoConnectedEvent.Notify();
}

void CParamViewerConfig::UpdateFromInfo()
{
    // A real param keeps the current count; only integer and two-state params replace it below.
    int count = m_nStepsCount;
    if (m_pInfo != nullptr)
    {
        const unsigned int type = m_pInfo->GetType();
        if (type == Objects::eParamTypeInteger)
        {
            const STypeStepsCount typeCount = GetTypeStepsCount();
            if (!typeCount.bFits)
                count = -1;
            else if (typeCount.count != -1)
                count = typeCount.count;
        }
        else if (Objects::IsTwoStateParamType(static_cast<int>(type)))
            count = 2;
        m_min = m_pInfo->GetMin();
        m_max = m_pInfo->GetMax();
    }
    StoreStepsCount(count);
    // The reciprocals must match the new limits before the changed event, because CBaseParamViewer
    // recomputes its position inside it.
    UpdateRange();
    m_ChangedEvent.Notify();
}

// Tells whether the type restricts the steps, whether its number of values fits an int, and that
// number, with -1 for none.
CParamViewerConfig::STypeStepsCount CParamViewerConfig::GetTypeStepsCount() const
{
    if (m_pInfo == nullptr)
        return {false, true, -1};
    const unsigned int type = m_pInfo->GetType();
    if (type == Objects::eParamTypeReal)
        return {false, true, -1};
    if (Objects::IsTwoStateParamType(static_cast<int>(type)))
        return {true, true, 2};
    if (type != Objects::eParamTypeInteger)
        return {true, true, -1};
    // Both ends count, so 0 to 10 gives 11. The sum is done in double, where a wide range cannot
    // overflow an int before the test below.
    const double count = std::trunc((m_pInfo->GetMax() + 1.0) - m_pInfo->GetMin());
    // Written as a negated test so that a NaN count is refused too.
    if (!(count >= static_cast<double>(INT_MIN) && count <= kMaxCount))
        return {true, false, -1};
    return {true, true, static_cast<int>(count)};
}

int CParamViewerConfig::EffectiveStepsCount() const
{
    if (m_nStepsCount <= 0)
        return m_nStepsCount;
    // Zooming puts new steps between the old ones: 11 steps with factor 4 become 10 * 4 + 1 = 41.
    // The factor is cut to a whole number so that the old steps stay on the finer grid.
    return SaturatedCount((m_nStepsCount - 1.0) * std::trunc(m_positionsZoomFactor) + 1.0);
}

void CParamViewerConfig::UpdatePositionsZoomFactor()
{
    // Without positions zoom the factor is 1 and the steps count stays as set.
    double factor = 1.0;
    if (m_bPositionsZoomEnabled && m_zoom >= 1.0)
    {
        const double base = m_positionsZoomBaseFactor;
        // Powers of a base of 1 or less do not grow, so the whole part of the zoom is used
        // instead: 3.7 gives 3.
        if (base <= 1.0)
            factor = std::floor(m_zoom);
        else
        {
            // The largest power of the base not above the zoom, mended for rounding.
            factor = std::pow(base, std::floor(std::log(m_zoom) / std::log(base)));
            // The quotient of logarithms can fall just beside a whole number: for base 10 and zoom
            // 1000 it may come out slightly under 3 and give 100, and since 100 * 10 is not above
            // 1000 the factor is raised to 1000.
            if (factor > m_zoom)
                factor /= base;
            else if (factor * base <= m_zoom)
                factor *= base;
        }
        // A maximum of -1 means no limit.
        if (m_maxPositionsZoom != -1.0 && factor > m_maxPositionsZoom)
            factor = m_maxPositionsZoom;
        // A maximum below 1 would otherwise remove steps or turn their number negative.
        if (!(factor >= 1.0))
            factor = 1.0;
    }
    m_positionsZoomFactor = factor;
}

void CParamViewerConfig::UpdateRange()
{
    const double range = m_max - m_min;
    // An empty range would divide by zero; with 0 each finite value is normalized to 0 instead.
    m_invRange = range == 0.0 ? 0.0 : 1.0 / range;
    // Stays 0 when the minimum is 0 or equals the maximum, where there is no usable logarithm to
    // divide by.
    m_invLogRatio = 0.0;
    if (m_min != 0.0)
    {
        m_ratio = m_max / m_min;
        m_logRatio = std::log(m_ratio);
        if (m_ratio != 1.0)
            m_invLogRatio = 1.0 / m_logRatio;
    }
}

} // namespace Vantry::DataModel::Controls

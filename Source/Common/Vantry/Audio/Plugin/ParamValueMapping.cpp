#include "Vantry/Audio/Plugin/ParamValueMapping.h"

#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/DataModel/Objects/CLinearPositionMapper.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Math/IFunction.h"

#include <algorithm>
#include <cmath>

namespace Vantry::Audio::Plugin {

using DataModel::Objects::CLinearPositionMapper;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IParamPositionMapper;

namespace {

// The setting's response curve and its inverse, and the positions of its minimum and
// maximum under the info's mapper (a linear one over the info's range when it has none).
class CSettingRange
{
public:
    CSettingRange(const IConstParamInfo& info, const IMIDICCSetting& setting)
        : m_Linear(static_cast<int>(info.GetType()), info.GetMin(), info.GetMax()),
          m_pMapper(info.GetPositionMapper() ? info.GetPositionMapper() : &m_Linear)
    {
        Math::GetResponseCurveFunctions(setting.GetCurve(), m_pCurve, m_pInverse);
        m_pMin = m_pMapper->ValueToPosition(setting.GetMin());
        m_pMax = m_pMapper->ValueToPosition(setting.GetMax());
    }

    double ToNormalized(double plain) const
    {
        const double p = m_pMapper->ValueToPosition(plain);
        double t = (m_pMax == m_pMin) ? p - m_pMin : (p - m_pMin) / (m_pMax - m_pMin);
        t = std::min(t, 1.0);
        t = std::max(t, 0.0);
        return m_pInverse->GetValue(t);
    }

    double FromNormalized(double n) const
    {
        return m_pMapper->PositionToValue(m_pMin + (m_pMax - m_pMin) * m_pCurve->GetValue(n));
    }

private:
    CLinearPositionMapper m_Linear;
    const IParamPositionMapper* m_pMapper;
    const Math::IFunction* m_pCurve = nullptr;
    const Math::IFunction* m_pInverse = nullptr;
    double m_pMin = 0.0;
    double m_pMax = 0.0;
};

} // namespace

double ParamValueToNormalized(const IConstParamInfo& info, const IMIDICCSetting& setting, double plain)
{
    return CSettingRange(info, setting).ToNormalized(plain);
}

double ParamValueFromNormalized(const IConstParamInfo& info, const IMIDICCSetting& setting, double n)
{
    // A host or controller value outside 0..1 must not reach the DSP outside the range.
    n = std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
    return CSettingRange(info, setting).FromNormalized(n);
}

} // namespace Vantry::Audio::Plugin

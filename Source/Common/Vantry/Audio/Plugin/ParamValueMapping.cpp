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

// The info's mapper, or a linear one over its range when it has none.
class CMapperOf
{
public:
    explicit CMapperOf(const IConstParamInfo& info)
        : m_Linear(static_cast<int>(info.GetType()), info.GetMin(), info.GetMax()),
          m_pMapper(info.GetPositionMapper() ? info.GetPositionMapper() : &m_Linear)
    {
    }
    const IParamPositionMapper& Get() const { return *m_pMapper; }

private:
    CLinearPositionMapper m_Linear;
    const IParamPositionMapper* m_pMapper;
};

} // namespace

double ParamValueToNormalized(const IConstParamInfo& info, const IMIDICCSetting& setting, double plain)
{
    const Math::IFunction* pCurve = nullptr;
    const Math::IFunction* pInverse = nullptr;
    Math::GetResponseCurveFunctions(setting.GetCurve(), pCurve, pInverse);
    const CMapperOf mapper(info);
    const double pMin = mapper.Get().ValueToPosition(setting.GetMin());
    const double pMax = mapper.Get().ValueToPosition(setting.GetMax());
    const double p = mapper.Get().ValueToPosition(plain);
    double t = (pMax == pMin) ? p - pMin : (p - pMin) / (pMax - pMin);
    t = std::min(t, 1.0);
    t = std::max(t, 0.0);
    return pInverse->GetValue(t);
}

double ParamValueFromNormalized(const IConstParamInfo& info, const IMIDICCSetting& setting, double n)
{
    // A host or controller value outside 0..1 must not reach the DSP outside the range.
    n = std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
    const Math::IFunction* pCurve = nullptr;
    const Math::IFunction* pInverse = nullptr;
    Math::GetResponseCurveFunctions(setting.GetCurve(), pCurve, pInverse);
    const CMapperOf mapper(info);
    const double pMin = mapper.Get().ValueToPosition(setting.GetMin());
    const double pMax = mapper.Get().ValueToPosition(setting.GetMax());
    return mapper.Get().PositionToValue(pMin + (pMax - pMin) * pCurve->GetValue(n));
}

} // namespace Vantry::Audio::Plugin

/*
 * Converts values to positions and back on a logarithmic scale, using a factor fixed at
 * construction.
 */
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"

#include "Vantry/DataModel/Objects/ParamType.h"

#include <cmath>

namespace Vantry::DataModel::Objects {

CLogPositionMapper::CLogPositionMapper(int type, double minimum, double maximum)
    : m_nType(type), m_min(minimum), m_max(maximum),
      m_scale(minimum != 0.0 && maximum != minimum ? 1.0 / std::log(maximum / minimum) : 1.0)
{
}

double CLogPositionMapper::ValueToPosition(double value) const
{
    // ln(value / 0) has no finite result, so a minimum of 0 is handled apart.
    if (m_min == 0.0)
        return value == m_max ? 1.0 : 0.0;
    const double snapped = SnapValueToParamType(m_nType, value, m_min, m_max);
    return std::log(snapped / m_min) * m_scale;
}

double CLogPositionMapper::PositionToValue(double position) const
{
    // For 10 to 1000, position 0.5 gives sqrt(1000) * sqrt(10) = 100, and ValueToPosition(100)
    // returns ln(10) / ln(100) = 0.5.
    const double value = std::pow(m_max, position) * std::pow(m_min, 1.0 - position);
    return SnapValueToParamType(m_nType, value, m_min, m_max);
}

IParamPositionMapper* CLogPositionMapper::Clone() const
{
    return new CLogPositionMapper(*this);
}

} // namespace Vantry::DataModel::Objects

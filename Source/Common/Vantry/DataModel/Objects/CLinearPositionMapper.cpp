/*
 * Maps a value range linearly to positions from 0 to 1 and back, with the reciprocal of the width
 * cached for the forward direction. Changing a limit must therefore go through UpdateScale. With
 * limits -10 and 30 the scale is 0.025: value 0 gives position 0.25, and 0.25 * 40 - 10 gives 0
 * again.
 */
#include "Vantry/DataModel/Objects/CLinearPositionMapper.h"

#include "Vantry/DataModel/Objects/ParamType.h"

#include <cmath>

namespace Vantry::DataModel::Objects {

CLinearPositionMapper::CLinearPositionMapper(int type, double minimum, double maximum)
    : m_nType(type), m_min(minimum), m_max(maximum), m_scale(1.0)
{
    UpdateScale();
}

double CLinearPositionMapper::ValueToPosition(double value) const
{
    return (SnapValueToParamType(m_nType, value, m_min, m_max) - m_min) * m_scale;
}

void CLinearPositionMapper::ValuesToPositions(const double* pValues, double* pPositions, int count) const
{
    const int type = m_nType;
    const double minimum = m_min;
    const double maximum = m_max;
    const double scale = m_scale;
    if (type == eParamTypeReal)
    {
        for (int i = 0; i < count; ++i)
            pPositions[i] = (pValues[i] - minimum) * scale;
        return;
    }
    for (int i = 0; i < count; ++i)
        pPositions[i] = (SnapValueToParamType(type, pValues[i], minimum, maximum) - minimum) * scale;
}

double CLinearPositionMapper::PositionToValue(double position) const
{
    // Uses the width, not the cached scale: with equal limits a finite position then yields the
    // minimum.
    return SnapValueToParamType(m_nType, position * (m_max - m_min) + m_min, m_min, m_max);
}

IParamPositionMapper* CLinearPositionMapper::Clone() const
{
    return new CLinearPositionMapper(*this);
}

void CLinearPositionMapper::SetType(int type)
{
    m_nType = type;
}

void CLinearPositionMapper::SetMin(double minimum)
{
    m_min = minimum;
    UpdateScale();
}

void CLinearPositionMapper::SetMax(double maximum)
{
    m_max = maximum;
    UpdateScale();
}

void CLinearPositionMapper::UpdateScale()
{
    const double width = m_max - m_min;
    // Avoids dividing by zero: with both limits 5, value 5 maps to (5 - 5) * 1 = 0.
    m_scale = width == 0.0 || std::isnan(width) ? 1.0 : 1.0 / width;
}

} // namespace Vantry::DataModel::Objects

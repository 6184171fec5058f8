#pragma once

#include "Vantry/DataModel/Objects/IParamPositionMapper.h"

namespace Vantry::DataModel::Objects {

// Logarithmic mapping over [minimum, maximum]: position 0.5 is the geometric mean of the
// range. Values are snapped to the param type both ways. With a minimum of 0 only the
// maximum maps to 1 and every other value to 0; a range whose ends differ in sign gives
// NaN. A changed range needs a new mapper.
class CLogPositionMapper : public virtual IParamPositionMapper
{
public:
    CLogPositionMapper(int type, double minimum, double maximum);
    CLogPositionMapper(const CLogPositionMapper& other) = default;
    CLogPositionMapper& operator=(const CLogPositionMapper& other) = default;
    ~CLogPositionMapper() override = default;

    double ValueToPosition(double value) const override;
    double PositionToValue(double position) const override;
    IParamPositionMapper* Clone() const override;

    int GetType() const { return m_nType; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetScale() const { return m_scale; }

private:
    int m_nType;
    double m_min;
    double m_max;
    // 1 / ln(maximum / minimum), or 1 when the minimum is 0 or equals the maximum.
    double m_scale;
};

} // namespace Vantry::DataModel::Objects

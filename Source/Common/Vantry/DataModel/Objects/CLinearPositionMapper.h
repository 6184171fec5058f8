#pragma once

#include "Vantry/DataModel/Objects/IParamPositionMapper.h"

namespace Vantry::DataModel::Objects {

// Linear mapping over [minimum, maximum]; values are snapped to the param type both ways.
// A range of width 0 (or not a number) maps with a scale of 1.
class CLinearPositionMapper : public virtual IParamPositionMapper
{
public:
    CLinearPositionMapper(int type, double minimum, double maximum);
    CLinearPositionMapper(const CLinearPositionMapper& other) = default;
    CLinearPositionMapper& operator=(const CLinearPositionMapper& other) = default;
    ~CLinearPositionMapper() override = default;

    double ValueToPosition(double value) const override;
    double PositionToValue(double position) const override;
    void ValuesToPositions(const double* pValues, double* pPositions, int count) const override;
    IParamPositionMapper* Clone() const override;

    void SetType(int type);
    void SetMin(double minimum);
    void SetMax(double maximum);

    int GetType() const { return m_nType; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetScale() const { return m_scale; }

private:
    void UpdateScale();

    int m_nType;
    double m_min;
    double m_max;
    double m_scale;
};

} // namespace Vantry::DataModel::Objects

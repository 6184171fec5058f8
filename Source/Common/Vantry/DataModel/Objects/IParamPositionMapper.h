#pragma once

namespace Vantry::DataModel::Objects {

// Maps a param value to a normalised control position (0 at the minimum, 1 at the maximum)
// and back. Neither direction is clamped.
class IParamPositionMapper
{
public:
    virtual double ValueToPosition(double value) const = 0;
    virtual double PositionToValue(double position) const = 0;
    // ValueToPosition at count values; pPositions may be pValues.
    virtual void ValuesToPositions(const double* pValues, double* pPositions, int count) const
    {
        for (int i = 0; i < count; ++i)
            pPositions[i] = ValueToPosition(pValues[i]);
    }
    // A new copy owned by the caller.
    virtual IParamPositionMapper* Clone() const = 0;
    virtual ~IParamPositionMapper() = default;
};

} // namespace Vantry::DataModel::Objects

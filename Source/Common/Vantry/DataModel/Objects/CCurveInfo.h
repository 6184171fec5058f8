#pragma once

#include "Vantry/DataModel/Objects/ICurveInfo.h"
#include "Vantry/DataModel/Objects/TAxesFunctionInfo.h"
#include "Vantry/Math/CConstantFunction.h"

namespace Vantry::DataModel::Objects {

using CCurveInfoBase = TAxesFunctionInfo<ICurveInfo, Math::IFunction, Math::CConstantFunction, 2>;

// The description of a curve: x and y axis descriptions and a default function; without an
// explicit default, a constant of the y default.
class CCurveInfo : public CCurveInfoBase
{
public:
    // Two empty real axes, no default function.
    explicit CCurveInfo(const char* pName = nullptr, const char* pComment = nullptr);
    // Copies of the axes; a clone of the function when given.
    CCurveInfo(const char* pName, const char* pComment, const IConstParamInfo& x, const IConstParamInfo& y,
        const Math::IFunction* pDefault);
    // Copies the other's explicit default function only.
    CCurveInfo(const CCurveInfo& other);
    CCurveInfo& operator=(const CCurveInfo&) = delete;
    using CObjectInfo::operator=;
    ~CCurveInfo() override;

    const IConstParamInfo& GetXInfo() const override;
    const IConstParamInfo& GetXParamInfo() const override;
    const IConstParamInfo& GetYInfo() const override;
    const IConstParamInfo& GetYParamInfo() const override;
    void SetXInfo(const IConstParamInfo& info) override;
    void SetYInfo(const IConstParamInfo& info) override;
    using CObjectInfo::CopyFrom;
    // The other's axes and a clone of its GetDefaultFunction as the explicit default.
    void CopyFrom(const IConstCurveInfo& other) override;
};

} // namespace Vantry::DataModel::Objects

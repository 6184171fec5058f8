#pragma once

#include "Vantry/DataModel/Objects/ISurfaceInfo.h"
#include "Vantry/DataModel/Objects/TAxesFunctionInfo.h"
#include "Vantry/Math/CConstantBinaryFunction.h"

namespace Vantry::DataModel::Objects {

using CSurfaceInfoBase = TAxesFunctionInfo<ISurfaceInfo, Math::IBinaryFunction, Math::CConstantBinaryFunction, 3>;

// The description of a surface: x, y and z axis descriptions and a default function;
// without an explicit default, a constant of the z default.
class CSurfaceInfo : public CSurfaceInfoBase
{
public:
    // Three empty real axes, no default function.
    explicit CSurfaceInfo(const char* pName = nullptr, const char* pComment = nullptr);
    // Copies of the axes; the other's GetDefaultFunction becomes the explicit default.
    explicit CSurfaceInfo(const IConstSurfaceInfo& other);
    CSurfaceInfo(const CSurfaceInfo& other);
    CSurfaceInfo& operator=(const CSurfaceInfo&) = delete;
    using CObjectInfo::operator=;
    ~CSurfaceInfo() override;

    const IConstParamInfo& GetXInfo() const override;
    const IConstParamInfo& GetXParamInfo() const override;
    const IConstParamInfo& GetYInfo() const override;
    const IConstParamInfo& GetYParamInfo() const override;
    const IConstParamInfo& GetZInfo() const override;
    const IConstParamInfo& GetZParamInfo() const override;
    void SetXInfo(const IConstParamInfo& info) override;
    void SetYInfo(const IConstParamInfo& info) override;
    void SetZInfo(const IConstParamInfo& info) override;
    using CObjectInfo::CopyFrom;
    // The other's object description and axes; this description's explicit default stays.
    void CopyFrom(const IConstSurfaceInfo& other) override;
};

} // namespace Vantry::DataModel::Objects

#pragma once

#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/DataModel/Objects/CLinearPositionMapper.h"
#include "Vantry/DataModel/Objects/IParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"

#include <memory>

namespace Vantry::DataModel::Objects {

// The description of a param. It owns its unit text and, unless handed over borrowed, its
// value-to-text and position mapper. Its built-in linear mapper always follows the
// description's type, min and max, and is the mapper in use until another is given; copies
// hold owned clones of the other's mapper, whichever it was.
class CParamInfo : public CObjectInfo, public virtual IParamInfo
{
public:
    // A real param with range [0, 0], default 0, empty name, unit and comment.
    CParamInfo();
    // The value-to-text and the mapper given are owned. Without a value-to-text the
    // description makes a CParamValueToText with the type's default format
    // (GetDefaultValueTextFormat) and the content "{value}"; without a mapper it uses its
    // built-in linear mapper. The metadata set is cloned.
    CParamInfo(unsigned int type, const char* pName, const char* pUnit, const char* pComment,
        IParamValueToText* pValueToText, double min, double max, double defaultValue,
        IParamPositionMapper* pMapper = nullptr, const Runtime::IClonableNamedObjectsFactory* pMetadata = nullptr);
    CParamInfo(const CParamInfo& other);
    explicit CParamInfo(const IConstParamInfo& other);
    ~CParamInfo() override;

    // CopyFrom.
    CParamInfo& operator=(const CParamInfo& other);
    using CObjectInfo::operator=;

    unsigned int GetType() const override;
    const char* GetUnit() const override;
    const IParamValueToText* GetValueToText() const override;
    const IParamPositionMapper* GetPositionMapper() const override;
    double GetMin() const override;
    double GetDefault() const override;
    double GetMax() const override;

    void SetType(unsigned int type) override;
    void SetUnit(const char* pUnit) override;
    void SetMin(double min) override;
    void SetDefault(double defaultValue) override;
    void SetMax(double max) override;
    void SetValueToText(IParamValueToText* pValueToText, bool owned) override;
    void SetPositionMapper(IParamPositionMapper* pMapper, bool owned) override;
    using CObjectInfo::CopyFrom;
    void CopyFrom(const IConstParamInfo& other) override;
    void CopyFromParamInfo(const IConstParamInfo& other) override;

    // The writable value-to-text in use (null only after SetValueToText with null).
    IParamValueToText* GetValueToText();
    const CLinearPositionMapper& GetLinearPositionMapper() const;
    bool IsValueToTextOwned() const;
    bool IsPositionMapperOwned() const;

private:
    // Copies everything but the object description, without firing.
    void AssignParamData(const IConstParamInfo& other);

    unsigned int m_nType;
    // Null when the param has no unit.
    std::unique_ptr<char[]> m_pUnit;
    double m_min;
    double m_max;
    double m_default;
    CLinearPositionMapper m_LinearMapper;
    Core::TOwnership<IParamValueToText> m_ValueToText;
    Core::TOwnership<IParamPositionMapper> m_PositionMapper;
};

} // namespace Vantry::DataModel::Objects

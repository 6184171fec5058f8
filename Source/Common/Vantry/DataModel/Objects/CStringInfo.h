#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/DataModel/Objects/IStringInfo.h"

namespace Vantry::DataModel::Objects {

// The description of a string: name, comment and a default text.
class CStringInfo : public CObjectInfo, public virtual IStringInfo
{
public:
    // No metadata; null texts are empty.
    explicit CStringInfo(const char* pName = nullptr, const char* pComment = nullptr, const char* pDefaultText = nullptr);
    CStringInfo(const CStringInfo& other);
    explicit CStringInfo(const IConstStringInfo& other);
    CStringInfo& operator=(const CStringInfo&) = delete;
    using CObjectInfo::operator=;
    ~CStringInfo() override;

    const char* GetDefaultText() const override;
    void SetDefaultText(const char* pText) override;
    using CObjectInfo::CopyFrom;
    void CopyFrom(const IConstStringInfo& other) override;

private:
    Core::CCharString m_DefaultText;
};

} // namespace Vantry::DataModel::Objects

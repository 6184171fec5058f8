#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/CObjectInfo.h"

#include <memory>

namespace Vantry::Audio::DSP {

// What a product is: name and comment (object info), maker, short name, version, legal notice.
class IConstProductInfo : public virtual DataModel::IConstObjectInfo
{
public:
    virtual const char* GetManufacturer() const = 0;
    // The name when the short name is empty.
    virtual const char* GetShortName() const = 0;
    virtual const char* GetVersion() const = 0;
    virtual const char* GetLegalNotice() const = 0;
    ~IConstProductInfo() override = default;
};

// A product description with the plug-in category number.
class IConstFilterProductInfo : public virtual IConstProductInfo
{
public:
    virtual int GetCategory() const = 0;
    ~IConstFilterProductInfo() override = default;
};

// The description a filter gives of itself. Its change event is the info-changed event.
class CFilterProductInfo : public DataModel::CObjectInfo, public virtual IConstFilterProductInfo
{
public:
    // Null texts count as empty; category 13 for the framework's empty description.
    explicit CFilterProductInfo(const char* pManufacturer = nullptr, const char* pName = nullptr,
        const char* pVersion = nullptr, const char* pLegalNotice = nullptr, const char* pComment = nullptr,
        int category = 13, const char* pShortName = nullptr);
    explicit CFilterProductInfo(const IConstFilterProductInfo& other);
    CFilterProductInfo(const CFilterProductInfo& other);
    CFilterProductInfo& operator=(const CFilterProductInfo&) = delete;
    using CObjectInfo::operator=;
    ~CFilterProductInfo() override;

    const char* GetManufacturer() const override { return m_Manufacturer.GetString(); }
    const char* GetShortName() const override;
    const char* GetVersion() const override { return m_Version.GetString(); }
    const char* GetLegalNotice() const override { return m_LegalNotice.GetString(); }
    int GetCategory() const override { return m_Category; }

    Core::IEventProvider& GetChangedEvent() const { return GetInfoChangedEvent(); }

    // Each stores and fires only when the value differs.
    void SetManufacturer(const char* pText);
    void SetVersion(const char* pText);
    void SetLegalNotice(const char* pText);
    void SetCategory(int category);

    using CObjectInfo::CopyFrom;
    // Name and comment, then each text and the category (firing for each that differs),
    // then fires once more in any case.
    void CopyFrom(const IConstFilterProductInfo& other);

private:
    void SetText(Core::CCharString& field, const char* pText);

    Core::CCharString m_Manufacturer;
    Core::CCharString m_ShortName;
    Core::CCharString m_Version;
    Core::CCharString m_LegalNotice;
    int m_Category = 13;
};

// The data-model copy of a product description (the About box). No category; version and
// legal notice are null until given.
class CProductInfo : public DataModel::CObjectInfo, public virtual IConstProductInfo
{
public:
    explicit CProductInfo(const char* pManufacturer = nullptr, const char* pName = nullptr,
        const char* pVersion = nullptr, const char* pLegalNotice = nullptr, const char* pComment = nullptr);
    explicit CProductInfo(const IConstProductInfo& other);
    CProductInfo(const CProductInfo&) = delete;
    CProductInfo& operator=(const CProductInfo&) = delete;
    using CObjectInfo::operator=;
    ~CProductInfo() override;

    const char* GetManufacturer() const override { return m_Manufacturer.GetString(); }
    const char* GetShortName() const override;
    const char* GetVersion() const override { return m_pVersion.get(); }
    const char* GetLegalNotice() const override { return m_pLegalNotice.get(); }

    Core::IEventProvider& GetChangedEvent() const { return GetInfoChangedEvent(); }

    using CObjectInfo::CopyFrom;
    // Name and comment; legal notice (fires); short name (fires when it differs); version
    // (fires); manufacturer (fires when it differs); fires once more.
    void CopyFrom(const IConstProductInfo& other);

private:
    Core::CCharString m_Manufacturer;
    Core::CCharString m_ShortName;
    std::unique_ptr<char[]> m_pVersion;
    std::unique_ptr<char[]> m_pLegalNotice;
};

// The package a plug-in belongs to.
class IPackageInfo
{
public:
    virtual const char* GetManufacturer() const = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetDataSubFolder() const = 0;
    virtual ~IPackageInfo() = default;
};

class CPackageInfo : public virtual IPackageInfo
{
public:
    explicit CPackageInfo(const char* pManufacturer = nullptr, const char* pName = nullptr,
        const char* pDataSubFolder = nullptr);
    ~CPackageInfo() override;

    const char* GetManufacturer() const override { return m_Manufacturer.GetString(); }
    const char* GetName() const override { return m_Name.GetString(); }
    const char* GetDataSubFolder() const override { return m_DataSubFolder.GetString(); }

    void CopyFrom(const IPackageInfo& other);

private:
    Core::CCharString m_Manufacturer;
    Core::CCharString m_Name;
    Core::CCharString m_DataSubFolder;
};

} // namespace Vantry::Audio::DSP

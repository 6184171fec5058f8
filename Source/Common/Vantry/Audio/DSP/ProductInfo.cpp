/*
 * Stores the descriptions of products and packages and copies them from other implementations of
 * their interfaces. Changes to a product description go through compare-and-store helpers or
 * replace an owned text, and then fire the info-changed event of the CObjectInfo base; package
 * data changes silently. The filter description turns null texts into empty ones, while
 * CProductInfo keeps null for version and legal notice.
 */
#include "Vantry/Audio/DSP/ProductInfo.h"

#include <cstring>

namespace Vantry::Audio::DSP {

namespace {

// A private copy of the text, null for null.
std::unique_ptr<char[]> CopyText(const char* pText)
{
    if (!pText)
        return nullptr;
    // Counts the terminator, so "abc" takes 4 bytes and memcpy brings the closing zero along.
    const size_t size = std::strlen(pText) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), pText, size);
    return copy;
}

const char* TextOrEmpty(const char* pText)
{
    return pText ? pText : "";
}

// The short name, or the name when the short name is empty.
const char* ShortNameOrName(const Core::CCharString& shortName, const DataModel::CObjectInfo& info)
{
    return shortName.IsEmpty() ? info.GetName() : shortName.GetString();
}

// Stores the text (null as empty) when it differs; true when it did.
bool StoreIfDifferent(Core::CCharString& field, const char* pText)
{
    // Done before the comparison, so that null on an already empty field counts as no change.
    pText = TextOrEmpty(pText);
    if (field == pText)
        return false;
    field = pText;
    return true;
}

} // namespace

CFilterProductInfo::CFilterProductInfo(const char* pManufacturer, const char* pName, const char* pVersion,
    const char* pLegalNotice, const char* pComment, int category, const char* pShortName)
    : CObjectInfo(pName, pComment)
    , m_Manufacturer(TextOrEmpty(pManufacturer))
    , m_ShortName(TextOrEmpty(pShortName))
    , m_Version(TextOrEmpty(pVersion))
    , m_LegalNotice(TextOrEmpty(pLegalNotice))
    , m_Category(category)
{
}

CFilterProductInfo::CFilterProductInfo(const IConstFilterProductInfo& other)
    : CFilterProductInfo()
{
    // The events fired in here reach nobody, since no listener can have subscribed yet.
    CopyFrom(other);
}

CFilterProductInfo::CFilterProductInfo(const CFilterProductInfo& other)
    : CFilterProductInfo(static_cast<const IConstFilterProductInfo&>(other))
{
}

CFilterProductInfo::~CFilterProductInfo() = default;

const char* CFilterProductInfo::GetShortName() const
{
    return ShortNameOrName(m_ShortName, *this);
}

void CFilterProductInfo::SetText(Core::CCharString& field, const char* pText)
{
    if (StoreIfDifferent(field, pText))
        NotifyInfoChanged();
}

void CFilterProductInfo::SetManufacturer(const char* pText)
{
    SetText(m_Manufacturer, pText);
}

void CFilterProductInfo::SetVersion(const char* pText)
{
    SetText(m_Version, pText);
}

void CFilterProductInfo::SetLegalNotice(const char* pText)
{
    SetText(m_LegalNotice, pText);
}

void CFilterProductInfo::SetCategory(int category)
{
    if (m_Category == category)
        return;
    m_Category = category;
    NotifyInfoChanged();
}

void CFilterProductInfo::CopyFrom(const IConstFilterProductInfo& other)
{
    // A self-copy stores nothing but still fires once, as any copy does.
    if (&other == this) {
        NotifyInfoChanged();
        return;
    }
    AssignNameAndComment(other);
    SetText(m_LegalNotice, other.GetLegalNotice());
    SetText(m_Manufacturer, other.GetManufacturer());
    // The getter falls back to the name, so a source "Echo" without a short name leaves "Echo"
    // stored here, and a later rename doesn't change it.
    SetText(m_ShortName, other.GetShortName());
    SetText(m_Version, other.GetVersion());
    SetCategory(other.GetCategory());
    // If only the category differs, SetCategory fires and then this does: two events, besides any
    // from AssignNameAndComment.
    NotifyInfoChanged();
}

// Sets no short name, so GetShortName returns the name until CopyFrom stores one.
CProductInfo::CProductInfo(const char* pManufacturer, const char* pName, const char* pVersion,
    const char* pLegalNotice, const char* pComment)
    : CObjectInfo(pName, pComment)
    , m_Manufacturer(TextOrEmpty(pManufacturer))
    , m_pVersion(CopyText(pVersion))
    , m_pLegalNotice(CopyText(pLegalNotice))
{
}

CProductInfo::CProductInfo(const IConstProductInfo& other)
    : CObjectInfo(other.GetName(), other.GetComment())
    , m_Manufacturer(TextOrEmpty(other.GetManufacturer()))
    , m_ShortName(TextOrEmpty(other.GetShortName()))
    , m_pVersion(CopyText(other.GetVersion()))
    , m_pLegalNotice(CopyText(other.GetLegalNotice()))
{
}

CProductInfo::~CProductInfo() = default;

const char* CProductInfo::GetShortName() const
{
    return ShortNameOrName(m_ShortName, *this);
}

void CProductInfo::CopyFrom(const IConstProductInfo& other)
{
    if (&other == this) {
        NotifyInfoChanged();
        return;
    }
    AssignNameAndComment(other);
    // The new copy is made before the old array is freed. Pointers obtained earlier from
    // GetLegalNotice dangle afterwards, even when the text is the same.
    m_pLegalNotice = CopyText(other.GetLegalNotice());
    NotifyInfoChanged();
    if (StoreIfDifferent(m_ShortName, other.GetShortName()))
        NotifyInfoChanged();
    m_pVersion = CopyText(other.GetVersion());
    NotifyInfoChanged();
    if (StoreIfDifferent(m_Manufacturer, other.GetManufacturer()))
        NotifyInfoChanged();
    // An identical source thus fires three times (legal notice, version, this one), and five times
    // when short name and manufacturer both differ, besides any events from AssignNameAndComment.
    NotifyInfoChanged();
}

CPackageInfo::CPackageInfo(const char* pManufacturer, const char* pName, const char* pDataSubFolder)
    : m_Manufacturer(TextOrEmpty(pManufacturer))
    , m_Name(TextOrEmpty(pName))
    , m_DataSubFolder(TextOrEmpty(pDataSubFolder))
{
}

CPackageInfo::~CPackageInfo() = default;

void CPackageInfo::CopyFrom(const IPackageInfo& other)
{
    if (&other == this)
        return;
    // Null texts become empty, as in the constructor.
    m_Manufacturer = TextOrEmpty(other.GetManufacturer());
    m_Name = TextOrEmpty(other.GetName());
    m_DataSubFolder = TextOrEmpty(other.GetDataSubFolder());
}

} // namespace Vantry::Audio::DSP

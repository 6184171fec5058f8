/*
 * Keeps a table of named attribute sets that stand in for elements and supplies their defaults on
 * request. Define is the entry for a new definition and leaves the validity checks and the storing
 * to AddDefinition. ApplyDefinition and GetBaseType read the table through GetDefinition, which is
 * where a null or unknown name turns into a null answer. Serialize and DeSerialize mirror each
 * other and must agree on the count name and the item prefix.
 */
#include "Vantry/AppEngine/CDefineParser.h"

#include "Vantry/AppEngine/CSerializableNamedAttributes.h"
#include "Vantry/AppEngine/StoredItemsCount.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TSerializableNamedPointer.h"

#include <utility>

namespace Vantry::AppEngine {

namespace {

constexpr char kBaseType[] = "base_type";

using CNamedDefinition = Serialization::TSerializableNamedPointer<CSerializableNamedAttributes>;

} // namespace

CDefineParser::CDefineParser(Core::IMessageLog* pLog) : m_pLog(pLog) {}

CDefineParser::~CDefineParser() = default;

bool CDefineParser::Serialize(Serialization::IWriteDataStream& stream) const
{
    if (!stream.WriteInt32(kItemsCountName, GetCount()))
        return false;
    // The number in an item's name only follows the hash map's iteration order. What identifies a
    // definition is the name stored inside the item.
    int index = 0;
    for (const auto& entry : m_definitions)
    {
        CSerializableNamedAttributes value(entry.second.get());
        const CNamedDefinition item(entry.first.GetString(), &value);
        if (!stream.WriteObject(Serialization::MakeContainerItemName(kItemPrefix, index++).GetString(), item))
            return false;
    }
    return true;
}

void CDefineParser::Define(const char* name, const Containers::IConstNamedAttributes& attributes)
{
    if (name == nullptr)
        return;
    const auto it = m_definitions.find(name);
    if (it == m_definitions.end())
    {
        AddDefinition(name, attributes);
        return;
    }
    m_definitions.erase(it);
    AddDefinition(name, attributes);
    LogMessage(Core::IMessageLog::kWarning, name,
               ": this element has already been defined. The new definition overrides the previous one.");
}

bool CDefineParser::DeSerialize(Serialization::IReadDataStream& stream)
{
    int32_t count = 0;
    if (!ReadItemsCount(stream, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // The set is created before the read because value and item only point to it, so
        // ReadObject fills it in place. It moves into the table when the name is new; otherwise
        // the unique_ptr frees it at the end of the pass. Of two stored items with one name, the
        // first is therefore kept.
        auto attributes = std::make_unique<Containers::CNamedAttributes>();
        CSerializableNamedAttributes value(attributes.get());
        CNamedDefinition item(nullptr, &value);
        // Definitions read before a failing item stay in the table.
        if (!stream.ReadObject(Serialization::MakeContainerItemName(kItemPrefix, i).GetString(), item))
            return false;
        if (m_definitions.find(item.GetName()) == m_definitions.end())
            m_definitions.emplace(Core::CCharString(item.GetName()), std::move(attributes));
    }
    return true;
}

// Called directly, this replaces an existing definition without a warning; the warning comes from
// Define alone.
bool CDefineParser::AddDefinition(const char* name, const Containers::IConstNamedAttributes& attributes)
{
    const char* baseType = attributes.GetValue(kBaseType);
    if (baseType == nullptr)
    {
        LogMessage(Core::IMessageLog::kError, name, ": invalid definition, the mandatory 'base_type' attribute is not defined");
        return false;
    }
    if (Core::StringsEqual(baseType, name))
    {
        LogMessage(Core::IMessageLog::kError, name, ": base_type cannot be the same as the defined element name.");
        return false;
    }
    m_definitions[Core::CCharString(name)] = std::make_unique<Containers::CNamedAttributes>(attributes);
    return true;
}

// Resolves one level only: if A is based on B and B is itself defined, the answer is B, and the
// caller must apply B in a further call. The answer comes from the definition, so a base_type set
// on the element doesn't change it. The pointer is good until the definition is replaced,
// undefined or cleared.
const char* CDefineParser::ApplyDefinition(const char* name, Containers::INamedAttributes& attributes) const
{
    const Containers::CNamedAttributes* pDefinition = GetDefinition(name);
    if (pDefinition == nullptr)
        return nullptr;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(pDefinition->CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(pDefinition->CreateValuesIterator());
    // Names and values are paired by position, so both iterators must advance together. With a
    // definition of width=40 and height=20, an element that has width=60 keeps 60 and gains
    // height=20. The loop doesn't skip base_type, so an element without one receives it too.
    for (names->Begin(), values->Begin(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
    {
        if (attributes.GetValue(names->GetValue()) == nullptr)
            attributes.SetValue(names->GetValue(), values->GetValue());
    }
    return pDefinition->GetValue(kBaseType);
}

const char* CDefineParser::GetBaseType(const char* name) const
{
    const Containers::CNamedAttributes* pDefinition = GetDefinition(name);
    return pDefinition != nullptr ? pDefinition->GetValue(kBaseType) : nullptr;
}

void CDefineParser::Undefine(const char* name)
{
    if (name != nullptr)
        m_definitions.erase(Core::CCharString(name));
}

void CDefineParser::Clear()
{
    m_definitions.clear();
}

// The sets are held by unique_ptr, so adding other definitions doesn't move the one returned here.
const Containers::CNamedAttributes* CDefineParser::GetDefinition(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto it = m_definitions.find(name);
    return it == m_definitions.end() ? nullptr : it->second.get();
}

// The text follows the name directly, which is why the messages begin with a colon.
void CDefineParser::LogMessage(int type, const char* name, const char* text) const
{
    if (m_pLog == nullptr)
        return;
    Core::CCharString message(name);
    message.Append(text);
    m_pLog->Log(type, message.GetString(), 0);
}

} // namespace Vantry::AppEngine

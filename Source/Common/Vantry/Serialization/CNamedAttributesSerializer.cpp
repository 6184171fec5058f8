/*
 * Turns an attribute set into a list of items sorted by name and writes that list as one child
 * container. The sorting function also supplies the starting items when
 * CNamedAttributesDeSerializer reads an incremental stream, so a change to the order affects which
 * held item a stored position refers to.
 */
#include "Vantry/Serialization/CNamedAttributesSerializer.h"

#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/NamedAttributesStoredForm.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"

#include <cstring>
#include <memory>

namespace Vantry::Serialization {

NamedAttributeItems GetSortedNamedAttributeItems(const Containers::IConstNamedAttributes& attributes)
{
    NamedAttributeItems items;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    // Without both iterators the result is an empty list, which the caller can't tell from an
    // empty set.
    if (names == nullptr || values == nullptr)
        return items;
    names->Begin();
    values->Begin();
    // Names and values are paired purely by position, so both iterators must run in the same
    // order; the shorter one ends the loop.
    for (; !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
        items.emplace_back(names->GetValue(), values->GetValue());
    names->Close();
    values->Close();
    items.sort([](const auto& a, const auto& b) { return std::strcmp(a.GetName(), b.GetName()) < 0; });
    return items;
}

CNamedAttributesSerializer::CNamedAttributesSerializer(const Containers::IConstNamedAttributes* pAttributes)
    : m_pAttributes(pAttributes)
{
}

bool CNamedAttributesSerializer::Serialize(IWriteDataStream& stream) const
{
    if (m_pAttributes == nullptr)
        return false;
    const NamedAttributeItems items = GetSortedNamedAttributeItems(*m_pAttributes);
    const TStdContainerSerializer<NamedAttributeItems> container(&items, kNamedValuesPrefix);
    return stream.WriteObject(kNamedValuesChild, container);
}

} // namespace Vantry::Serialization

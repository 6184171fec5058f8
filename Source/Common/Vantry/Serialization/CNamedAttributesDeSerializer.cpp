#include "Vantry/Serialization/CNamedAttributesDeSerializer.h"

#include "Vantry/Containers/INamedAttributes.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/NamedAttributesStoredForm.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"

namespace Vantry::Serialization {

CNamedAttributesDeSerializer::CNamedAttributesDeSerializer(Containers::INamedAttributes* pAttributes)
    : m_pAttributes(pAttributes)
{
}

bool CNamedAttributesDeSerializer::DeSerialize(IReadDataStream& stream)
{
    if (m_pAttributes == nullptr)
        return false;

    // Items an incremental stream leaves out keep their place.
    NamedAttributeItems items;
    if (stream.IsIncremental())
        items = GetSortedNamedAttributeItems(*m_pAttributes);

    TStdContainerDeSerializer<TSerializableNamedValue<char*>, NamedAttributeItems> container(&items, kNamedValuesPrefix);
    const bool read = stream.ReadObject(kNamedValuesChild, container);

    m_pAttributes->Clear();
    if (!container.IsRead() && !stream.IsIncremental())
        return false;
    for (const auto& item : items)
        m_pAttributes->SetValue(item.GetName(), item.GetValue());
    // A damaged container in a complete stream keeps the items read but reports false.
    return read || stream.IsIncremental();
}

} // namespace Vantry::Serialization

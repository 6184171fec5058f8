/*
 * Carries the internal state of a DSP through the property system as XML text. The value class
 * wraps an XML document and hands it out as a read or write stream on request. The property uses
 * these streams in both directions: a read serializes the DSP into the stored value, a store feeds
 * the value to the DSP before the base class keeps it. With a null DSP, or one without internal
 * state, it works as a plain stored value.
 */
#include "Vantry/Audio/Plugin/CDSPStateProperty.h"

#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Runtime/TStaticFactory.h"

#include <cstring>
#include <memory>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::Plugin::CDSPStatePropertyValue,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace Vantry::Audio::Plugin {

namespace {

// Compares the text and not the address; a null id matches nothing.
bool IsId(const char* pInterfaceId, const char* pId)
{
    return pInterfaceId != nullptr && std::strcmp(pInterfaceId, pId) == 0;
}

} // namespace

CDSPStatePropertyValue::CDSPStatePropertyValue() = default;

CDSPStatePropertyValue::~CDSPStatePropertyValue() = default;

void* CDSPStatePropertyValue::QueryInterface(const char* pInterfaceId)
{
    // Cast before it becomes void*, because callers cast the result straight back to this
    // interface; the address of the document itself could differ.
    if (IsId(pInterfaceId, kWriteDataStreamId))
        return static_cast<Serialization::IWriteDataStream*>(&m_Document);
    return nullptr;
}

const void* CDSPStatePropertyValue::QueryConstInterface(const char* pInterfaceId) const
{
    if (IsId(pInterfaceId, kReadDataStreamId))
        return static_cast<const Serialization::IReadDataStream*>(&m_Document);
    return nullptr;
}

DataModel::Objects::IDynamicPropertyValue* CDSPStatePropertyValue::Clone() const
{
    auto* pCopy = new CDSPStatePropertyValue();
    char* pText = nullptr;
    // If printing fails, the copy keeps its fresh, empty document and is still returned.
    if (m_Document.SaveToString(pText))
    {
        pCopy->m_Document.LoadFromString(pText);
        delete[] pText;
    }
    return pCopy;
}

bool CDSPStatePropertyValue::Equals(const IDynamicPropertyValue& /*other*/) const
{
    return false;
}

const char* CDSPStatePropertyValue::GetTypeId() const
{
    return kTypeCDSPStatePropertyValue.pId;
}

bool CDSPStatePropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    char* pText = nullptr;
    // A failed print still writes the entry, so the result reports the write and not the print.
    if (!m_Document.SaveToString(pText))
        return stream.WriteString("data", "");
    const std::unique_ptr<char[]> text(pText);
    return stream.WriteString("data", text.get());
}

bool CDSPStatePropertyValue::DeSerialize(Serialization::IReadDataStream& stream)
{
    char* pText = nullptr;
    if (stream.ReadString("data", pText))
    {
        const std::unique_ptr<char[]> text(pText);
        // Parsed aside, so that invalid text leaves the document as it was.
        Serialization::CXmlDataObject parsed("Root", Serialization::eXmlLayoutAttributes);
        // Invalid text returns true for an incremental stream and false for a complete one.
        if (!parsed.LoadFromString(text.get() != nullptr ? text.get() : ""))
            return stream.IsIncremental();
        m_Document.LoadFromString(text.get());
        return true;
    }
    // In an incremental stream a missing entry means no change and succeeds; a complete stream
    // clears the document and returns false.
    if (!stream.IsIncremental())
        m_Document.Clear();
    return stream.IsIncremental();
}

CDSPStateProperty::CDSPStateProperty(DSP::IFilter* pDSP, Core::ILock* pLock) : m_pDSP(pDSP), m_pStateLock(pLock)
{
    const CDSPStatePropertyValue initial;
    Core::CAutoLock scope(m_pStateLock);
    // Calls the base directly: this class's own StoreValue would push the empty document into the
    // DSP.
    CDSPStatePropertyBase::StoreValue(initial);
    // The value-set event, as the capture object's SetValue fires it.
    dynamic_cast<Core::CEventProvider&>(GetValueSetEvent()).Notify();
}

CDSPStateProperty::~CDSPStateProperty() = default;

const DataModel::Objects::IDynamicPropertyValue& CDSPStateProperty::GetCurrentValue() const
{
    Core::CAutoLock scope(m_pStateLock);
    const DataModel::Objects::IDynamicPropertyValue& stored = GetValueHolder().GetValue();
    Serialization::ISerializable* pState = m_pDSP != nullptr ? m_pDSP->GetInternalState() : nullptr;
    if (pState != nullptr)
    {
        // The stored value is the holder's own object; refreshing it is no change of value.
        auto& value = const_cast<DataModel::Objects::IDynamicPropertyValue&>(stored);
        // A value that offers no write stream is returned as last stored.
        if (auto* pStream = static_cast<Serialization::IWriteDataStream*>(value.QueryInterface(kWriteDataStreamId)))
            pState->Serialize(*pStream);
    }
    return stored;
}

void CDSPStateProperty::StoreValue(const DataModel::Objects::IDynamicPropertyValue& value)
{
    {
        // The DSP must take the state before the base stores the value: a read in between
        // refreshes from the DSP and would overwrite the new value with the old state. The block
        // ends the lock before the base call.
        Core::CAutoLock scope(m_pStateLock);
        Serialization::ISerializable* pState = m_pDSP != nullptr ? m_pDSP->GetInternalState() : nullptr;
        if (pState != nullptr)
        {
            const auto* pStream =
                static_cast<const Serialization::IReadDataStream*>(value.QueryConstInterface(kReadDataStreamId));
            if (pStream != nullptr)
                pState->DeSerialize(const_cast<Serialization::IReadDataStream&>(*pStream));
        }
    }
    CDSPStatePropertyBase::StoreValue(value);
}

} // namespace Vantry::Audio::Plugin

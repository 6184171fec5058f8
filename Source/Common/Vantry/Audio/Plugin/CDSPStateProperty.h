#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ILock.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/DataModel/TCaptureObject.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/CXmlDataObject.h"

namespace Vantry::Audio::DSP {
class IFilter;
} // namespace Vantry::Audio::DSP

namespace Vantry::Audio::Plugin {

inline constexpr Runtime::STypeIdentity kTypeCDSPStatePropertyValue{"CDSPStatePropertyValue",
                                                                    "{05F50BE1-02C8-48A6-9340-CF3D48BBF570}"};
// The interface ids under which the value hands out its document as a stream.
inline constexpr const char* kWriteDataStreamId = "{CD005E7F-EAE4-446C-9C58-0792258FEE3A}";
inline constexpr const char* kReadDataStreamId = "{1DADCCFF-B8D2-4C7D-9AAD-952FAAA2269E}";

// The internal state of a DSP as an XML document with the root "Root" (values as attributes).
class CDSPStatePropertyValue : public virtual DataModel::Objects::IDynamicPropertyValue
{
public:
    CDSPStatePropertyValue();
    CDSPStatePropertyValue(const CDSPStatePropertyValue&) = delete;
    CDSPStatePropertyValue& operator=(const CDSPStatePropertyValue&) = delete;

    // The document as a write stream, for the write-stream id only.
    void* QueryInterface(const char* pInterfaceId) override;
    // The document as a read stream, for the read-stream id only.
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    ~CDSPStatePropertyValue() override;
    // A new value whose document is a printed and parsed copy of this one.
    IDynamicPropertyValue* Clone() const override;
    // Never equal: every assignment counts as a change.
    bool Equals(const IDynamicPropertyValue& other) const override;
    const char* GetTypeId() const override;
    // The string "data": the document's text ("" when it cannot be printed).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Parses "data" into the document; invalid XML keeps the document and fails in a complete
    // stream. Without "data" a complete stream empties the document.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    Serialization::CXmlDataObject& GetDocument() { return m_Document; }
    const Serialization::CXmlDataObject& GetDocument() const { return m_Document; }

private:
    Serialization::CXmlDataObject m_Document{"Root", Serialization::eXmlLayoutAttributes};
};

using CDSPStatePropertyBase = DataModel::TCaptureObject<DataModel::Objects::IConstCustomPropertyInfo,
    DataModel::Objects::CCustomPropertyInfo, Core::CEventProvider>;

// The DSP's internal state as a custom property: reading refreshes the stored value from the
// DSP, setting hands the value to the DSP. Neither the DSP nor the lock is owned.
class CDSPStateProperty : public virtual CDSPStatePropertyBase
{
public:
    CDSPStateProperty(DSP::IFilter* pDSP, Core::ILock* pLock);
    CDSPStateProperty(const CDSPStateProperty&) = delete;
    CDSPStateProperty& operator=(const CDSPStateProperty&) = delete;
    ~CDSPStateProperty() override;

    const DataModel::Objects::IDynamicPropertyValue& GetCurrentValue() const override;
    void StoreValue(const DataModel::Objects::IDynamicPropertyValue& value) override;

private:
    DSP::IFilter* m_pDSP;
    Core::ILock* m_pStateLock;
};

} // namespace Vantry::Audio::Plugin

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::Plugin::kTypeCDSPStatePropertyValue,
                             Vantry::Audio::Plugin::CDSPStatePropertyValue);

#pragma once

// What the containing model stores of a persistent nested skin: the source it shows and the
// persistent state of its own model; restoring it reloads the nested skin from that source with
// that state.

#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <cstdint>

namespace Vantry::AppEngine {

class CGUISubSkinLightWidget;

inline constexpr Runtime::STypeIdentity kTypeCSubSkinPersistentData{"CSubSkinPersistentData",
                                                                    "{C01F507E-1AD7-494C-819F-CD269B04257B}"};

// The stored value: "srcType" ("file" or "string"), "src" and "state". Never equal to another
// value (not even to itself), so that every assignment counts as a change.
class CSubSkinPersistentData : public virtual DataModel::Objects::IDynamicPropertyValue
{
public:
    CSubSkinPersistentData();
    CSubSkinPersistentData(const CSubSkinPersistentData& other);
    CSubSkinPersistentData& operator=(const CSubSkinPersistentData&) = delete;

    // The value itself for its class id; null otherwise.
    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    ~CSubSkinPersistentData() override;
    IDynamicPropertyValue* Clone() const override;
    bool Equals(const IDynamicPropertyValue& other) const override;
    const char* GetTypeId() const override;
    // True when the three writes succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // "srcType" other than "file" or "string" (or missing) leaves the type; "src" replaces the
    // source when present. True when "src" and "state" were read, else the stream's
    // incremental flag.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    std::int32_t GetSourceType() const { return m_SourceType; }
    void SetSourceType(std::int32_t type) { m_SourceType = type; }
    const char* GetSource() const { return m_Source.GetString(); }
    void SetSource(const char* pSource) { m_Source = pSource ? pSource : ""; }
    CModelState& GetState() { return m_State; }
    const CModelState& GetState() const { return m_State; }

private:
    std::int32_t m_SourceType = 0;
    Core::CCharString m_Source;
    CModelState m_State;
};

// The custom property "<id>.persistent_data" of a persistent nested skin: reading takes the
// widget's current source and, only when the nested model's persistent state changed since the
// last read, that state; writing sets the widget's source with the stored state.
class CSubSkinPersistentWrapper : public virtual DataModel::Objects::ICaptureCustomProperty,
                                  public virtual Core::IDisconnect
{
public:
    // The widget (not owned) must stay alive until Disconnect.
    explicit CSubSkinPersistentWrapper(CGUISubSkinLightWidget* pWidget);
    ~CSubSkinPersistentWrapper() override;

    CSubSkinPersistentWrapper(const CSubSkinPersistentWrapper&) = delete;
    CSubSkinPersistentWrapper& operator=(const CSubSkinPersistentWrapper&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    const DataModel::Objects::IDynamicPropertyValue& GetValue() const override;
    const DataModel::Objects::IConstCustomPropertyInfo& GetInfo() const override { return m_Info; }
    const DataModel::Objects::IConstCustomPropertyInfo& GetObjectInfo() const override { return m_Info; }
    // Removes the listeners from the widget's and the nested model's events (once).
    void Disconnect() override;
    void SetValue(const DataModel::Objects::IDynamicPropertyValue& value) override;
    void BeginCapture() override;
    void EndCapture() override;
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    bool IsCapturing() const override { return m_bCapturing; }

    // Filled by the builder from the element's object-info attributes.
    DataModel::Objects::CCustomPropertyInfo& GetDescription() { return m_Info; }

private:
    void OnSourceChanged();
    void OnPersistentStateChanged();

    DataModel::Objects::CCustomPropertyInfo m_Info;
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    bool m_bCapturing = false;
    CGUISubSkinLightWidget* m_pWidget;
    Core::TCommand<CSubSkinPersistentWrapper> m_FileSourceListener;
    Core::TCommand<CSubSkinPersistentWrapper> m_StringSourceListener;
    Core::TCommand<CSubSkinPersistentWrapper> m_StateListener;
    bool m_bListening = false;
    mutable CSubSkinPersistentData m_Cache;
    mutable bool m_bDirty = true;
    bool m_bSetting = false;
};

} // namespace Vantry::AppEngine

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::AppEngine::kTypeCSubSkinPersistentData, Vantry::AppEngine::CSubSkinPersistentData);

/*
 * Stores a nested skin as a value of the containing model: a source, whether that source is a file
 * or a text, and the state of the nested model. The data class streams these three parts, and the
 * wrapper offers them as a custom property over a live widget. Reading the property brings one
 * cached value up to date, saving the state only when it is marked dirty; writing fills the same
 * cache and hands it to the widget. Changes in the widget or its nested model come back through
 * listeners, which have to be removed by Disconnect while the widget is still alive.
 */
#include "Vantry/AppEngine/SkinUI/CSubSkinPersistentData.h"

#include "Vantry/AppEngine/SkinUI/CGUISubSkinLightWidget.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cstring>
#include <memory>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::AppEngine::CSubSkinPersistentData,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace Vantry::AppEngine {

namespace {

constexpr const char* kFileType = "file";
constexpr const char* kStringType = "string";

bool IsClassId(const char* pInterfaceId)
{
    return pInterfaceId != nullptr && std::strcmp(pInterfaceId, kTypeCSubSkinPersistentData.pId) == 0;
}

} // namespace

// CSubSkinPersistentData

CSubSkinPersistentData::CSubSkinPersistentData() = default;

CSubSkinPersistentData::CSubSkinPersistentData(const CSubSkinPersistentData& other)
    : m_SourceType(other.m_SourceType), m_Source(other.m_Source), m_State(other.m_State)
{
}

CSubSkinPersistentData::~CSubSkinPersistentData() = default;

void* CSubSkinPersistentData::QueryInterface(const char* pInterfaceId)
{
    return IsClassId(pInterfaceId) ? this : nullptr;
}

const void* CSubSkinPersistentData::QueryConstInterface(const char* pInterfaceId) const
{
    return IsClassId(pInterfaceId) ? this : nullptr;
}

DataModel::Objects::IDynamicPropertyValue* CSubSkinPersistentData::Clone() const
{
    return new CSubSkinPersistentData(*this);
}

bool CSubSkinPersistentData::Equals(const IDynamicPropertyValue& /*other*/) const
{
    return false;
}

const char* CSubSkinPersistentData::GetTypeId() const
{
    return kTypeCSubSkinPersistentData.pId;
}

bool CSubSkinPersistentData::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Any type other than 1 is written as "file". In the lines below the write stands left of &&,
    // so a failed write doesn't stop the later ones; it only makes the result false.
    bool result = stream.WriteString("srcType", m_SourceType == 1 ? kStringType : kFileType);
    result = stream.WriteString("src", m_Source.GetString()) && result;
    result = stream.WriteObject("state", m_State) && result;
    return result;
}

bool CSubSkinPersistentData::DeSerialize(Serialization::IReadDataStream& stream)
{
    char* pType = nullptr;
    if (stream.ReadString("srcType", pType))
    {
        // The array that was read belongs to this function from here on and is freed at the end of
        // the block.
        const std::unique_ptr<char[]> type(pType);
        if (type && std::strcmp(type.get(), kFileType) == 0)
            m_SourceType = 0;
        else if (type && std::strcmp(type.get(), kStringType) == 0)
            m_SourceType = 1;
    }
    char* pSource = nullptr;
    const bool sourceRead = stream.ReadString("src", pSource);
    if (sourceRead)
    {
        const std::unique_ptr<char[]> source(pSource);
        // A successful read that gives null stores an empty source instead of keeping the old one.
        m_Source = source ? source.get() : "";
    }
    const bool stateRead = stream.ReadObject("state", m_State);
    // An incremental stream may leave out "src" or "state" without failing; a source that was not
    // read keeps its earlier value.
    return (sourceRead && stateRead) || stream.IsIncremental();
}

// CSubSkinPersistentWrapper

CSubSkinPersistentWrapper::CSubSkinPersistentWrapper(CGUISubSkinLightWidget* pWidget)
    : m_pWidget(pWidget)
    , m_FileSourceListener(this, &CSubSkinPersistentWrapper::OnSourceChanged)
    , m_StringSourceListener(this, &CSubSkinPersistentWrapper::OnSourceChanged)
    , m_StateListener(this, &CSubSkinPersistentWrapper::OnPersistentStateChanged)
{
    m_pWidget->GetFileSourceChangedEvent().AddListener(&m_FileSourceListener);
    m_pWidget->GetStringSourceChangedEvent().AddListener(&m_StringSourceListener);
    m_pWidget->GetNestedModel().GetPersistentStateChangedEvent().AddListener(&m_StateListener);
    m_bListening = true;
    m_Cache.GetState().SetPostCreateCallBackFactory(m_pWidget->GetNestedModel().GetValueSerializerContext());
}

CSubSkinPersistentWrapper::~CSubSkinPersistentWrapper()
{
    Disconnect();
}

void CSubSkinPersistentWrapper::Disconnect()
{
    // The destructor calls this again, so the flag makes a second call return before it touches a
    // widget that may be gone by then.
    if (!m_bListening)
        return;
    m_bListening = false;
    m_pWidget->GetFileSourceChangedEvent().RemoveAllListeners(&m_FileSourceListener);
    m_pWidget->GetStringSourceChangedEvent().RemoveAllListeners(&m_StringSourceListener);
    m_pWidget->GetNestedModel().GetPersistentStateChangedEvent().RemoveAllListeners(&m_StateListener);
}

const DataModel::Objects::IDynamicPropertyValue& CSubSkinPersistentWrapper::GetValue() const
{
    // The flag starts out true, so the first read always saves the state. Later reads reuse it
    // until OnPersistentStateChanged sets the flag again.
    if (m_bDirty)
    {
        m_pWidget->SaveState(m_Cache.GetState());
        m_bDirty = false;
    }
    // Source and type are fetched on every read because OnSourceChanged only notifies and does not
    // mark the cache dirty.
    m_Cache.SetSource(m_pWidget->GetSource());
    m_Cache.SetSourceType(m_pWidget->GetSourceType());
    return m_Cache;
}

void CSubSkinPersistentWrapper::SetValue(const DataModel::Objects::IDynamicPropertyValue& value)
{
    const auto* pData =
        static_cast<const CSubSkinPersistentData*>(value.QueryConstInterface(kTypeCSubSkinPersistentData.pId));
    // State changes that arrive while the widget takes the new value must not mark the cache
    // dirty; listeners are still notified of them.
    m_bSetting = true;
    if (!pData)
    {
        // A value of another class resets the property: the widget's default file, type 0 and a
        // reset state.
        m_Cache.SetSource(m_pWidget->GetDefaultFileSource());
        m_Cache.SetSourceType(0);
        m_Cache.GetState().Reset();
    }
    else if (pData != &m_Cache)
    {
        // Skipped when the value is the cache itself, as returned by GetValue, since it already
        // holds the data.
        m_Cache.SetSourceType(pData->GetSourceType());
        m_Cache.SetSource(pData->GetSource());
        m_Cache.GetState() = pData->GetState();
        m_Cache.GetState().SetPostCreateCallBackFactory(m_pWidget->GetNestedModel().GetValueSerializerContext());
    }
    m_pWidget->SetSource(m_Cache.GetSource(), m_Cache.GetSourceType(), &m_Cache.GetState());
    // The cache holds exactly what the widget was given, so the next GetValue returns that state
    // without saving it again.
    m_bDirty = false;
    m_bSetting = false;
}

void CSubSkinPersistentWrapper::BeginCapture()
{
    // Captures are not counted: repeated begins send one event, and the first EndCapture ends them
    // all.
    if (m_bCapturing)
        return;
    m_bCapturing = true;
    m_BeginCaptureEvent.Notify();
}

void CSubSkinPersistentWrapper::EndCapture()
{
    if (!m_bCapturing)
        return;
    m_bCapturing = false;
    m_EndCaptureEvent.Notify();
}

void CSubSkinPersistentWrapper::OnSourceChanged()
{
    m_ValueChangedEvent.Notify();
}

void CSubSkinPersistentWrapper::OnPersistentStateChanged()
{
    if (!m_bSetting)
        m_bDirty = true;
    m_ValueChangedEvent.Notify();
}

} // namespace Vantry::AppEngine

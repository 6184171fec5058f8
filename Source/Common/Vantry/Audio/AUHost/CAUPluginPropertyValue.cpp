/*
 * Keeps a reference to an Audio Unit that can be stored and reloaded: the component identity, the
 * name, the loaded adapter and, while nothing is loaded, a saved state. LoadPlugin creates an
 * adapter and passes it to SetPlugin, which swaps the instance and hands the saved state over.
 * DeSerialize reads the map, name and identity first, reloads when the identity or the map calls
 * for it, and only then reads the state, whose key depends on the identity. The loader at the end
 * builds such a value from a component bundle.
 */
#include "Vantry/Audio/AUHost/CAUPluginPropertyValue.h"

#include "Vantry/Audio/AUHost/AUComponents.h"
#include "Vantry/Runtime/TStaticFactory.h"


namespace Vantry::Audio::AUHost {

namespace {

// Streams hold signed integers; the bits are unchanged, and DeSerialize casts them back to the
// same code.
std::int32_t PropertyAsInt32(std::uint32_t code)
{
    return static_cast<std::int32_t>(code);
}

} // namespace

CAUPluginPropertyValue::CAUPluginPropertyValue() = default;

CAUPluginPropertyValue::CAUPluginPropertyValue(const CAUPluginPropertyValue& other)
    : TAudioPluginPropertyValue(other), m_ID(other.m_ID)
{
}

CAUPluginPropertyValue::~CAUPluginPropertyValue() = default;

bool CAUPluginPropertyValue::Equals(const DataModel::Objects::IDynamicPropertyValue& other) const
{
    // A null result already means unequal, so the identity is compared only when the base finds
    // the rest equal.
    const CAUPluginPropertyValue* pOther = EqualOfFormat(other);
    return pOther != nullptr && pOther->m_ID == m_ID;
}

Core::CCharString CAUPluginPropertyValue::GetPluginName() const
{
    // The loaded instance names itself; the stored name serves while nothing is loaded.
    if (const CAUPluginAdapter* pAdapter = GetAdapter())
        return Core::CCharString(pAdapter->GetProductInfo().GetName());
    return m_PluginName;
}

CAUPluginAdapter* CAUPluginPropertyValue::GetAdapter() const
{
    PluginHost::IAudioPluginItem* pItem = GetPlugin();
    // Null when nothing is loaded and also when the item holds another kind of plug-in, so callers
    // must test the result.
    return pItem != nullptr ? dynamic_cast<CAUPluginAdapter*>(pItem->GetValue()) : nullptr;
}

Core::CCharString CAUPluginPropertyValue::MakeStateKey(const AUComponentID& id)
{
    Core::CCharString key;
    // The manufacturer comes before the subtype here, unlike in the struct: type 1, subtype 2 and
    // manufacturer 3 give "plugin1_3_2". Serialize and DeSerialize both look the state up by this
    // text, so a changed order would lose stored states.
    key.Format("plugin%u_%u_%u", static_cast<unsigned>(id.type), static_cast<unsigned>(id.manufacturer),
        static_cast<unsigned>(id.subType));
    return key;
}

bool CAUPluginPropertyValue::LoadPlugin(const AUComponentID& id, const char* pName)
{
    CAUPluginAdapter* pAdapter = CreateAUPluginAdapter(id);
    // Both tests need the old m_ID and so come before SetPlugin replaces it. A saved state is
    // dropped only once an adapter with another identity exists; when creation fails, this line
    // leaves it alone.
    if (pAdapter != nullptr && !(pAdapter->GetID() == m_ID))
        m_pSavedState.reset();
    if (!(id == m_ID))
        m_PluginName = pName != nullptr ? pName : "";
    SetPlugin(pAdapter, id);
    return GetPlugin() != nullptr;
}

void CAUPluginPropertyValue::SetPlugin(CAUPluginAdapter* pAdapter, const AUComponentID& id)
{
    // Comes before the identity changes and the instance is detached, since the state is kept from
    // the loaded instance and only for an unchanged identity.
    if (pAdapter == nullptr)
        KeepLoadedState(id == m_ID);
    m_ID = id;
    AttachPlugin(nullptr);
    if (pAdapter == nullptr)
        return;
    m_PluginName = pAdapter->GetProductInfo().GetName();
    AttachPlugin(pAdapter);
    // Last, so that the saved state goes to an adapter that is already attached under the new
    // identity.
    HandOverSavedState(*pAdapter);
}

bool CAUPluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool written = stream.WriteObject("ioMap", GetIOMap());
    written = stream.WriteString("type", "au") && written;
    written = stream.WriteString("pluginName", m_PluginName.GetString()) && written;
    written = stream.WriteInt32("pluginID.type", PropertyAsInt32(m_ID.type)) && written;
    written = stream.WriteInt32("pluginID.subType", PropertyAsInt32(m_ID.subType)) && written;
    written = stream.WriteInt32("pluginID.manufacturer", PropertyAsInt32(m_ID.manufacturer)) && written;
    return WriteStateUnder(stream, MakeStateKey(m_ID).GetString()) && written;
}

bool CAUPluginPropertyValue::DeSerialize(Serialization::IReadDataStream& stream)
{
    const bool incremental = stream.IsIncremental();
    bool ioMapChanged = ReadIOMap(stream);
    const bool typeRead = SkipType(stream);
    const bool nameRead = ReadPluginName(stream, m_PluginName);

    // Starts from the present identity, so an incremental stream that holds only the subtype
    // changes just that code.
    AUComponentID id = m_ID;
    std::int32_t code = 0;
    bool idsRead = true;
    if (stream.ReadInt32("pluginID.type", code))
        id.type = static_cast<std::uint32_t>(code);
    else
        idsRead = false;
    if (stream.ReadInt32("pluginID.subType", code))
        id.subType = static_cast<std::uint32_t>(code);
    else
        idsRead = false;
    if (stream.ReadInt32("pluginID.manufacturer", code))
        id.manufacturer = static_cast<std::uint32_t>(code);
    else
        idsRead = false;

    if (!(id == m_ID))
    {
        // Stored first: the reload keeps the saved state and the name just read.
        m_ID = id;
        const Core::CCharString name(m_PluginName);
        LoadPlugin(id, name.GetString());
        // The instance was just created after the new map had been read, so a second reload for
        // the map is not needed.
        ioMapChanged = false;
    }

    if (ReloadsForIOMap(ioMapChanged))
    {
        const AUComponentID current = m_ID;
        const Core::CCharString name(m_PluginName);
        // Releasing under the same identity keeps the live state, which LoadPlugin then hands to
        // the new instance. The name is copied first because these calls can write m_PluginName.
        SetPlugin(nullptr, current);
        LoadPlugin(current, name.GetString());
    }

    bool savedState = false;
    if (stream.ReadBool("savedState", savedState))
    {
        // A stored false means that no state object follows. When the flag is missing, a complete
        // stream fails, while an incremental one still looks for a state.
        if (!savedState)
            return (typeRead && nameRead && idsRead) || incremental;
    }
    else if (!incremental)
    {
        return false;
    }

    // The key is made from m_ID only now, after a new identity has been stored.
    const bool stateRead = ReadStateUnder(stream, MakeStateKey(m_ID).GetString());
    return (typeRead && nameRead && idsRead && stateRead) || incremental;
}

// ---- CAUPluginPropertyLoader -------------------------------------------------------------

DataModel::Objects::IDynamicPropertyValue* CAUPluginPropertyLoader::Load(const char* pPath,
    Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver)
{
    const std::vector<AUComponentEntry> entries = ListAUComponents(pPath);
    AUComponentID id;
    Core::CCharString name;
    if (!entries.empty())
    {
        // The first component listed is taken; with an empty list the identity stays zero and the
        // name empty, and LoadPlugin's result decides.
        id = {entries.front().type, entries.front().subType, entries.front().manufacturer};
        name = entries.front().name;
    }
    CAUPluginPropertyValue loaded;
    if (!loaded.LoadPlugin(id, name.GetString()))
        return nullptr;
    // The copy shares the loaded instance, which therefore outlives the local value.
    return PluginHost::PassLoadedValue(new CAUPluginPropertyValue(loaded), pReceiver);
}

} // namespace Vantry::Audio::AUHost

// The value is registered under two interfaces, so it can be created through either of them.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::AUHost::CAUPluginPropertyValue,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::AUHost::CAUPluginPropertyValue,
                               Vantry::Audio::PluginHost::IAudioPluginPropertyValue);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::AUHost::CAUPluginPropertyLoader,
                               Vantry::DataModel::Objects::IDynamicPropertyValueLoader);

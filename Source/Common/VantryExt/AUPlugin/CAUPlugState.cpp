// The state of the Audio Unit effect, saved and restored through the host, and its factory
// presets.

#include "VantryExt/AUPlugin/CAUPlug.h"

#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <new>

namespace VantryExt::AUPlugin {

namespace {

const char* const kPluginStateKey = "QLA_PluginState";
const char* const kStateRootName = "Preset";

} // namespace

// The kit's SaveState builds the dictionary first, and the plug-in state is then added to it as
// XML text under its own key. When that text cannot be produced, the whole dictionary is released
// and set to null, so the host is not left with only the kit's half.
OSStatus CAUPlug::SaveState(CFPropertyListRef* state)
{
    Vantry::Core::CAutoLock lock(m_StateLock);
    const OSStatus status = AUMIDIEffectBase::SaveState(state);
    if (status != noErr)
        return status;
    Vantry::Serialization::CXmlDataObject document(kStateRootName, Vantry::Serialization::eXmlLayoutAttributes);
    char* pText = nullptr;
    OSStatus failure = noErr;
    try
    {
        if (!m_Internals.WriteState(document))
            failure = kAudioUnitErr_InvalidPropertyValue;
        else if (!document.SaveToString(pText) || pText == nullptr)
            failure = kAudioUnitErr_InvalidPropertyValue;
    }
    catch (const std::bad_alloc&)
    {
        failure = memFullErr;
    }
    if (failure != noErr)
    {
        delete[] pText;
        CFRelease(*state);
        *state = nullptr;
        return failure;
    }
    const std::unique_ptr<char[]> text(pText);
    // The terminating zero is stored too, so a text of 9 characters gives 10 bytes. RestoreState
    // strips it again before parsing.
    CFDataRef data = CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(text.get()), static_cast<CFIndex>(std::strlen(text.get()) + 1));
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(*state)),
        __CFStringMakeConstantString(kPluginStateKey), data);
    CFRelease(data);
    return noErr;
}

OSStatus CAUPlug::RestoreState(CFPropertyListRef state)
{
    if (state == nullptr || CFGetTypeID(state) != CFDictionaryGetTypeID())
        return paramErr;
    const void* pValue = CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), __CFStringMakeConstantString(kPluginStateKey));

    // The plug-in part is parsed first; nothing changes until it and the kit's part passed.
    std::unique_ptr<Vantry::Serialization::CXmlDataObject> pDocument;
    // A state without the key is still accepted: pDocument stays null and only the kit's part is
    // restored, with no snapshot and no history entry.
    if (pValue != nullptr)
    {
        if (CFGetTypeID(pValue) != CFDataGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        CFDataRef data = static_cast<CFDataRef>(pValue);
        CFIndex length = CFDataGetLength(data);
        const char* pText = reinterpret_cast<const char*>(CFDataGetBytePtr(data));
        // Drops trailing zeros, such as the terminator SaveState stores: 10 bytes ending in one
        // zero become 9. Data of nothing but zeros ends at length 0 and is refused below.
        while (length > 0 && pText[length - 1] == 0)
            --length;
        pDocument = std::make_unique<Vantry::Serialization::CXmlDataObject>(
            kStateRootName, Vantry::Serialization::eXmlLayoutAttributes);
        if (length == 0 || !pDocument->LoadFromString(pText, static_cast<int64_t>(length)) ||
            pDocument->GetElement() == nullptr || std::strcmp(pDocument->GetElement()->Name(), kStateRootName) != 0)
            return kAudioUnitErr_InvalidPropertyValue;
    }

    // The kit checks its whole part before it changes a parameter; its earlier values come
    // back when the plug-in part is refused.
    Vantry::Core::CAutoLock lock(m_StateLock);
    CFPropertyListRef previous = nullptr;
    // The base class is called by name, because CAUPlug's own SaveState would take m_StateLock
    // again and write the plug-in part as well. The snapshot is needed only when a plug-in part
    // can still be refused after the kit's values have changed.
    if (pDocument != nullptr && AUMIDIEffectBase::SaveState(&previous) != noErr)
        return kAudioUnitErr_InvalidPropertyValue;
    const OSStatus status = AUMIDIEffectBase::RestoreState(state);
    if (status != noErr || pDocument == nullptr)
    {
        if (previous != nullptr)
            CFRelease(previous);
        return status;
    }
    const bool read = m_Internals.ReadState(*pDocument);
    if (!read)
        AUMIDIEffectBase::RestoreState(previous);
    CFRelease(previous);
    if (!read)
        return kAudioUnitErr_InvalidPropertyValue;
    // Reached only when both parts are in, so a refused state adds no history entry.
    m_Internals.PushHistoryState();
    return noErr;
}

// Factory presets.

void CAUPlug::BuildFactoryPresets()
{
    Vantry::Audio::Plugin::IPresetsManager* pPresets = m_Internals.GetConnections().GetPresetsManager();
    if (pPresets == nullptr)
        return;
    Vantry::Containers::IVector<Vantry::Audio::Plugin::IPreset>& bank = pPresets->GetFactoryPresets();
    const int count = bank.GetCount();
    m_FactoryPresets.SetSize(count, true);
    for (int i = 0; i < count; ++i)
    {
        const char* pName = bank.GetAt(i).GetName();
        // The preset number is the index in the bank, and NewFactoryPresetSet relies on that to
        // find the entry in both lists. A preset without a name gets an empty string.
        m_FactoryPresets[i] = AUPreset{static_cast<SInt32>(i),
            CFStringCreateWithCString(nullptr, pName != nullptr ? pName : "", kCFStringEncodingUTF8)};
    }
}

OSStatus CAUPlug::GetPresets(CFArrayRef* presets) const
{
    if (presets == nullptr)
        return noErr;
    const int count = m_FactoryPresets.GetCount();
    // Null callbacks make the array hold bare pointers into m_FactoryPresets, with nothing copied
    // or retained. They go stale if that list is resized while a host still uses the array. The
    // array itself is the caller's to release.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, count, nullptr);
    for (int i = 0; i < count; ++i)
        CFArrayAppendValue(array, &m_FactoryPresets[i]);
    *presets = array;
    return noErr;
}

OSStatus CAUPlug::NewFactoryPresetSet(const AUPreset& preset)
{
    // With 3 presets the numbers 0 to 2 pass, while -1 and 3 are refused before they can index
    // either list.
    if (preset.presetNumber < 0 || preset.presetNumber >= m_FactoryPresets.GetCount())
        return kAudioUnitErr_InvalidProperty;
    Vantry::Audio::Plugin::IPresetsManager* pPresets = m_Internals.GetConnections().GetPresetsManager();
    if (pPresets == nullptr)
        return kAudioUnitErr_InvalidProperty;
    Vantry::Core::CAutoLock lock(m_StateLock);
    Vantry::Audio::Plugin::IPreset& chosen = pPresets->GetFactoryPresets().GetAt(preset.presetNumber);
    chosen.Apply();
    m_Internals.PushHistoryState();
    SetAFactoryPresetAsCurrent(m_FactoryPresets[preset.presetNumber]);
    return noErr;
}

} // namespace VantryExt::AUPlugin

/*
 * Presents one Audio Unit instance to the host as a plug-in. The constructor wraps the unit handle
 * in a processor, a preset file, an editor when the unit has a Cocoa view, and one preset object
 * per factory preset; these share the raw handle, so their order of destruction matters. A preset
 * keeps a number and looks its name up in the unit when asked. Serialize and DeSerialize carry the
 * bypass flag, the component identity and the unit's class info as one binary chunk, and
 * CAUStateData merges the same named values when there is no instance to take them.
 */
#include "Vantry/Audio/AUHost/CAUPluginAdapter.h"

#include "Vantry/System/ClipboardText.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <vector>

namespace Vantry::Audio::AUHost {

namespace {

// Packs four characters with the first in the highest byte: "aufx" gives 0x61756678. The parameter
// is an array of five, so a literal that is not four characters and its terminating zero does not
// compile.
constexpr std::uint32_t Code(const char (&text)[5])
{
    // Each character goes through unsigned char first: a plain char of 0x80 or more can be
    // negative, and widening it would set the bytes above it too.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The unit's factory presets (an array of AUPreset records), or null.
CFArrayRef CopyFactoryPresets(AudioUnit unit)
{
    if (unit == nullptr)
        return nullptr;
    // A successful call hands over a reference that the caller must release. A missing unit, an
    // error and a null answer look the same to callers, which simply skip their loop.
    CFArrayRef presets = nullptr;
    UInt32 size = sizeof(presets);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets, &size) !=
        noErr)
        return nullptr;
    return presets;
}

// The record is reached through the array, so callers read its number and name before they release
// the array, and they test for a null entry.
const AUPreset* PresetAt(CFArrayRef presets, CFIndex index)
{
    return static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, index));
}

// Keeps the 32 bits and changes only the sign: 0x80000000 becomes -2147483648. Identities are
// therefore compared after the same conversion on both sides.
std::int32_t AsInt32(std::uint32_t code)
{
    return static_cast<std::int32_t>(code);
}

} // namespace

// ---- CAUPreset ---------------------------------------------------------------------------

CAUPreset& CAUPreset::operator=(const CAUPreset& other)
{
    // The unit handle is copied but not owned, so copies and their destruction leave the instance
    // alone. The adapter's constructor fills its list through this assignment.
    m_Number = other.m_Number;
    m_Unit = other.m_Unit;
    m_Name = other.m_Name;
    return *this;
}

CAUPreset::~CAUPreset() = default;

const char* CAUPreset::GetName() const
{
    // Without a unit, or without a preset list, the loop is skipped and the text of the last
    // successful lookup is returned.
    if (CFArrayRef presets = CopyFactoryPresets(m_Unit))
    {
        for (CFIndex i = 0; i < CFArrayGetCount(presets); ++i)
        {
            const AUPreset* pPreset = PresetAt(presets, i);
            // Matched by number, not by position. A match whose name is missing or cannot be
            // converted empties m_Name; only the lack of a match keeps the old text.
            if (pPreset != nullptr && pPreset->presetNumber == m_Number)
            {
                Core::CCharString name;
                if (pPreset->presetName != nullptr && System::CFStringToCharString(pPreset->presetName, name))
                    m_Name = name;
                else
                    m_Name = "";
                break;
            }
        }
        CFRelease(presets);
    }
    // The text belongs to the mutable m_Name, which a later call may rewrite, so a caller that
    // needs it longer must copy it.
    return m_Name.GetString();
}

bool CAUPreset::Apply()
{
    if (m_Unit == nullptr)
        return false;
    // The unit's own number and name of the preset, as it listed them.
    GetName();
    // Creation can fail and give null; the record then carries an empty name, and there is nothing
    // to release.
    CFStringRef name = CFStringCreateWithCString(nullptr, m_Name.GetString(), kCFStringEncodingUTF8);
    const AUPreset preset = {m_Number, name != nullptr ? name : CFSTR("")};
    // The record holds the name by reference, so the string is released only after the unit has
    // been called.
    AudioUnitSetProperty(m_Unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset, sizeof(preset));
    if (name != nullptr)
        CFRelease(name);
    return true;
}

// ---- CAUStateData ------------------------------------------------------------------------

bool CAUStateData::DeSerialize(Serialization::IReadDataStream& stream)
{
    // MergeValue stands to the left of && in the lines below, so a missing value does not stop the
    // later ones from being merged.
    bool all = MergeValue(stream, "version", EValueType::Int32);
    all = MergeValue(stream, "bypassed", EValueType::Bool) && all;
    all = MergeValue(stream, "auId.type", EValueType::Int32) && all;
    all = MergeValue(stream, "auId.subType", EValueType::Int32) && all;
    all = MergeValue(stream, "auId.manufacturer", EValueType::Int32) && all;
    all = MergeValue(stream, "chunk", EValueType::Data) && all;
    return all || stream.IsIncremental();
}

// ---- Helpers -----------------------------------------------------------------------------

bool HasAUCocoaView(AudioUnit unit)
{
    if (unit == nullptr)
        return false;
    // The size is asked for first because the view info ends in a list of class names whose length
    // depends on the unit.
    UInt32 size = 0;
    Boolean writable = false;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable) !=
            noErr ||
        size == 0)
        return false;
    // Entries the unit leaves unwritten stay null; those it gives are released here.
    std::vector<unsigned char> buffer(size < sizeof(CFURLRef) ? sizeof(CFURLRef) : size, 0);
    UInt32 read = size;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, buffer.data(), &read) !=
        noErr)
        return false;
    if (size >= sizeof(CFURLRef))
    {
        const auto& info = *reinterpret_cast<const AudioUnitCocoaViewInfo*>(buffer.data());
        const auto* classes =
            reinterpret_cast<const CFStringRef*>(buffer.data() + offsetof(AudioUnitCocoaViewInfo, mCocoaAUViewClass));
        // One URL comes first and the rest are class names: with 8-byte pointers, a size of 24
        // gives (24 - 8) / 8 = 2 names.
        const UInt32 count = static_cast<UInt32>((size - sizeof(CFURLRef)) / sizeof(CFStringRef));
        for (UInt32 i = 0; i < count; ++i)
            if (classes[i] != nullptr)
                CFRelease(classes[i]);
        if (info.mCocoaAUViewBundleLocation != nullptr)
            CFRelease(info.mCocoaAUViewBundleLocation);
    }
    return true;
}

// Code is constexpr, so its results can serve as case labels, and two equal codes would not
// compile. A type of zero matches no label and gives 14.
int GetAUCategory(std::uint32_t componentType)
{
    switch (componentType)
    {
    case Code("aufx"):
    case Code("aumf"):
        return 0;
    case Code("aumu"):
        return 1;
    case Code("aumi"):
        return 2;
    case Code("augn"):
        return 12;
    case Code("aupn"):
        return 13;
    default:
        return 14;
    }
}

// ---- CAUPluginAdapter --------------------------------------------------------------------

CAUPluginAdapter::CAUPluginAdapter(
    AudioUnit unit, const char* pPluginName, const char* pVendorName, const AUComponentID& componentId)
    : m_Unit(unit), m_ID(componentId), m_pProcessor(std::make_unique<CAUAudioProcessor>(unit)),
      m_pPresetFile(std::make_unique<CAUPresetFile>(unit))
{
    m_ProductInfo.SetName(pPluginName != nullptr ? pPluginName : "");
    m_ProductInfo.SetManufacturer(pVendorName);
    m_ProductInfo.SetCategory(GetAUCategory(componentId.type));

    // Without a Cocoa view m_pEditor stays null, and GetEditor then returns null.
    if (HasAUCocoaView(unit))
        m_pEditor = std::make_unique<CAUEditorAdapter>(unit);

    // Each preset keeps the unit's own number, whatever its place in the list.
    if (CFArrayRef presets = CopyFactoryPresets(unit))
    {
        const CFIndex count = CFArrayGetCount(presets);
        m_Presets.GetVector().SetSize(static_cast<int>(count), true);
        for (CFIndex i = 0; i < count; ++i)
        {
            // A unit that lists the numbers 5 and 9 gets them at places 0 and 1. A null entry
            // keeps its place with number 0, so the places still match the unit's list.
            const AUPreset* pPreset = PresetAt(presets, i);
            m_Presets.GetVector()[static_cast<int>(i)] = CAUPreset(pPreset != nullptr ? pPreset->presetNumber : 0, unit);
        }
        CFRelease(presets);
    }
}

// The processor goes last because the others hold the handle it disposes of. Left to the reverse
// order of the members, the editor would go after the preset file and the presets instead of
// first.
CAUPluginAdapter::~CAUPluginAdapter()
{
    m_pEditor.reset();
    m_pPresetFile.reset();
    m_Presets.GetVector().SetSize(0, true);
    m_pProcessor.reset();
}

bool CAUPluginAdapter::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Each later write is called before the && with the earlier result, so one failed write does
    // not skip the values after it.
    bool written = stream.WriteInt32("version", 1);
    written = stream.WriteBool("bypassed", m_pProcessor->IsBypassed()) && written;
    written = stream.WriteInt32("auId.type", AsInt32(m_ID.type)) && written;
    written = stream.WriteInt32("auId.subType", AsInt32(m_ID.subType)) && written;
    written = stream.WriteInt32("auId.manufacturer", AsInt32(m_ID.manufacturer)) && written;

    // On success this reference is owned here and released at the end. A unit that gives no class
    // info is no failure: the result then depends on the values written so far.
    CFPropertyListRef classInfo = nullptr;
    UInt32 size = sizeof(classInfo);
    if (m_Unit == nullptr ||
        AudioUnitGetProperty(m_Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &classInfo, &size) !=
            noErr ||
        classInfo == nullptr)
        return written;

    bool chunkWritten = false;
    if (CFWriteStreamRef memory = CFWriteStreamCreateWithAllocatedBuffers(nullptr, nullptr))
    {
        // The property list is written to a growing memory stream; a return of 0 bytes means
        // failure and leaves chunkWritten false.
        if (CFWriteStreamOpen(memory) &&
            CFPropertyListWriteToStream(classInfo, memory, kCFPropertyListBinaryFormat_v1_0, nullptr) > 0)
        {
            if (CFTypeRef bytes = CFWriteStreamCopyProperty(memory, kCFStreamPropertyDataWritten))
            {
                auto data = static_cast<CFDataRef>(bytes);
                chunkWritten = stream.WriteData("chunk", CFDataGetBytePtr(data), static_cast<std::size_t>(CFDataGetLength(data)));
                CFRelease(bytes);
            }
        }
        CFWriteStreamClose(memory);
        CFRelease(memory);
    }
    CFRelease(classInfo);
    return written && chunkWritten;
}

bool CAUPluginAdapter::DeSerialize(Serialization::IReadDataStream& stream)
{
    const bool incremental = stream.IsIncremental();
    std::int32_t version = 0;
    // A complete stream without a version counts as version 1, while an incremental one leaves the
    // known version unchanged.
    if (stream.ReadInt32("version", version))
        m_StateVersion = version;
    else if (!incremental)
        m_StateVersion = 1;

    // Starts from the present setting, and the processor is touched only when the stream holds a
    // value.
    bool bypassed = m_pProcessor->IsBypassed();
    const bool bypassedFound = stream.ReadBool("bypassed", bypassed);
    if (bypassedFound)
        m_pProcessor->SetBypass(bypassed);

    std::int32_t type = 0;
    std::int32_t subType = 0;
    std::int32_t manufacturer = 0;
    const bool typeFound = stream.ReadInt32("auId.type", type);
    const bool subTypeFound = stream.ReadInt32("auId.subType", subType);
    const bool manufacturerFound = stream.ReadInt32("auId.manufacturer", manufacturer);
    // The identity is compared only when all three codes are there; an incremental stream with
    // just some of them passes on. A mismatch returns before the chunk is read, so another unit's
    // class info never reaches this one.
    const bool idsFound = typeFound && subTypeFound && manufacturerFound;
    if (idsFound && (type != AsInt32(m_ID.type) || subType != AsInt32(m_ID.subType) ||
                        manufacturer != AsInt32(m_ID.manufacturer)))
        return false;

    unsigned char* pChunk = nullptr;
    std::size_t chunkSize = 0;
    const bool chunkFound = stream.ReadData("chunk", pChunk, chunkSize);
    if (chunkFound && chunkSize > 0 && m_Unit != nullptr)
    {
        if (CFReadStreamRef memory = CFReadStreamCreateWithBytesNoCopy(
                nullptr, pChunk, static_cast<CFIndex>(chunkSize), nullptr))
        {
            if (CFReadStreamOpen(memory))
            {
                CFPropertyListRef classInfo = CFPropertyListCreateFromStream(nullptr, memory,
                    static_cast<CFIndex>(chunkSize), kCFPropertyListImmutable, nullptr, nullptr);
                if (classInfo != nullptr)
                {
                    AudioUnitSetProperty(m_Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &classInfo,
                        sizeof(classInfo));
                    CFRelease(classInfo);
                }
                CFReadStreamClose(memory);
            }
            CFRelease(memory);
        }
    }
    delete[] pChunk;

    // A missing version does not count against the result, unlike in CAUStateData. The result
    // tells that the values were present, not that the unit accepted the chunk.
    if (bypassedFound && idsFound && chunkFound)
        return true;
    return incremental;
}

} // namespace Vantry::Audio::AUHost

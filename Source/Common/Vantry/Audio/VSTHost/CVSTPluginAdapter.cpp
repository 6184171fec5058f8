/*
 * Loads VST 2 plug-ins from bundles, wraps each effect in an adapter, saves and restores its
 * state, and answers the calls it makes to the host. Loading runs from the bundle to its entry
 * point and then to the adapter's constructor, which leaves its own address in the effect, opens
 * it, builds the processor and only then declares itself ready. The host callback follows that
 * address back to the processor, parameters and editor, and falls back to fixed answers while
 * there is no ready adapter. Teardown clears the address first, then closes the editor and the
 * effect, and releases the bundle after both. The shell iterator drives an effect directly,
 * without an adapter.
 */
#include "Vantry/Audio/VSTHost/CVSTPluginAdapter.h"

#include "Vantry/Audio/PluginHost/PluginBundle.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/PathUtilities.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace Vantry::Audio::VSTHost {

namespace {

// Buffers for the plug-in's texts.
constexpr std::size_t kEffectTextRoom = 256;
constexpr std::size_t kShellNameRoom = 128;
constexpr std::size_t kProgramNameRoom = 96;
// The room of the plug-in's buffers for the host's vendor and product strings.
constexpr std::size_t kHostTextRoom = 64;

constexpr std::intptr_t kHostVSTVersion = 2400;
constexpr std::intptr_t kHostVendorVersion = 1000;
constexpr std::intptr_t kDefaultSampleRate = 44100;
constexpr std::intptr_t kDefaultBlockSize = 512;
constexpr const char* kHostVendor = "Quillon Audio";
constexpr const char* kHostProduct = "Quillon's VST Host";

// The product info's category of the plug-in's category 0 ... 11; 14 for any other.
constexpr int kCategories[] = {13, 0, 1, 3, 4, 14, 9, 14, 14, 14, 14, 12};
constexpr int kOtherCategory = 14;
constexpr int kInstrumentCategory = 1;

// The unique ID of the shell plug-in being made, 0 outside a load; guarded by the entry lock.
std::atomic<std::int32_t> s_CurrentShellID{0};

// Held around every call of an entry point.
System::CCriticalSection& EntryLock()
{
    static auto* pLock = new System::CCriticalSection; // lives as long as the modules it guards
    return *pLock;
}

// The effect's reserved field that holds its adapter; the plug-in calls the host from any thread.
std::atomic_ref<std::intptr_t> AdapterField(AEffect* pEffect)
{
    return std::atomic_ref<std::intptr_t>(pEffect->resvd1);
}

VSTPluginEntryProc FindEntryPoint(CFBundleRef bundle)
{
    for (const char* pName : {kVSTPluginMainEntryName, kVSTLegacyEntryName, kVSTMachOEntryName})
        if (void* pFunction = PluginHost::GetBundleFunction(bundle, pName))
            return reinterpret_cast<VSTPluginEntryProc>(pFunction);
    return nullptr;
}

// The plug-in the entry point makes; null when it made none or answered a record that is not a
// plug-in's (no magic), which is sent nothing: its dispatcher cannot be trusted.
AEffect* CallEntryPoint(VSTPluginEntryProc entry, std::int32_t shellID)
{
    // The shell ID is one variable shared by all loads, so the lock spans the store, the entry
    // call and the reset; otherwise a second load could change the ID while the first plug-in is
    // asking for it. The host callback reads the ID without taking this lock, so a plug-in may ask
    // from inside its entry point.
    Core::CAutoLock lock(EntryLock());
    s_CurrentShellID.store(shellID);
    AEffect* pEffect = entry(&VSTHostCallback);
    s_CurrentShellID.store(0);
    return pEffect != nullptr && pEffect->magic == kEffectMagic ? pEffect : nullptr;
}

std::intptr_t Dispatch(AEffect* pEffect, std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
    void* ptr = nullptr)
{
    return pEffect->dispatcher(pEffect, opcode, index, value, ptr, 0.0f);
}

// A text of the plug-in's into the buffer, which is cleared first and ends with a NUL after.
const char* AskText(AEffect* pEffect, std::int32_t opcode, char* pBuffer, std::size_t room)
{
    // An opcode the plug-in does not answer therefore gives an empty text, which callers detect by
    // its first character. The room must be at least 1.
    pBuffer[0] = '\0';
    Dispatch(pEffect, opcode, 0, 0, pBuffer);
    pBuffer[room - 1] = '\0';
    return pBuffer;
}

void CopyHostText(void* ptr, const char* pText)
{
    if (ptr == nullptr)
        return;
    auto* pBuffer = static_cast<char*>(ptr);
    // strncpy adds no NUL when the text fills the count, hence the line after it. For a shorter
    // text it pads with NULs, so all 64 bytes of the plug-in's buffer are written whatever the
    // length.
    std::strncpy(pBuffer, pText, kHostTextRoom - 1);
    pBuffer[kHostTextRoom - 1] = '\0';
}

bool HostCanDo(const char* pText)
{
    // The match is exact and case-sensitive. "sizeWindow" is not listed because the host callback
    // answers it itself, as that question also changes the editor's polling.
    for (const char* pYes :
        {"sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent", "receiveVstEvents", "shellCategory",
            "sendVstTimeInfo"})
        if (std::strcmp(pText, pYes) == 0)
            return true;
    return false;
}

Core::CCharString FileNameWithoutExtension(const char* pPath)
{
    return Core::CCharString(System::GetFileNameWithoutExtension(pPath), true);
}

} // namespace

// CVSTPreset

CVSTPreset::CVSTPreset(const CVSTPreset& other) : m_Index(other.m_Index), m_pEffect(other.m_pEffect) {}

CVSTPreset& CVSTPreset::operator=(const CVSTPreset& other)
{
    // The name buffer is not copied, since GetName fills it anew on every call.
    m_Index = other.m_Index;
    m_pEffect = other.m_pEffect;
    return *this;
}

CVSTPreset::~CVSTPreset() = default;

const char* CVSTPreset::GetName() const
{
    // The returned pointer is to this preset's own buffer, so the next GetName on the same preset
    // overwrites the text; a caller that keeps the name has to copy it.
    m_Name[0] = '\0';
    if (m_pEffect != nullptr)
    {
        Dispatch(m_pEffect, effGetProgramNameIndexed, m_Index, 0, m_Name);
        m_Name[kNameRoom - 1] = '\0';
    }
    return m_Name;
}

bool CVSTPreset::Apply()
{
    // The count is read from the effect on each call, so with 16 programs the indices 0 to 15 pass
    // and 16 is refused.
    if (m_pEffect == nullptr || m_Index < 0 || m_Index >= m_pEffect->numPrograms)
        return false;
    // effSetProgram takes the program in the value argument, not in the index.
    Dispatch(m_pEffect, effSetProgram, 0, m_Index);
    return true;
}

bool CVSTPreset::Load(const char*)
{
    return Apply();
}

// CVSTPluginAdapter

CVSTPluginAdapter::CVSTPluginAdapter(AEffect* pEffect, CFBundleRef bundle, const char* pFileName)
    : m_ProductInfo(nullptr, nullptr, nullptr, nullptr, nullptr, 13)
    , m_Bundle(bundle)
    , m_pEffect(pEffect)
    , m_PresetFile(pEffect)
{
    // Stored before effOpen, but m_Ready is still false, so calls the plug-in makes while it opens
    // or while the processor is being built get the default answers, such as 44100 for the sample
    // rate.
    AdapterField(pEffect).store(reinterpret_cast<std::intptr_t>(this), std::memory_order_release);
    pEffect->resvd2 = 0;
    Dispatch(effOpen);
    m_pProcessor = std::make_unique<CVSTAudioProcessor>(pEffect, &VSTHostCallback);
    // The release store pairs with the acquire load in IsReady: a thread that sees true also sees
    // the finished m_pProcessor pointer.
    m_Ready.store(true, std::memory_order_release);

    char text[kEffectTextRoom];
    AskText(pEffect, effGetEffectName, text, sizeof(text));
    m_ProductInfo.SetName(text[0] != '\0' ? text : (pFileName ? pFileName : ""));
    AskText(pEffect, effGetVendorString, text, sizeof(text));
    m_ProductInfo.SetManufacturer(text);
    m_ProductInfo.SetLegalNotice(text);
    AskText(pEffect, effGetProductString, text, sizeof(text));
    m_ProductInfo.SetComment(text);
    ReadCategory();

    // The editor is made after the adapter is ready, so the host callback can meet a ready adapter
    // with no editor yet; it reads the pointer atomically and tests it for null.
    if ((pEffect->flags & effFlagsHasEditor) != 0)
        m_pEditor.store(new CVSTEditorAdapter(pEffect), std::memory_order_release);

    const int programs = std::max(pEffect->numPrograms, 0);
    m_Presets.GetVector().SetSize(programs, true);
    for (int i = 0; i < programs; ++i)
        m_Presets.GetVector()[i] = CVSTPreset(i, pEffect);
}

CVSTPluginAdapter::~CVSTPluginAdapter()
{
    // From here on, calls the plug-in makes during the closing steps below find no adapter and get
    // the defaults, instead of reaching members that are going away.
    AdapterField(m_pEffect).store(0, std::memory_order_release);
    // The pointer is swapped for null before the delete runs. The editor must go before effClose,
    // because closing it sends effEditClose to an effect that is still open.
    delete m_pEditor.exchange(nullptr);
    Dispatch(effClose);
    // The effect's code lives in the bundle, so the release has to follow effClose.
    PluginHost::ReleaseCFObject(m_Bundle);
    // The preset file, the presets, the processor and the product info go with the members.
}

std::intptr_t CVSTPluginAdapter::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
    void* ptr) const
{
    return VSTHost::Dispatch(m_pEffect, opcode, index, value, ptr);
}

void CVSTPluginAdapter::ReadCategory()
{
    const std::intptr_t category = Dispatch(effGetPlugCategory);
    int set = kOtherCategory;
    // Category 2 gives kCategories[2], which is 1, and category 11 gives 12; 12 or a negative
    // category fails the range test and keeps 14.
    if (category >= 0 && category < static_cast<std::intptr_t>(std::size(kCategories)))
        set = kCategories[category];
    // The synth flag wins over the table: an effect that reports category 1 would get 0, but with
    // the flag set it gets 1.
    if ((m_pEffect->flags & effFlagsIsSynth) != 0)
        set = kInstrumentCategory;
    m_ProductInfo.SetCategory(set);
}

bool CVSTPluginAdapter::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool written = stream.WriteInt32("version", 2);
    // The write stands left of "&& written" so that it runs even after an earlier failure; the
    // other way round, one failed value would drop all that follow.
    written = stream.WriteBool("bypassed", m_pProcessor->IsBypassed()) && written;
    written = stream.WriteInt32("uniqueID", m_pEffect->uniqueID) && written;
    if ((m_pEffect->flags & effFlagsProgramChunks) != 0)
    {
        // Only a chunk the plug-in really gave is written.
        void* pChunk = nullptr;
        // Index 0 asks for the whole bank, which is what DeSerialize hands back for version 2. The
        // plug-in keeps ownership of the chunk, so it is written at once and not freed here.
        const std::intptr_t size = Dispatch(effGetChunk, 0, 0, &pChunk);
        if (pChunk != nullptr && size > 0 && size <= std::numeric_limits<std::int32_t>::max())
            written = stream.WriteData("chunk", pChunk, static_cast<std::size_t>(size)) && written;
        else
            written = false;
    }
    else
    {
        const CVSTHostParamsAdapter& params = m_pProcessor->GetVSTParams();
        Core::CCharString name;
        for (int i = 0; i < params.GetCount(); ++i)
        {
            // Keys follow the parameter's position, so a saved state fits only while the plug-in
            // keeps its parameter order.
            name.Format("p%d", i);
            written = stream.WriteFloat64(name.GetString(), params.GetParam(i).GetValue()) && written;
        }
    }
    const auto program = static_cast<std::int32_t>(Dispatch(effGetProgram));
    written = stream.WriteInt32("programNumber", program) && written;
    char name[kProgramNameRoom] = {};
    Dispatch(effGetProgramName, 0, 0, name);
    name[kProgramNameRoom - 1] = '\0';
    written = stream.WriteString("programName", name) && written;
    return written;
}

bool CVSTPluginAdapter::DeSerialize(Serialization::IReadDataStream& stream)
{
    // An incremental stream may leave values out. Without a version it keeps the version read
    // before, while a complete stream without one counts as version 1.
    const bool incremental = stream.IsIncremental();
    std::int32_t version = 0;
    if (stream.ReadInt32("version", version))
        m_StateVersion = version;
    else if (!incremental)
        m_StateVersion = 1;

    bool bypassed = false;
    const bool bypassedFound = stream.ReadBool("bypassed", bypassed);
    if (bypassedFound)
        m_pProcessor->SetBypass(bypassed);

    std::int32_t uniqueID = 0;
    const bool uniqueIDFound = stream.ReadInt32("uniqueID", uniqueID);
    // A missing ID does not stop the load here, though a complete stream then ends in false; a
    // different ID stops it before a foreign chunk reaches the plug-in.
    if (uniqueIDFound && uniqueID != m_pEffect->uniqueID)
        return false;

    const bool chunks = (m_pEffect->flags & effFlagsProgramChunks) != 0;
    bool chunkFound = false;
    if (chunks)
    {
        unsigned char* pChunk = nullptr;
        std::size_t size = 0;
        chunkFound = stream.ReadData("chunk", pChunk, size);
        // States before version 2 hold the chunk of a single program, so they are set with index
        // 1; from version 2 on the chunk is the bank, index 0.
        if (chunkFound && size > 0)
            Dispatch(effSetChunk, m_StateVersion < 2 ? 1 : 0, static_cast<std::intptr_t>(size), pChunk);
        // The buffer read from the stream belongs to this method; deleting null is harmless when
        // no chunk was found.
        delete[] pChunk;
    }

    // The program is selected after the chunk, which brings the bank it belongs to, and before the
    // single parameters, because selecting a program can replace their values.
    if (m_StateVersion > 1)
    {
        std::int32_t program = 0;
        if (stream.ReadInt32("programNumber", program))
            Dispatch(effSetProgram, 0, program);
        char* pName = nullptr;
        if (stream.ReadString("programName", pName) && pName != nullptr)
            Dispatch(effSetProgramName, 0, 0, pName);
        delete[] pName;
    }

    if (!chunks)
    {
        CVSTHostParamsAdapter& params = m_pProcessor->GetVSTParams();
        Core::CCharString name;
        for (int i = 0; i < params.GetCount(); ++i)
        {
            name.Format("p%d", i);
            double value = 0.0;
            if (!stream.ReadFloat64(name.GetString(), value))
                value = params.GetParam(i).GetInfo().GetDefault();
            // SetValue skips a value the plug-in already has, so only real changes are announced
            // to listeners.
            params.GetParam(i).SetValue(value);
        }
    }

    // Required are the bypass, the unique ID and, for a plug-in with chunks, the chunk. A missing
    // program or parameter does not make the result false, and an incremental stream that gets
    // this far succeeds in either case.
    if (bypassedFound && uniqueIDFound && (!chunks || chunkFound))
        return true;
    return incremental;
}

// The plug-ins of a bundle.

CVSTPluginAdapter::CVSTShellIterator::CVSTShellIterator(const char* pPath) : m_Path(pPath) {}

CVSTPluginAdapter::CVSTShellIterator::~CVSTShellIterator()
{
    if (m_pEffect != nullptr)
        VSTHost::Dispatch(m_pEffect, effClose);
    PluginHost::ReleaseCFObject(m_Bundle);
}

void CVSTPluginAdapter::CVSTShellIterator::Close()
{
    if (m_pEffect != nullptr)
    {
        VSTHost::Dispatch(m_pEffect, effClose);
        m_pEffect = nullptr;
    }
    PluginHost::ReleaseCFObject(m_Bundle);
    m_Bundle = nullptr;
    // The ID -1 is what IsDone tests. With the bundle and effect now null, a later First loads
    // both again.
    m_CurrentID = -1;
}

void CVSTPluginAdapter::CVSTShellIterator::First()
{
    // A bundle and an effect kept from an earlier call are used again. On the first call each
    // early return below leaves the ID at -1, so a bundle that fails to load reads as an empty
    // list.
    if (m_Bundle == nullptr)
    {
        m_Bundle = PluginHost::LoadBundle(m_Path.GetString());
        if (m_Bundle == nullptr)
            return;
    }
    const VSTPluginEntryProc entry = FindEntryPoint(m_Bundle);
    if (entry == nullptr)
        return;
    if (m_pEffect == nullptr)
    {
        // No plug-in of a shell is selected.
        m_pEffect = CallEntryPoint(entry, 0);
        if (m_pEffect == nullptr)
            return;
    }
    // No adapter stands behind this effect, so the host callback has to find 0 here and answer
    // with its defaults.
    AdapterField(m_pEffect).store(0, std::memory_order_release);
    m_pEffect->resvd2 = 0;
    // The category is asked before effOpen: a shell is not opened here, and its first plug-in
    // comes from Next, the same way as the later ones.
    m_Shell = VSTHost::Dispatch(m_pEffect, effGetPlugCategory) == kPlugCategShell;
    if (m_Shell)
    {
        Next();
        return;
    }
    VSTHost::Dispatch(m_pEffect, effOpen);
    char name[kEffectTextRoom];
    AskText(m_pEffect, effGetEffectName, name, sizeof(name));
    m_CurrentName = name[0] != '\0' ? Core::CCharString(name) : FileNameWithoutExtension(m_Path.GetString());
    // A plain plug-in gets ID 0, which differs from -1, so the walk is not done until Next is
    // called.
    m_CurrentID = 0;
}

void CVSTPluginAdapter::CVSTShellIterator::Next()
{
    if (!m_Shell || m_pEffect == nullptr)
    {
        m_CurrentID = -1;
        return;
    }
    char name[kShellNameRoom] = {};
    const std::intptr_t id = VSTHost::Dispatch(m_pEffect, effShellGetNextPlugin, 0, 0, name);
    name[kShellNameRoom - 1] = '\0';
    // An ID of 0 ends the shell's list, so a shell that reports nothing is done straight after
    // First.
    if (id == 0)
    {
        m_CurrentID = -1;
        return;
    }
    m_CurrentID = static_cast<std::int32_t>(id);
    m_CurrentName = name;
}

// Loading.

CVSTPluginAdapter* CreateVSTPluginAdapter(const char* pPath, std::int32_t shellID)
{
    CFBundleRef bundle = PluginHost::LoadBundle(pPath);
    if (bundle == nullptr)
        return nullptr;
    const VSTPluginEntryProc entry = FindEntryPoint(bundle);
    // Until an adapter exists the bundle is owned here, so a missing entry point and a refused
    // effect both lead to the release below.
    AEffect* pEffect = entry ? CallEntryPoint(entry, shellID) : nullptr;
    if (pEffect == nullptr)
    {
        PluginHost::ReleaseCFObject(bundle);
        return nullptr;
    }
    // The adapter takes over the bundle. The file name is a temporary that lives only until the
    // constructor returns, so its pointer must not be kept.
    return new CVSTPluginAdapter(pEffect, bundle, FileNameWithoutExtension(pPath).GetString());
}

bool BundleHasPlugin(const char* pPath, std::int32_t uniqueID)
{
    // This is a full load, with effOpen and the processor, undone when the pointer goes out of
    // scope. The effect's own ID is compared afterwards because an entry point is free to ignore
    // the shell ID it was offered.
    std::unique_ptr<CVSTPluginAdapter> pAdapter(CreateVSTPluginAdapter(pPath, uniqueID));
    return pAdapter != nullptr && pAdapter->GetUniqueID() == uniqueID;
}

std::vector<PluginListEntry> ListVSTPlugins(const char* pPath)
{
    std::vector<PluginListEntry> plugins;
    CVSTPluginAdapter::CVSTShellIterator iterator(pPath);
    iterator.First();
    while (!iterator.IsDone())
    {
        plugins.push_back(PluginListEntry{iterator.GetCurrentID(), iterator.GetCurrentName()});
        // A plain plug-in gives one entry. A shell that reports two IDs and then 0 gives two
        // entries, and the third Next ends the loop.
        if (!iterator.IsShell())
            break;
        iterator.Next();
    }
    return plugins;
}

// The host callback.

std::intptr_t VSTHostCallback(AEffect* pEffect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
    float)
{
    // The effect may be null, since a plug-in can call the host from its entry point before its
    // record exists; the version and the current shell ID are answered even then.
    auto* pAdapter = pEffect != nullptr
        ? reinterpret_cast<CVSTPluginAdapter*>(AdapterField(pEffect).load(std::memory_order_acquire))
        : nullptr;
    // Live: an adapter that is ready.
    if (pAdapter != nullptr && !pAdapter->IsReady())
        pAdapter = nullptr;
    CVSTAudioProcessor* pProcessor = pAdapter ? &pAdapter->GetVSTProcessor() : nullptr;
    CVSTEditorAdapter* pEditor = pAdapter ? pAdapter->GetVSTEditor() : nullptr;
    CVSTHostParamAdapter* pParam = nullptr;
    // The index means a parameter only for some opcodes. For audioMasterSizeWindow it is a width,
    // so pParam can point at an unrelated parameter there; only the automate, begin-edit and
    // end-edit cases use it.
    if (pProcessor != nullptr && index >= 0 && index < pProcessor->GetVSTParams().GetCount())
        pParam = &pProcessor->GetVSTParams().GetParam(index);

    switch (opcode)
    {
    case audioMasterAutomate:
        // Changes made through SetValue arrive here too, so this one place raises the value event
        // for both sides.
        if (pParam != nullptr)
            pParam->NotifyValueChanged();
        return 0;
    case audioMasterVersion:
        return kHostVSTVersion;
    case audioMasterCurrentId:
        return s_CurrentShellID.load();
    case audioMasterGetTime:
        return pProcessor ? reinterpret_cast<std::intptr_t>(pProcessor->GetTimeInfo()) : 0;
    case audioMasterProcessEvents:
        return pProcessor && pProcessor->ReceiveEvents(static_cast<const VstEvents*>(ptr)) ? 1 : 0;
    case audioMasterSizeWindow:
        if (pEditor != nullptr)
        {
            // The width comes in the index and the height in the value. Polling is stopped first,
            // as the plug-in has now shown that it reports its size.
            pEditor->SetPluginReportsSize(true);
            pEditor->SetSize(Core::C2DSize(index, static_cast<int>(value)));
        }
        return 1;
    case audioMasterGetSampleRate:
        return pProcessor ? static_cast<std::intptr_t>(static_cast<float>(pProcessor->GetSampleRate()))
                          : kDefaultSampleRate;
    case audioMasterGetBlockSize:
        return pProcessor ? pProcessor->GetHostBlockSize() : kDefaultBlockSize;
    case audioMasterGetVendorString:
        CopyHostText(ptr, kHostVendor);
        return 0;
    case audioMasterGetProductString:
        CopyHostText(ptr, kHostProduct);
        return 0;
    case audioMasterGetVendorVersion:
        return kHostVendorVersion;
    case audioMasterCanDo:
    {
        if (ptr == nullptr)
            return 0;
        const auto* pText = static_cast<const char*>(ptr);
        if (std::strcmp(pText, "sizeWindow") == 0)
        {
            // Merely asking counts as a sign that the plug-in will send its sizes, so polling
            // stops before any size has arrived.
            if (pEditor != nullptr)
                pEditor->SetPluginReportsSize(true);
            return 1;
        }
        return HostCanDo(pText) ? 1 : 0;
    }
    case audioMasterGetLanguage:
        return 1;
    case audioMasterBeginEdit:
        if (pParam != nullptr)
            pParam->OnBeginEdit();
        return 0;
    case audioMasterEndEdit:
        if (pParam != nullptr)
            pParam->OnEndEdit();
        return 0;
    default:
        return 0;
    }
}

} // namespace Vantry::Audio::VSTHost

/*
 * Keeps a reference to a VST 2 plug-in that can be saved, loaded again and followed when the
 * plug-in moves. Saving writes the path in its stored form together with the unique ID, the state
 * and the name. Loading resolves the stored path against the root folders, searches those roots
 * when nothing exists there, and creates an adapter only if the resulting path is permitted. Every
 * change of path, ID or adapter passes through SetPlugin, which also keeps or hands over the
 * plug-in's state. The root folders must be rebuilt before a stored path is made or resolved.
 */
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"

#include "Vantry/Audio/PluginHost/StoredPluginPaths.h"
#include "Vantry/Audio/VSTHost/CVSTPluginAdapter.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/MTRefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/System/CDirectoryWalker.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantry::Audio::VSTHost {

namespace {

using Core::CCharString;
using DataModel::Objects::IConstCaptureString;

using CPreferenceItem = Core::MTRefCountItem<IConstCaptureString&, Core::OwnedPtr<IConstCaptureString>>;

constexpr const char* kBundleExtension = ".vst";
constexpr const char* kFileExtension = ".so";
constexpr const char* kMacFolder = "/Library/Audio/Plug-ins/VST";
constexpr const char* kPreferenceNames[] = {"vst_plugins_paths", "vst_plugins_paths_x64", "vst_plugins_path",
                                            "vst_plugins_path_x64"};

// Counts across the whole process, one for each root folder searched and not for each subfolder
// entered.
std::atomic<int> g_SearchCount{0};

using PluginHost::TakePathText;

bool EndsWith(const char* pText, const char* pSuffix)
{
    const std::size_t length = std::strlen(pText);
    const std::size_t suffix = std::strlen(pSuffix);
    // The strict comparison demands at least one character before the suffix, so "a.so" matches
    // ".so" but a file named just ".so" does not.
    return length > suffix && std::strcmp(pText + length - suffix, pSuffix) == 0;
}

bool IsRegularFile(const char* pPath)
{
    struct stat info{};
    // stat follows symbolic links, so a link is judged by its target and a dangling link fails
    // here.
    return stat(pPath, &info) == 0 && S_ISREG(info.st_mode);
}

// A plug-in in either layout: a ".vst" package or a ".so" file (a link to one counts).
bool IsPluginAt(const char* pPath)
{
    if (EndsWith(pPath, kBundleExtension))
        return System::IsPackage(pPath);
    if (EndsWith(pPath, kFileExtension))
        return IsRegularFile(pPath);
    return false;
}

// The path with its last component's extension replaced.
CCharString WithExtension(const CCharString& path, const char* pExtension)
{
    CCharString folder = TakePathText(System::GetFolderPath(path.GetString()));
    CCharString name = TakePathText(System::GetFileNameWithoutExtension(path.GetString()));
    // The parts are joined without adding a separator, so the folder text has to end with its own.
    folder.Append(name.GetString());
    folder.Append(pExtension);
    return folder;
}

void AppendExistingFolder(CCharString& list, const char* pFolder)
{
    // Null, empty and missing folders are dropped here, which lets callers pass unchecked pieces
    // of environment variables.
    if (pFolder == nullptr || *pFolder == '\0' || !System::IsFolder(pFolder))
        return;
    if (!list.IsEmpty())
        list.Append(";");
    list.Append(pFolder);
}

// Depth-first search of the folder for a plug-in in either layout that the check accepts, or
// without a check one of the wanted names. Packages and links to folders are not entered.
bool FindPluginInFolder(const char* pFolder, const char* pWantedName, const char* pOtherName,
    System::IFindFileCheck* pCheck, CCharString& found)
{
    System::CDirectoryWalker walker(pFolder);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const char* pName = walker.GetValue();
        if (std::strcmp(pName, ".") == 0 || std::strcmp(pName, "..") == 0)
            continue;
        CCharString entryPath(pFolder);
        System::AppendPathComponent(entryPath, pName);
        const bool folder = walker.IsFolder();
        // A folder is a candidate only as a package, and a file only by its ".so" name and regular
        // type; the cheap name test comes before the file system call.
        const bool candidate = folder ? System::IsPackage(entryPath.GetString())
                                      : EndsWith(pName, kFileExtension) && IsRegularFile(entryPath.GetString());
        if (candidate)
        {
            // With a check the two names are ignored, and the check alone decides.
            const bool wanted = pCheck != nullptr ? pCheck->Accept(pFolder, pName)
                                                  : std::strcmp(pName, pWantedName) == 0 ||
                                                        std::strcmp(pName, pOtherName) == 0;
            if (wanted)
            {
                // The output is written only on success, so a failed search leaves the caller's
                // string as it was.
                found = entryPath;
                return true;
            }
            // A package that was not wanted is passed over here, before the recursion below could
            // descend into it.
            continue;
        }
        if (folder && FindPluginInFolder(entryPath.GetString(), pWantedName, pOtherName, pCheck, found))
            return true;
    }
    return false;
}

bool SearchRoots(const System::CRootPathList& roots, const char* pWantedName, const char* pOtherName,
    System::IFindFileCheck* pCheck, CCharString& found)
{
    for (int i = 0; i < roots.GetCount(); ++i)
    {
        // Relaxed order is enough because the counter guards no other data. A match in the second
        // of three roots adds 2.
        g_SearchCount.fetch_add(1, std::memory_order_relaxed);
        if (FindPluginInFolder(roots[i].GetString(), pWantedName, pOtherName, pCheck, found))
            return true;
    }
    return false;
}

} // namespace

CCharString GetDefaultVSTPluginsFolder()
{
    CCharString list;
    // The override replaces the whole list and is not tested for existence. A variable that is set
    // but empty also counts, and gives an empty list.
    if (const char* pOverride = std::getenv("VANTRY_VST_PLUGIN_PATH"))
    {
        list = pOverride;
        return list;
    }
    if (const char* pVSTPath = std::getenv("VST_PATH"))
    {
        std::string paths(pVSTPath);
        std::size_t start = 0;
        // With "a:b" the pieces are "a" (start 0, end 1) and "b" (start 2, end 3); start then
        // becomes 4 and the loop ends. Using <= lets an empty last piece through, which
        // AppendExistingFolder skips.
        while (start <= paths.size())
        {
            const std::size_t end = std::min(paths.find(':', start), paths.size());
            AppendExistingFolder(list, paths.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    if (const char* pHome = std::getenv("HOME"); pHome != nullptr && *pHome != '\0')
    {
        AppendExistingFolder(list, (std::string(pHome) + "/.vst").c_str());
        AppendExistingFolder(list, (std::string(pHome) + "/.lxvst").c_str());
    }
    for (const char* pFolder : {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/lib/lxvst", kMacFolder})
        AppendExistingFolder(list, pFolder);
    return list;
}

const char* GetVSTPluginFileExtension()
{
    return "vst";
}

CVSTRelocationCache& CVSTRelocationCache::GetInstance()
{
    // A function-local static is constructed once, even when several threads make the first call
    // together.
    static CVSTRelocationCache s_cache;
    return s_cache;
}

int GetVSTRelocationSearchCount()
{
    return g_SearchCount.load(std::memory_order_relaxed);
}

// ---- CVSTPluginFileChecker ---------------------------------------------------------------

CVSTPluginFileChecker::CVSTPluginFileChecker(const char* pMissingPath, std::int32_t uniqueID)
    : CMovedPluginNameCheck(pMissingPath), m_UniqueID(uniqueID)
{
}

// The tests run from cheap to costly: the name, then the extension, then the file system, and last
// the unique ID. Only a candidate that passes the first three is examined for the wanted plug-in.
bool CVSTPluginFileChecker::Check(const char* pFolderPath, const char* pName)
{
    CCharString candidate;
    CCharString extension;
    if (!MatchesName(pFolderPath, pName, candidate, extension))
        return false;
    if (!(extension == GetMissingExtension() || extension == kBundleExtension || extension == kFileExtension))
        return false;
    return IsPluginAt(candidate.GetString()) && BundleHasPlugin(candidate.GetString(), m_UniqueID);
}

// ---- CVSTPluginPropertyValue -------------------------------------------------------------

CVSTPluginPropertyValue::CVSTPluginPropertyValue() = default;

// The copy shares the preference item and takes its own reference to it. The root folders are not
// copied: they start empty until RebuildRootFolders runs on the new value.
CVSTPluginPropertyValue::CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other)
    : TAudioPluginPropertyValue(other),
      m_Path(other.m_Path),
      m_UniqueID(other.m_UniqueID),
      m_pPreference(other.m_pPreference)
{
    if (m_pPreference != nullptr)
        m_pPreference->AddRef();
}

CVSTPluginPropertyValue::~CVSTPluginPropertyValue()
{
    if (m_pPreference != nullptr)
        m_pPreference->Release();
}

bool CVSTPluginPropertyValue::Equals(const DataModel::Objects::IDynamicPropertyValue& other) const
{
    const CVSTPluginPropertyValue* pOther = EqualOfFormat(other);
    return pOther != nullptr && pOther->m_UniqueID == m_UniqueID && pOther->m_Path == m_Path;
}

// The loaded adapter's name wins, then the remembered name, which covers a plug-in that is
// missing. Failing both, the file name serves: "/vst/Synth.vst" gives "Synth".
CCharString CVSTPluginPropertyValue::GetPluginName() const
{
    if (const CVSTPluginAdapter* pAdapter = GetAdapter())
        return CCharString(pAdapter->GetProductInfo().GetName());
    if (!m_PluginName.IsEmpty())
        return m_PluginName;
    return TakePathText(System::GetFileNameWithoutExtension(m_Path.GetString()));
}

void CVSTPluginPropertyValue::Connect(const Runtime::INamedObjectsFactory* pObjects)
{
    if (m_pPreference != nullptr || pObjects == nullptr)
        return;
    for (const char* pName : kPreferenceNames)
    {
        void* pObject = pObjects->Create(pName, Runtime::kTypeIConstCaptureString.pId, nullptr);
        if (pObject != nullptr)
        {
            // The cast from void* relies on the factory having been asked for exactly this
            // interface. The reference held here is given back by Disconnect or the destructor.
            m_pPreference = new CPreferenceItem(static_cast<IConstCaptureString*>(pObject));
            return;
        }
    }
}

void CVSTPluginPropertyValue::Disconnect()
{
    if (m_pPreference != nullptr)
        m_pPreference->Release();
    // Cleared so that the destructor does not release the item a second time and a later Connect
    // can take a new one.
    m_pPreference = nullptr;
}

CVSTPluginAdapter* CVSTPluginPropertyValue::GetAdapter() const
{
    PluginHost::IAudioPluginItem* pItem = GetPlugin();
    // The result is null both when no plug-in is attached and when the attached item holds another
    // kind of adapter.
    return pItem != nullptr ? dynamic_cast<CVSTPluginAdapter*>(pItem->GetValue()) : nullptr;
}

void CVSTPluginPropertyValue::RebuildRootFolders() const
{
    // The list is a mutable member, so the const Serialize can refresh it before it makes the
    // stored path.
    m_RootFolders = System::CRootPathList();
    if (m_pPreference != nullptr)
    {
        Core::CAutoLock lock(m_PreferenceLock);
        // A preference without text is parsed as an empty list; the default folders are used only
        // when no preference is held.
        const char* pText = m_pPreference->GetValue().GetValue();
        System::ParseRootPaths(m_RootFolders, pText != nullptr ? pText : "", ';');
        return;
    }
    System::ParseRootPaths(m_RootFolders, GetDefaultVSTPluginsFolder().GetString(), ';');
}

CCharString CVSTPluginPropertyValue::MakeStoredPath() const
{
    return PluginHost::MakeStoredPluginPath(m_Path, m_RootFolders);
}

// The stored text with the bundle's extension, normalised; a relative one becomes the first
// join with a root at which a plug-in exists, the bundle before the Linux file.
CCharString CVSTPluginPropertyValue::ResolveStoredPath(const char* pStoredText) const
{
    CCharString path(pStoredText);
    path.Append(kBundleExtension);
    System::NormalizePath(path);
    // Both layouts are prepared from one stored text: "Synth" gives "Synth.vst" and "Synth.so".
    const CCharString file = WithExtension(path, kFileExtension);
    if (System::IsAbsolutePath(path.GetString()))
    {
        // The ".so" path is chosen only when it exists and the bundle does not. If neither exists
        // the bundle path is returned, and the caller goes on to relocation.
        if (!System::PathExists(path.GetString()) && System::PathExists(file.GetString()))
            return file;
        return path;
    }
    // The roots form the outer loop, so their order outranks the layout: "Synth.so" in the first
    // root is taken before "Synth.vst" in the second.
    for (int i = 0; i < m_RootFolders.GetCount(); ++i)
    {
        for (const CCharString* pCandidate : {static_cast<const CCharString*>(&path), &file})
        {
            CCharString joined(*pCandidate);
            System::MakeAbsolutePath(joined, m_RootFolders[i].GetString());
            if (System::PathExists(joined.GetString()))
                return joined;
        }
    }
    return path;
}

CCharString CVSTPluginPropertyValue::RelocateMissing(const CCharString& missingPath, std::int32_t uniqueID) const
{
    CVSTRelocationCache& cache = CVSTRelocationCache::GetInstance();
    CCharString cached;
    // A hit in the cache avoids walking the root folders again for the same missing path.
    if (cache.LookupExisting(missingPath, cached))
        return cached;
    const CCharString name = TakePathText(System::GetLastPathComponent(missingPath.GetString()));
    // The second name is the same plug-in in the other layout: "Synth.vst" is also looked for as
    // "Synth.so", and the reverse.
    const CCharString otherName = TakePathText(System::GetLastPathComponent(
        WithExtension(missingPath, EndsWith(name.GetString(), kFileExtension) ? kBundleExtension : kFileExtension)
            .GetString()));
    CCharString found;
    // The first pass compares exact names and opens no plug-in. Only when it fails in all roots
    // does the second pass accept similar names, and then the unique ID has to match.
    if (!SearchRoots(m_RootFolders, name.GetString(), otherName.GetString(), nullptr, found))
    {
        CVSTPluginFileChecker checker(missingPath.GetString(), uniqueID);
        if (!SearchRoots(m_RootFolders, name.GetString(), otherName.GetString(), &checker, found))
            return missingPath;
    }
    // Only successes are stored, so a plug-in that was not found is searched for again next time,
    // when it may have been installed.
    cache.InsertFound(missingPath, found);
    return found;
}

CCharString CVSTPluginPropertyValue::StateKey() const
{
    CCharString key;
    // The key follows the current m_UniqueID, so a load has to settle the ID before the state is
    // read: 1234 gives "plugin1234".
    key.Format("plugin%d", static_cast<int>(m_UniqueID));
    return key;
}

void CVSTPluginPropertyValue::DropSavedStateIfOtherPlugin(std::int32_t uniqueID)
{
    // Has to run before SetPlugin overwrites m_UniqueID, or the two IDs would always agree.
    if (uniqueID != m_UniqueID)
        m_pSavedState.reset();
}

bool CVSTPluginPropertyValue::LoadPlugin(const char* pPath, std::int32_t uniqueID)
{
    PluginHost::CApprovedPluginPaths::Approve(pPath);
    return LoadFromPath(pPath, uniqueID);
}

// A failed load is not rolled back: the value then refers to the requested path and ID as a
// missing plug-in, and the result is false.
bool CVSTPluginPropertyValue::LoadFromPath(const char* pPath, std::int32_t uniqueID)
{
    CVSTPluginAdapter* pAdapter = CreateVSTPluginAdapter(pPath, uniqueID);
    if (pAdapter != nullptr)
    {
        // From here on the ID the plug-in reports replaces the requested one, such as the 0 passed
        // by the property loader.
        uniqueID = pAdapter->GetUniqueID();
        DropSavedStateIfOtherPlugin(uniqueID);
    }
    // Matters most when the load failed: the old name belongs to another plug-in, and without it
    // GetPluginName falls back to the new file name.
    if (uniqueID != m_UniqueID)
        m_PluginName = CCharString();
    SetPlugin(pAdapter, pPath, uniqueID);
    return GetPlugin() != nullptr;
}

void CVSTPluginPropertyValue::SetPlugin(CVSTPluginAdapter* pAdapter, const char* pPath, std::int32_t uniqueID)
{
    // Has to happen while the old plug-in is still attached and m_UniqueID still describes it; the
    // argument tells whether the reference stays with the same plug-in.
    if (pAdapter == nullptr)
        KeepLoadedState(uniqueID == m_UniqueID);
    m_Path = pPath != nullptr ? pPath : "";
    m_UniqueID = uniqueID;
    AttachPlugin(nullptr);
    if (pAdapter == nullptr)
        return;
    m_UniqueID = pAdapter->GetUniqueID();
    m_PluginName = pAdapter->GetProductInfo().GetName();
    AttachPlugin(pAdapter);
    // The saved state is handed over last, once the adapter is attached and the path, ID and name
    // describe it.
    HandOverSavedState(*pAdapter);
}

bool CVSTPluginPropertyValue::RelocatePlugin(const char* pPath)
{
    PluginHost::CApprovedPluginPaths::Approve(pPath);
    CVSTPluginAdapter* pAdapter = CreateVSTPluginAdapter(pPath, m_UniqueID);
    if (pAdapter == nullptr)
        return false;
    // Ownership passes only in SetPlugin, so a rejected adapter is deleted here. The present
    // plug-in, path and ID stay unchanged on either failure.
    if (pAdapter->GetUniqueID() != m_UniqueID)
    {
        delete pAdapter;
        return false;
    }
    SetPlugin(pAdapter, pPath, m_UniqueID);
    return true;
}

bool CVSTPluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    // MakeStoredPath works on the root list, which may date from an earlier preference value.
    RebuildRootFolders();
    stream.WriteObject("ioMap", GetIOMap());
    stream.WriteString("type", "vst");
    stream.WriteString("path", MakeStoredPath().GetString());
    stream.WriteInt32("pluginID", m_UniqueID);
    WriteStateUnder(stream, StateKey().GetString());
    stream.WriteString("pluginName", GetPluginName().GetString());
    return true;
}

bool CVSTPluginPropertyValue::DeSerialize(Serialization::IReadDataStream& stream)
{
    const bool incremental = stream.IsIncremental();
    bool ioMapChanged = ReadIOMap(stream);
    SkipType(stream);

    // An incremental stream may omit the ID, which then stays as it is; in a full one a missing ID
    // means 0.
    std::int32_t wantedID = incremental ? m_UniqueID : 0;
    char* pPathText = nullptr;
    const bool pathRead = stream.ReadString("path", pPathText);
    const CCharString storedText = TakePathText(pPathText);
    const bool idRead = stream.ReadInt32("pluginID", wantedID);

    RebuildRootFolders();

    if (pathRead || idRead)
    {
        CCharString wantedPath = pathRead ? ResolveStoredPath(storedText.GetString()) : m_Path;
        // A plug-in whose path and ID are unchanged stays loaded, and its instance is not created
        // anew.
        if (!(wantedPath == m_Path) || wantedID != m_UniqueID)
        {
            // Relocation comes before the permission test, so a path found by searching has to
            // pass that test as well.
            if (!System::PathExists(wantedPath.GetString()))
                wantedPath = RelocateMissing(wantedPath, wantedID);
            if (PluginHost::MayLoadStoredPluginPath(m_RootFolders, wantedPath.GetString(), kBundleExtension,
                                                    kFileExtension))
            {
                LoadFromPath(wantedPath.GetString(), wantedID);
            }
            else
            {
                // Refused: kept as a missing plug-in, in the form it was stored in.
                CCharString keptPath(m_Path);
                if (pathRead)
                {
                    keptPath = storedText;
                    keptPath.Append(kBundleExtension);
                    System::NormalizePath(keptPath);
                }
                if (wantedID != m_UniqueID)
                    m_PluginName = CCharString();
                SetPlugin(nullptr, keptPath.GetString(), wantedID);
            }
            // The new map was read before the branch above ran, so that load already used it and a
            // second one is not needed.
            ioMapChanged = false;
        }
    }

    if (ReloadsForIOMap(ioMapChanged))
    {
        // A copy is needed because SetPlugin assigns m_Path while it reads the path passed in.
        const CCharString path(m_Path);
        const std::int32_t uniqueID = m_UniqueID;
        // Detaches the old instance first and keeps its state; the load that follows has the same
        // ID, so the state survives and is handed to the new instance.
        SetPlugin(nullptr, path.GetString(), uniqueID);
        LoadFromPath(path.GetString(), uniqueID);
    }

    // Read after the loads above, so that the key is built from the ID now in force.
    const bool result = ReadSavedStateUnder(stream, StateKey().GetString(), pathRead);
    ReadPluginName(stream, m_PluginName);
    // An incremental stream need not carry a state, so its absence is no failure there.
    return result || incremental;
}

// ---- CVSTPluginPropertyLoader ------------------------------------------------------------

DataModel::Objects::IDynamicPropertyValue* CVSTPluginPropertyLoader::Load(const char* pPath,
    Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver)
{
    PluginHost::CApprovedPluginPaths::Approve(pPath);
    CVSTPluginPropertyValue loaded;
    if (!loaded.LoadPlugin(pPath, 0))
        return nullptr;
    // The local value ends with this call, so the caller receives a heap copy that shares the
    // loaded plug-in.
    return PluginHost::PassLoadedValue(new CVSTPluginPropertyValue(loaded), pReceiver);
}

} // namespace Vantry::Audio::VSTHost

// The value is registered under two interfaces, so it can be created through either of them.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::VSTHost::CVSTPluginPropertyValue,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::VSTHost::CVSTPluginPropertyValue,
                               Vantry::Audio::PluginHost::IAudioPluginPropertyValue);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::VSTHost::CVSTPluginPropertyLoader,
                               Vantry::DataModel::Objects::IDynamicPropertyValueLoader);

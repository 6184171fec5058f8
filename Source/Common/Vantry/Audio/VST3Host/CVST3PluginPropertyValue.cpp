/*
 * Turns a stored module path and class id into a running VST3 plug-in, and back into stored text.
 * DeSerialize resolves the path against the VST3 folders, looks for a moved module when nothing
 * exists there, and loads the result only if MayLoadStoredPluginPath agrees; otherwise the value
 * stays a missing plug-in that keeps its path and class. Path, class id and adapter change
 * together in SetPlugin, which also moves state between a running adapter and the saved state.
 * m_RootFolders has to be refreshed before stored paths are made or resolved, as Serialize and
 * DeSerialize do.
 */
#include "Vantry/Audio/VST3Host/CVST3PluginPropertyValue.h"

#include "Vantry/Audio/PluginHost/StoredPluginPaths.h"
#include "Vantry/Audio/VST3Host/CVST3PluginAdapter.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/System/CDirectoryWalker.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <atomic>
#include <cstring>

namespace Vantry::Audio::VST3Host {

namespace {

using Core::CCharString;

constexpr const char* kModuleExtension = ".vst3";

// Counts one search per root folder, not per relocation: with two roots, a module found nowhere
// adds 4, two in the pass by name and two in the pass with the checker. Relaxed order is enough
// because no other data is published through the counter.
std::atomic<int> g_VST3SearchCount{0};

CCharString ClassIdText(const Steinberg::FUID& classId)
{
    // A class id prints as 32 hex digits, so 33 bytes leave room for the terminator.
    char text[33] = {};
    classId.toString(text);
    return CCharString(text);
}

// Depth-first search of the folder for a module package that the check accepts, or without a
// check of the wanted name. Packages and links to folders are not entered.
bool FindModuleInFolder(const char* pFolder, const char* pWantedName, System::IFindFileCheck* pCheck, CCharString& found)
{
    System::CDirectoryWalker walker(pFolder);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const char* pName = walker.GetValue();
        // Without the test for the two dot entries the recursion would enter the same folders
        // again without end. Plain files are skipped too, so only modules that are folders can be
        // found.
        if (std::strcmp(pName, ".") == 0 || std::strcmp(pName, "..") == 0 || !walker.IsFolder())
            continue;
        CCharString entryPath(pFolder);
        System::AppendPathComponent(entryPath, pName);
        if (System::IsPackage(entryPath.GetString()))
        {
            // With a check, pWantedName is ignored and the check alone decides.
            const bool wanted = pCheck != nullptr ? pCheck->Accept(pFolder, pName) : std::strcmp(pName, pWantedName) == 0;
            if (wanted)
            {
                found = entryPath;
                return true;
            }
            continue;
        }
        if (FindModuleInFolder(entryPath.GetString(), pWantedName, pCheck, found))
            return true;
    }
    return false;
}

// Roots are tried in list order and the first hit ends the search, so a module present in two
// roots is taken from the earlier one. On false, found is left as it was.
bool SearchVST3Roots(const System::CRootPathList& roots, const char* pWantedName, System::IFindFileCheck* pCheck,
    CCharString& found)
{
    for (int i = 0; i < roots.GetCount(); ++i)
    {
        g_VST3SearchCount.fetch_add(1, std::memory_order_relaxed);
        if (FindModuleInFolder(roots[i].GetString(), pWantedName, pCheck, found))
            return true;
    }
    return false;
}

System::CRootPathList VST3RootFolders()
{
    System::CRootPathList roots;
    System::ParseRootPaths(roots, DefaultVST3Folder().GetString(), ';');
    return roots;
}

} // namespace

// One cache serves all property values, so a module located for one of them spares the next a
// folder search.
CVST3RelocationCache& CVST3RelocationCache::GetInstance()
{
    static CVST3RelocationCache s_cache;
    return s_cache;
}

int GetVST3RelocationSearchCount()
{
    return g_VST3SearchCount.load(std::memory_order_relaxed);
}

// ---- CVST3PluginFileChecker --------------------------------------------------------------

CVST3PluginFileChecker::CVST3PluginFileChecker(const char* pMissingPath, const Steinberg::FUID& classId)
    : CMovedPluginNameCheck(pMissingPath), m_ClassId(classId)
{
}

bool CVST3PluginFileChecker::Check(const char* pFolderPath, const char* pName)
{
    CCharString candidate;
    CCharString extension;
    if (!MatchesName(pFolderPath, pName, candidate, extension))
        return false;
    // The class test comes last because it has to look at the module itself; a candidate with
    // another extension is turned down before that.
    return extension == GetMissingExtension() && ModuleHasClass(candidate.GetString(), m_ClassId);
}

// ---- CVST3PluginPropertyValue ------------------------------------------------------------

CVST3PluginPropertyValue::CVST3PluginPropertyValue() = default;

// The root folders, the saved name and anything else not listed here are left to the base copy or
// start out fresh; m_RootFolders starts empty and is filled by the copy's own Serialize or
// DeSerialize.
CVST3PluginPropertyValue::CVST3PluginPropertyValue(const CVST3PluginPropertyValue& other)
    : TAudioPluginPropertyValue(other), m_Path(other.m_Path), m_ClassId(other.m_ClassId)
{
}

CVST3PluginPropertyValue::~CVST3PluginPropertyValue() = default;

bool CVST3PluginPropertyValue::Equals(const DataModel::Objects::IDynamicPropertyValue& other) const
{
    const CVST3PluginPropertyValue* pOther = EqualOfFormat(other);
    return pOther != nullptr && pOther->m_ClassId == m_ClassId && pOther->m_Path == m_Path;
}

// The running plug-in's own name wins, then the name kept from an earlier load or from stored
// data, then the file name: a missing "Synths/Foo.vst3" without a kept name shows as "Foo".
CCharString CVST3PluginPropertyValue::GetPluginName() const
{
    if (const CVST3PluginAdapter* pAdapter = GetAdapter())
        return CCharString(pAdapter->GetProductInfo().GetName());
    if (!m_PluginName.IsEmpty())
        return m_PluginName;
    return PluginHost::TakePathText(System::GetFileNameWithoutExtension(m_Path.GetString()));
}

CVST3PluginAdapter* CVST3PluginPropertyValue::GetAdapter() const
{
    PluginHost::IAudioPluginItem* pItem = GetPlugin();
    return pItem != nullptr ? dynamic_cast<CVST3PluginAdapter*>(pItem->GetValue()) : nullptr;
}

// The key contains the class id, so state written for one class is not picked up for another.
// DeSerialize must therefore have settled m_ClassId before it asks for the key.
CCharString CVST3PluginPropertyValue::StateKey() const
{
    CCharString key("plugin");
    key.Append(ClassIdText(m_ClassId).GetString());
    return key;
}

CCharString CVST3PluginPropertyValue::MakeStoredPath() const
{
    return PluginHost::MakeStoredPluginPath(m_Path, m_RootFolders);
}

// The stored text with the module extension, normalised; a relative one becomes the join with
// the first VST3 folder where it exists (the first folder when none holds it).
CCharString CVST3PluginPropertyValue::ResolveStoredPath(const char* pStoredText) const
{
    // With roots A and B, the stored text "Foo/Bar" becomes "Foo/Bar.vst3" and then B/Foo/Bar.vst3
    // if only B holds it, or A/Foo/Bar.vst3 if neither does. That last result need not exist; it
    // serves as the missing path for the relocation.
    CCharString path(pStoredText);
    path.Append(kModuleExtension);
    System::NormalizePath(path);
    if (System::IsAbsolutePath(path.GetString()))
        return path;
    CCharString first;
    for (int i = 0; i < m_RootFolders.GetCount(); ++i)
    {
        CCharString joined(path);
        System::MakeAbsolutePath(joined, m_RootFolders[i].GetString());
        if (System::PathExists(joined.GetString()))
            return joined;
        if (i == 0)
            first = joined;
    }
    // Nothing was joined when there are no root folders; the path then stays relative.
    return first.IsEmpty() ? path : first;
}

// Tries the cache, then the same file name in the root folders, and only then the checker, which
// accepts a similar name but examines the class id. A failure returns the missing path unchanged
// and is not cached, so the next call searches again.
CCharString CVST3PluginPropertyValue::RelocateMissing(const CCharString& missingPath, const Steinberg::FUID& classId) const
{
    CVST3RelocationCache& cache = CVST3RelocationCache::GetInstance();
    CCharString cached;
    if (cache.LookupExisting(missingPath, cached))
        return cached;
    const CCharString name = PluginHost::TakePathText(System::GetLastPathComponent(missingPath.GetString()));
    CCharString found;
    if (!SearchVST3Roots(m_RootFolders, name.GetString(), nullptr, found))
    {
        CVST3PluginFileChecker checker(missingPath.GetString(), classId);
        if (!SearchVST3Roots(m_RootFolders, name.GetString(), &checker, found))
            return missingPath;
    }
    cache.InsertFound(missingPath, found);
    return found;
}

// Only for paths the user picked: the approval is recorded before the load and stays even if the
// load fails. Code handling stored paths has to call LoadFromPath, since coming through here would
// approve whatever the data names.
bool CVST3PluginPropertyValue::LoadPlugin(const char* pPath, const Steinberg::FUID& classId)
{
    PluginHost::CApprovedPluginPaths::Approve(pPath);
    return LoadFromPath(pPath, classId);
}

bool CVST3PluginPropertyValue::LoadFromPath(const char* pPath, const Steinberg::FUID& classId)
{
    CVST3PluginAdapter* pAdapter = CreateVST3PluginAdapter(pPath, classId);
    // Saved state belongs to the old class, and SetPlugin would hand it to the new adapter, so it
    // is dropped first. For an unchanged class it stays and is handed over.
    if (pAdapter != nullptr && classId != m_ClassId)
        m_pSavedState.reset();
    // Cleared even when loading failed, so that a missing plug-in does not carry the name of the
    // previous class.
    if (classId != m_ClassId)
        m_PluginName = CCharString();
    SetPlugin(pAdapter, pPath, classId);
    return GetPlugin() != nullptr;
}

void CVST3PluginPropertyValue::SetPlugin(CVST3PluginAdapter* pAdapter, const char* pPath, const Steinberg::FUID& classId)
{
    // Must run before m_ClassId is overwritten, which would make the comparison always true, and
    // before the plug-in whose state is to be kept is detached.
    if (pAdapter == nullptr)
        KeepLoadedState(classId == m_ClassId);
    m_Path = pPath != nullptr ? pPath : "";
    m_ClassId = classId;
    AttachPlugin(nullptr);
    if (pAdapter == nullptr)
        return;
    m_PluginName = pAdapter->GetProductInfo().GetName();
    AttachPlugin(pAdapter);
    HandOverSavedState(*pAdapter);
}

// On failure the current plug-in, path and state stay untouched, unlike LoadFromPath, which turns
// the value into a missing plug-in.
bool CVST3PluginPropertyValue::RelocatePlugin(const char* pPath)
{
    PluginHost::CApprovedPluginPaths::Approve(pPath);
    CVST3PluginAdapter* pAdapter = CreateVST3PluginAdapter(pPath, m_ClassId);
    if (pAdapter == nullptr)
        return false;
    const Steinberg::FUID classId = m_ClassId;
    SetPlugin(pAdapter, pPath, classId);
    return true;
}

bool CVST3PluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    // MakeStoredPath shortens the path against this list, so it is refreshed before the path is
    // written. The member is mutable because this method is const.
    m_RootFolders = VST3RootFolders();
    stream.WriteObject("ioMap", GetIOMap());
    stream.WriteString("type", "vst3");
    stream.WriteString("path", MakeStoredPath().GetString());
    stream.WriteString("pluginID", ClassIdText(m_ClassId).GetString());
    WriteStateUnder(stream, StateKey().GetString());
    stream.WriteString("pluginName", GetPluginName().GetString());
    return true;
}

bool CVST3PluginPropertyValue::DeSerialize(Serialization::IReadDataStream& stream)
{
    const bool incremental = stream.IsIncremental();
    bool ioMapChanged = ReadIOMap(stream);
    SkipType(stream);

    // An incremental stream may leave out the id, and the current class then stays; a full read
    // starts from an empty id.
    Steinberg::FUID wantedID = incremental ? m_ClassId : Steinberg::FUID();
    char* pPathText = nullptr;
    const bool pathRead = stream.ReadString("path", pPathText);
    const CCharString storedText = PluginHost::TakePathText(pPathText);
    char* pIdText = nullptr;
    const bool idRead = stream.ReadString("pluginID", pIdText);
    if (idRead)
        wantedID.fromString(pIdText);
    delete[] pIdText;

    m_RootFolders = VST3RootFolders();

    if (pathRead || idRead)
    {
        CCharString wantedPath = pathRead ? ResolveStoredPath(storedText.GetString()) : m_Path;
        // When path and class are both unchanged the running plug-in is kept, without a reload.
        if (!(wantedPath == m_Path) || wantedID != m_ClassId)
        {
            // Relocation comes before the permission test below, so the path that was found is the
            // one tested.
            if (!System::PathExists(wantedPath.GetString()))
                wantedPath = RelocateMissing(wantedPath, wantedID);
            if (PluginHost::MayLoadStoredPluginPath(m_RootFolders, wantedPath.GetString(), kModuleExtension, nullptr))
            {
                LoadFromPath(wantedPath.GetString(), wantedID);
            }
            else
            {
                // Refused: kept as a missing plug-in, in the form it was read in.
                if (wantedID != m_ClassId)
                {
                    m_PluginName = CCharString();
                    m_pSavedState.reset();
                }
                SetPlugin(nullptr, wantedPath.GetString(), wantedID);
            }
            // The plug-in was just replaced after the new map had been read, so a reload for the
            // map would only repeat the work.
            ioMapChanged = false;
        }
    }

    if (ReloadsForIOMap(ioMapChanged))
    {
        // Copies are needed because SetPlugin assigns m_Path and m_ClassId while still reading its
        // arguments.
        const CCharString path(m_Path);
        const Steinberg::FUID classId = m_ClassId;
        // Detaching first puts the running state into the saved state; LoadFromPath sees the same
        // class, keeps that state and hands it to the new adapter.
        SetPlugin(nullptr, path.GetString(), classId);
        LoadFromPath(path.GetString(), classId);
    }

    const bool result = ReadSavedStateUnder(stream, StateKey().GetString(), pathRead && idRead);
    ReadPluginName(stream, m_PluginName);
    // An incremental read succeeds even when it carried no state.
    return result || incremental;
}

// ---- CVST3PluginPropertyLoader -----------------------------------------------------------

DataModel::Objects::IDynamicPropertyValue* CVST3PluginPropertyLoader::Load(const char* pPath,
    Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver)
{
    // Only the first class is used, even if the module offers several. Its id is copied before the
    // iterator is closed, and the module is then loaded anew through LoadPlugin.
    CVST3PluginAdapter::CVST3ShellIterator iterator(pPath);
    iterator.First();
    if (iterator.IsDone())
        return nullptr;
    const Steinberg::FUID classId = iterator.GetCurrentClassId();
    iterator.Close();
    CVST3PluginPropertyValue loaded;
    if (!loaded.LoadPlugin(pPath, classId))
        return nullptr;
    return PluginHost::PassLoadedValue(new CVST3PluginPropertyValue(loaded), pReceiver);
}

} // namespace Vantry::Audio::VST3Host

// The value is registered under two interfaces, so it can be created through either.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::VST3Host::CVST3PluginPropertyValue,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::VST3Host::CVST3PluginPropertyValue,
                               Vantry::Audio::PluginHost::IAudioPluginPropertyValue);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Audio::VST3Host::CVST3PluginPropertyLoader,
                               Vantry::DataModel::Objects::IDynamicPropertyValueLoader);

/*
 * Runs a directory listing in three stages: Execute copies the settings and linked strings into a
 * run, Scan walks the folders and fills the run's lists, and Publish writes those lists into the
 * linked collections. Without threading the three follow each other inside Execute. With it, Scan
 * runs on a worker that fills the run but leaves the collections alone, and a CScanPublication
 * carries the run back through the invoker. The generation counter and action pointer in SShared
 * tell that publication whether its run is still wanted. Link has to come before Execute, which
 * returns early when no collection is linked.
 */
#include "Vantry/AppEngine/ModelActions/CScanDirectoryAction.h"

#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/AppEngine/ModelActions/FolderPathGuard.h"
#include "Vantry/AppEngine/ModelActions/ModelActionHelpers.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/System/CCommandThread.h"
#include "Vantry/System/CSortedDirectoryWalker.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/PathUtilities.h"

#include <cstring>

namespace Vantry::AppEngine::ModelActions {

using Core::CCharString;
using DataModel::Objects::ICaptureString;
using GUIActions::LinkOptionalObject;

namespace {

// Compares the whole value, letter case included, so "True", "1" and a missing attribute give
// false.
bool IsExactlyTrue(const Containers::IConstNamedAttributes& attributes, const char* pName)
{
    const char* pValue = attributes.GetValue(pName);
    return pValue && std::strcmp(pValue, "true") == 0;
}

CCharString JoinRelative(const CCharString& relative, const CCharString& name)
{
    CCharString path = relative;
    System::AppendPathComponent(path, name.GetString());
    return path;
}

} // namespace

// The results of one threaded run, published on the model's thread while that run is still
// the action's latest; owned by the invoker.
class CScanPublication : public virtual Core::ICommand
{
public:
    CScanPublication(std::shared_ptr<CScanDirectoryAction::SShared> pShared,
                     std::unique_ptr<CScanDirectoryAction::SRun> pRun)
        : m_pShared(std::move(pShared)), m_pRun(std::move(pRun))
    {
    }

    void Execute() override
    {
        // Both tests are needed: the pointer is null while the action is unlinked, and the
        // generation differs once Execute ran again. If run 1 is still waiting when run 2 starts,
        // the counter holds 2 and run 1 is dropped without touching the collections.
        CScanDirectoryAction* pAction = m_pShared->pAction.load();
        if (pAction && m_pShared->generation.load() == m_pRun->generation)
            pAction->Publish(*m_pRun);
    }

private:
    std::shared_ptr<CScanDirectoryAction::SShared> m_pShared;
    std::unique_ptr<CScanDirectoryAction::SRun> m_pRun;
};

CScanDirectoryAction::CScanDirectoryAction(const Containers::IConstNamedAttributes& attributes)
    : m_bRecursive(IsExactlyTrue(attributes, "recursive")),
      m_bThreaded(IsExactlyTrue(attributes, "threaded")),
      m_bFileExtensions(IsExactlyTrue(attributes, "file_extensions")),
      m_DirectoryStringId(attributes.GetValue("directory_string_id")),
      m_Wildcards(attributes.GetValue("wildcards")),
      m_WildcardsStringId(attributes.GetValue("wildcards_string_id")),
      m_FileTypes(attributes.GetValue("file_types")),
      m_FilesCollectionId(attributes.GetValue("files_collection_id")),
      m_DirsCollectionId(attributes.GetValue("dirs_collection_id")),
      m_ScanCommand(this, &CScanDirectoryAction::Scan),
      m_pShared(std::make_shared<SShared>())
{
    System::ParseRootPaths(m_RootFolders, attributes.GetValue("root_path"), ';');
    System::NormalizePath(m_Wildcards);
}

CScanDirectoryAction::~CScanDirectoryAction()
{
    // Joins the worker before the members it uses are destroyed, and clears the shared pointer so
    // that a publication still waiting in the invoker does not call a dead action.
    Unlink();
}

bool CScanDirectoryAction::Link(IAppModelConnect& model)
{
    m_pInvoker = model.GetThreadInvoker();
    Core::IMessageLog* pLog = GetMessageLog();
    LinkOptionalObject(model, m_WildcardsStringId, "string", pLog, m_pWildcardsString);
    LinkOptionalObject(model, m_DirectoryStringId, "string", pLog, m_pDirectoryString);
    for (auto [pId, ppCollection] : {std::pair{&m_FilesCollectionId, &m_pFilesCollection},
                                     std::pair{&m_DirsCollectionId, &m_pDirsCollection}})
    {
        if (LinkOptionalObject(model, *pId, "collection", pLog, *ppCollection))
            continue;
        // Noted so that the collection's items carry them.
        for (const char* pSuffix : {"[].name", "[].path", "[].relative_path", "[].absolute_path"})
        {
            // An id "files" that did not resolve asks for "files[].name", "files[].path" and so
            // on; the results are ignored because only the lookup itself matters.
            CCharString id = *pId;
            id.Append(pSuffix);
            model.FindObject(id.GetString());
        }
    }
    m_pShared->pAction.store(this);
    return m_pFilesCollection != nullptr;
}

void CScanDirectoryAction::Unlink()
{
    StopScan();
    m_pShared->pAction.store(nullptr);
    m_pWildcardsString = nullptr;
    m_pDirectoryString = nullptr;
    m_pFilesCollection = nullptr;
    m_pDirsCollection = nullptr;
    m_pInvoker = nullptr;
}

void CScanDirectoryAction::ConfineToFolders(const std::vector<std::string>& folders)
{
    // Takes effect with the next Execute, which copies the folders into its run; a scan already
    // under way keeps the list it started with.
    m_bConfined = true;
    m_ConfinedFolders = folders;
}

void CScanDirectoryAction::StopScan()
{
    // The walk tests this flag at each entry, so clearing it before the join keeps the wait short.
    // The run is released after the join, because until then the worker may be reading it or
    // moving it into a publication.
    m_bRunning.store(false);
    if (m_pThread)
    {
        m_pThread->Join(-1);
        m_pThread.reset();
    }
    m_pRun.reset();
}

void CScanDirectoryAction::Execute()
{
    if (m_pWildcardsString)
    {
        m_Wildcards = m_pWildcardsString->GetValue();
        System::NormalizePath(m_Wildcards);
    }
    if (m_FileTypes == "*.*")
        m_FileTypes = "";
    if (!m_pFilesCollection && !m_pDirsCollection)
        return;
    StopScan();
    // Everything the scan reads is taken here, on the model's thread.
    auto pRun = std::make_unique<SRun>();
    // fetch_add returns the count before the addition, so the first run gets generation 1, equal
    // to the counter until the next run raises it.
    pRun->generation = m_pShared->generation.fetch_add(1) + 1;
    pRun->pInvoker = m_pInvoker;
    pRun->useFiles = m_pFilesCollection != nullptr;
    pRun->useFolders = m_pDirsCollection != nullptr;
    // When both ids name one collection, folders and files share run.files in walk order, and
    // Publish writes the collection once.
    pRun->foldersIntoFiles = m_pFilesCollection && m_pFilesCollection == m_pDirsCollection;
    pRun->recursive = m_bRecursive;
    pRun->fileTypes = m_FileTypes;
    pRun->wildcards = SplitText(m_Wildcards.GetString(), ';');
    pRun->roots = m_RootFolders;
    const CCharString directory(m_pDirectoryString ? m_pDirectoryString->GetValue() : "");
    // A directory string with text wins over the root folders. An empty one falls back to them,
    // unless there are none, and then it is used all the same.
    if (m_pDirectoryString && (!directory.IsEmpty() || System::IsPathListEmpty(m_RootFolders)))
    {
        CCharString folder = directory;
        System::NormalizePath(folder);
        System::FindRootPathIndex(m_RootFolders, folder, true, -1);
        pRun->folders.push_back(folder);
    }
    else
        for (int i = 0; i < m_RootFolders.GetCount(); ++i)
            pRun->folders.push_back(m_RootFolders[i]);
    pRun->confined = m_bConfined;
    pRun->confinedFolders = m_ConfinedFolders;
    // If every folder is refused, the scan still runs with nothing to walk, and publishing it
    // empties the collections.
    if (m_bConfined)
    {
        std::vector<CCharString> allowed;
        for (const CCharString& folder : pRun->folders)
        {
            if (IsWithinFolders(folder.GetString(), m_ConfinedFolders))
                allowed.push_back(folder);
            else
                ReportOutsideFolders(GetMessageLog(), "ScanDirectory", folder.GetString());
        }
        pRun->folders = std::move(allowed);
    }
    // The run and the flag must be set before the thread exists, as Scan reads both.
    m_pRun = std::move(pRun);
    m_bRunning.store(true);
    if (m_bThreaded)
        m_pThread = std::make_unique<System::CCommandThread>(&m_ScanCommand, false, true);
    else
        Scan();
}

void CScanDirectoryAction::Scan()
{
    SRun& run = *m_pRun;
    for (const CCharString& folder : run.folders)
    {
        CFolderPathGuard guard(run.confined ? &run.confinedFolders : nullptr);
        ScanFolder(run, folder, CCharString(), guard);
    }
    // A stopped scan publishes nothing; its partial lists stay in m_pRun until StopScan releases
    // them.
    if (!m_bRunning.load())
        return;
    // Without a thread this is still the caller's thread, so the run can be published directly.
    // With one, ownership of the run moves to the publication and the action no longer holds it.
    if (!m_bThreaded)
    {
        Publish(run);
        m_pRun.reset();
    }
    else if (System::IThreadInvoker* pInvoker = run.pInvoker)
        pInvoker->InvokeAsync(new CScanPublication(m_pShared, std::move(m_pRun)), true);
}

// Walks depth first: root stays fixed while relative grows, so an entry "c" found under "a/b" is
// kept as the root, "a/b" and "c". A folder is listed before its contents.
void CScanDirectoryAction::ScanFolder(SRun& run, const CCharString& root, const CCharString& relative,
                                      CFolderPathGuard& guard)
{
    CCharString folder = root;
    if (!relative.IsEmpty())
        System::AppendPathComponent(folder, relative.GetString());
    if (!guard.Enter(folder.GetString()))
        return;
    std::vector<SEntry>& folderList = run.foldersIntoFiles ? run.files : run.dirs;
    System::CSortedDirectoryWalker walker(folder.GetString(), System::CSortedDirectoryWalker::kSortByName);
    for (walker.Begin(); !walker.IsEnd() && m_bRunning.load(); walker.Next())
    {
        const CCharString name(walker.GetValue());
        if (name == "." || name == "..")
            continue;
        CCharString path = JoinRelative(relative, name);
        System::NormalizePath(path);
        if (!walker.IsFolder() && run.useFiles)
        {
            if (!MatchesAnyWildcard(path.GetString(), run.wildcards))
                continue;
            if (!run.fileTypes.IsEmpty())
            {
                // For an extension returned as ".xml" the word is "*.xml", which has to be one of
                // the entries between semicolons.
                CCharString word("*");
                word.Append(CCharString(System::GetFileExtension(name.GetString()), true).GetString());
                if (!Core::ContainsWord(word.GetString(), run.fileTypes.GetString(), ';'))
                    continue;
            }
            run.files.push_back({root, relative, name});
            continue;
        }
        if (run.useFolders && MatchesAnyWildcard(path.GetString(), run.wildcards))
            folderList.push_back({root, relative, name});
        // Recursion does not depend on the wildcard test above, so files below a folder that
        // matches no pattern are still found.
        if (run.recursive)
            ScanFolder(run, root, path, guard);
    }
    walker.Close();
    guard.Leave();
}

void CScanDirectoryAction::Publish(SRun& run)
{
    if (m_pDirsCollection && m_pDirsCollection != m_pFilesCollection)
    {
        m_pDirsCollection->SetCount(static_cast<int>(run.dirs.size()));
        for (size_t i = 0; i < run.dirs.size(); ++i)
            SetItem(*m_pDirsCollection, static_cast<int>(i), run.dirs[i], run.roots);
        run.dirs.clear();
    }
    if (m_pFilesCollection)
    {
        m_pFilesCollection->SetCount(static_cast<int>(run.files.size()));
        for (size_t i = 0; i < run.files.size(); ++i)
            SetItem(*m_pFilesCollection, static_cast<int>(i), run.files[i], run.roots);
        run.files.clear();
    }
}

void CScanDirectoryAction::SetItem(DataModel::Objects::ICollection& collection, int index, const SEntry& entry,
                                   const System::CRootPathList& roots) const
{
    if (index >= collection.GetCount())
        collection.SetCount(index + 1);
    if (index >= collection.GetCount())
        return;
    const CCharString name = m_bFileExtensions
                                 ? entry.name
                                 : CCharString(System::GetFileNameWithoutExtension(entry.name.GetString()), true);
    const CCharString relativePath = JoinRelative(entry.relative, entry.name);
    CCharString absolutePath = entry.root;
    System::AppendPathComponent(absolutePath, relativePath.GetString());
    System::NormalizePath(absolutePath);
    // FindContainingRootPath works on a copy, so nothing it does to path reaches the
    // "absolute_path" value.
    CCharString path = absolutePath;
    System::FindContainingRootPath(roots, path);
    const std::pair<const char*, const CCharString*> values[] = {
        {"name", &name}, {"relative_path", &relativePath}, {"absolute_path", &absolutePath}, {"path", &path}};
    for (const auto& [pObjectName, pValue] : values)
        if (auto* pString = FindItemObject<ICaptureString>(collection, index, pObjectName))
            SetInGesture(*pString, pValue->GetString());
}

ICustomAction* CScanDirectoryActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CScanDirectoryAction(attributes);
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}

} // namespace Vantry::AppEngine::ModelActions

#pragma once

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/RootPaths.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vantry::DataModel::Objects {
class ICollection;
}

namespace Vantry::System {
class CCommandThread;
class IThreadInvoker;
} // namespace Vantry::System

namespace Vantry::AppEngine::ModelActions {

class CFolderPathGuard;

// "ScanDirectory": lists a folder (or the root folders), optionally recursively and on a
// thread of its own, into a files collection and a folders collection whose items get
// "name", "relative_path", "absolute_path" and "path". A recursive walk never enters a link to
// a folder on its own path and stops 64 folders deep. Each run fills lists of its own; a
// threaded run hands them to a publication posted to the model's thread, which does nothing
// once the action was unlinked, destroyed or run again.
class CScanDirectoryAction : public CBaseCustomAction
{
public:
    explicit CScanDirectoryAction(const Containers::IConstNamedAttributes& attributes);
    CScanDirectoryAction(const CScanDirectoryAction&) = delete;
    CScanDirectoryAction& operator=(const CScanDirectoryAction&) = delete;
    ~CScanDirectoryAction() override;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void ConfineToFolders(const std::vector<std::string>& folders) override;

    // One listed entry.
    struct SEntry
    {
        Core::CCharString root;
        Core::CCharString relative;
        Core::CCharString name;
    };
    // What one run scans and what it found.
    struct SRun
    {
        uint64_t generation = 0;
        System::IThreadInvoker* pInvoker = nullptr;
        bool useFiles = false;
        bool useFolders = false;
        bool foldersIntoFiles = false;
        bool recursive = false;
        Core::CCharString fileTypes;
        std::vector<Core::CCharString> wildcards;
        // Each root with the folder to scan.
        std::vector<Core::CCharString> folders;
        System::CRootPathList roots;
        // For a document of unknown origin, the folders the scan stays in.
        bool confined = false;
        std::vector<std::string> confinedFolders;
        std::vector<SEntry> files;
        std::vector<SEntry> dirs;
    };
    // Shared with the posted publications.
    struct SShared
    {
        std::atomic<CScanDirectoryAction*> pAction{nullptr};
        std::atomic<uint64_t> generation{0};
    };

private:
    friend class CScanPublication;

    void Scan();
    void ScanFolder(SRun& run, const Core::CCharString& root, const Core::CCharString& relative,
                    CFolderPathGuard& guard);
    // Stops and joins a running scan.
    void StopScan();
    void Publish(SRun& run);
    void SetItem(DataModel::Objects::ICollection& collection, int index, const SEntry& entry,
                 const System::CRootPathList& roots) const;

    const bool m_bRecursive;
    const bool m_bThreaded;
    const bool m_bFileExtensions;
    Core::CCharString m_DirectoryStringId;
    System::CRootPathList m_RootFolders;
    Core::CCharString m_Wildcards;
    Core::CCharString m_WildcardsStringId;
    Core::CCharString m_FileTypes;
    Core::CCharString m_FilesCollectionId;
    Core::CCharString m_DirsCollectionId;

    const DataModel::Objects::IConstCaptureString* m_pWildcardsString = nullptr;
    const DataModel::Objects::IConstCaptureString* m_pDirectoryString = nullptr;
    DataModel::Objects::ICollection* m_pFilesCollection = nullptr;
    DataModel::Objects::ICollection* m_pDirsCollection = nullptr;
    System::IThreadInvoker* m_pInvoker = nullptr;
    bool m_bConfined = false;
    std::vector<std::string> m_ConfinedFolders;

    std::atomic<bool> m_bRunning{false};
    std::unique_ptr<SRun> m_pRun;
    Core::TCommand<CScanDirectoryAction> m_ScanCommand;
    std::unique_ptr<System::CCommandThread> m_pThread;
    std::shared_ptr<SShared> m_pShared;
};

class CScanDirectoryActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Vantry::AppEngine::ModelActions

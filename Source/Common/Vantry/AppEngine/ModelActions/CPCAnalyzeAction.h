#pragma once

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/AppEngine/ModelActions/CPCADataPropertyValue.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/RootPaths.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Vantry::DataModel::Objects {
class ICollection;
}

namespace Vantry::AppEngine::ModelActions {

class CFolderPathGuard;

// "PCAnalyze": reads the values of params ("param_ids") from many XML files ("param_paths"
// locate them), one sample per file, analyses their principal components and stores the
// analysis into a custom property ("property_id"); publishes each sample's place on the plane
// of the two main components as text and as collection items, the explained variance and
// the files read. More params than CPCADataPropertyValue::kMaxVariables are reported and leave
// the analysis empty; a file holding a value the stored analysis refuses is skipped.
class CPCAnalyzeAction : public CBaseCustomAction
{
public:
    explicit CPCAnalyzeAction(const Containers::IConstNamedAttributes& attributes);
    CPCAnalyzeAction(const CPCAnalyzeAction&) = delete;
    CPCAnalyzeAction& operator=(const CPCAnalyzeAction&) = delete;
    ~CPCAnalyzeAction() override = default;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void ConfineToFolders(const std::vector<std::string>& folders) override;

    // The largest document read.
    static constexpr std::size_t kMaxDocumentBytes = 16 * 1024 * 1024;

private:
    // Reads one file (the path relative to the root, or resolved against the root folders
    // without one) into a sample; a file that does not match, parse or line up adds nothing.
    void ReadPCAInputFile(const char* pRoot, const char* pPath);
    void ScanFolder(const Core::CCharString& root, const Core::CCharString& relative, CFolderPathGuard& guard);
    void PublishResults();
    // An error to the message log: more params than a stored analysis holds.
    void ReportTooManyVariables() const;

    Core::CCharString m_PropertyId;
    Core::CCharString m_ParamIds;
    Core::CCharString m_ParamPaths;
    System::CRootPathList m_RootFolders;
    Core::CCharString m_Wildcards;
    Core::CCharString m_WildcardsStringId;
    Core::CCharString m_IoFilesCollectionId;
    Core::CCharString m_ResultsStringId;
    Core::CCharString m_ResultsCollectionId;
    Core::CCharString m_AccuracyParamId;
    Core::CCharString m_CurrentFilePathStringId;

    DataModel::Objects::ICaptureCustomProperty* m_pProperty = nullptr;
    DataModel::Objects::ICaptureString* m_pResultsString = nullptr;
    DataModel::Objects::ICaptureString* m_pCurrentFilePathString = nullptr;
    const DataModel::Objects::IConstCaptureString* m_pWildcardsString = nullptr;
    DataModel::Objects::ICaptureParam* m_pAccuracyParam = nullptr;
    DataModel::Objects::ICollection* m_pIoFilesCollection = nullptr;
    DataModel::Objects::ICollection* m_pResultsCollection = nullptr;
    // One entry per id of "param_ids"; null where the id was not found.
    std::vector<const DataModel::Objects::IConstCaptureParam*> m_Params;

    std::vector<Core::CCharString> m_Names;
    std::vector<Core::CCharString> m_Paths;
    std::vector<Core::CCharString> m_FullPaths;
    std::vector<Core::CCharString> m_WildcardList;
    CPCADataPropertyValue m_Value;
    bool m_bConfined = false;
    std::vector<std::string> m_ConfinedFolders;
};

class CPCAnalyzeActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Vantry::AppEngine::ModelActions

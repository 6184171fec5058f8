/*
 * Turns a set of XML files into rows of numbers, has them analysed and publishes the outcome to
 * linked model objects. Link resolves the ids kept by the constructor; Execute then empties the
 * analysis, gathers files from a linked collection or by walking the root folders, rebuilds the
 * analysis, stores it and publishes. Both ways of gathering end in ReadPCAInputFile, which adds a
 * sample and its name and path together, so index i means the same file in the lists and in the
 * sample rows. Execute does nothing without a linked property.
 */
#include "Vantry/AppEngine/ModelActions/CPCAnalyzeAction.h"

#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/AppEngine/ModelActions/FolderPathGuard.h"
#include "Vantry/AppEngine/ModelActions/ModelActionHelpers.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/System/CSortedDirectoryWalker.h"
#include "Vantry/System/PathUtilities.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace Vantry::AppEngine::ModelActions {

using Core::CCharString;
using DataModel::Objects::ICaptureParam;
using DataModel::Objects::ICaptureString;
using GUIActions::LinkObject;
using GUIActions::LinkOptionalObject;

namespace {

// The text as a number in the C locale whatever the process locale; 0 when it is none.
double ParseNumber(const char* pText)
{
    // std::from_chars skips no white space and takes no plus sign, so both are stepped over first;
    // without this " +0.5" would read as 0.
    while (*pText == ' ' || *pText == '\t' || *pText == '\n' || *pText == '\r')
        ++pText;
    if (*pText == '+')
        ++pText;
    double value = 0.0;
    const auto result = std::from_chars(pText, pText + std::strlen(pText), value);
    // Text after the number is ignored, so "0.5 dB" gives 0.5. A number out of the range of double
    // counts as none and gives 0.
    return result.ec == std::errc() ? value : 0.0;
}

// The attribute the path names: every part but the last is the first child element of that
// name, starting at the root element; the last part is the attribute.
const char* FindPathAttribute(const tinyxml2::XMLDocument& document, const CCharString& path)
{
    const std::vector<CCharString> parts = SplitText(path.GetString(), '/');
    const tinyxml2::XMLElement* pElement = document.RootElement();
    if (parts.empty() || !pElement)
        return nullptr;
    // For "a/b/c" this goes from the root to its first "a", then to the first "b" in that, and "c"
    // is read as an attribute. A path of one part skips the loop and reads the root element's own
    // attribute.
    for (size_t i = 0; i + 1 < parts.size() && pElement; ++i)
        pElement = pElement->FirstChildElement(parts[i].GetString());
    return pElement ? pElement->Attribute(parts.back().GetString()) : nullptr;
}

// Writes 20 digits after the point, without an exponent and whatever the process locale. The
// longest double needs 309 digits before the point, so with sign, point and decimals it takes 331
// characters and fits the buffer.
void AppendFixed(CCharString& text, double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 20);
    text.AppendChars(buffer, result.ec == std::errc() ? static_cast<int>(result.ptr - buffer) : 0);
}

// Looks up an id only to note it (in the pre-parse pass the lookup marks it as referenced).
void NoteId(IAppModelConnect& model, const CCharString& id, const char* pSuffix)
{
    CCharString full = id;
    full.Append(pSuffix);
    model.FindObject(full.GetString());
}

} // namespace

// Keeps only ids and texts; no model object is touched until Link. The pattern list built here
// serves every run unless a linked wildcards string replaces it in Execute.
CPCAnalyzeAction::CPCAnalyzeAction(const Containers::IConstNamedAttributes& attributes)
    : m_PropertyId(attributes.GetValue("property_id")),
      m_ParamIds(attributes.GetValue("param_ids")),
      m_ParamPaths(attributes.GetValue("param_paths")),
      m_Wildcards(attributes.GetValue("wildcards")),
      m_WildcardsStringId(attributes.GetValue("wildcards_string_id")),
      m_IoFilesCollectionId(attributes.GetValue("io_files_collection_id")),
      m_ResultsStringId(attributes.GetValue("results_string_id")),
      m_ResultsCollectionId(attributes.GetValue("results_collection_id")),
      m_AccuracyParamId(attributes.GetValue("accuracy_param_id")),
      m_CurrentFilePathStringId(attributes.GetValue("current_file_path_string_id"))
{
    System::ParseRootPaths(m_RootFolders, attributes.GetValue("root_path"), ';');
    // Patterns are normalized before they are split, because the paths they are matched against
    // have been normalized too.
    System::NormalizePath(m_Wildcards);
    m_WildcardList = SplitText(m_Wildcards.GetString(), ';');
}

// Only the property decides the result: the action still runs when the other objects are absent,
// and leaves out what depends on them.
bool CPCAnalyzeAction::Link(IAppModelConnect& model)
{
    Core::IMessageLog* pLog = GetMessageLog();
    m_pProperty = LinkObject<DataModel::Objects::ICaptureCustomProperty>(model, m_PropertyId.GetString(), "property",
                                                                         pLog);
    LinkOptionalObject(model, m_ResultsStringId, "string", pLog, m_pResultsString);
    LinkOptionalObject(model, m_CurrentFilePathStringId, "string", pLog, m_pCurrentFilePathString);
    LinkOptionalObject(model, m_WildcardsStringId, "string", pLog, m_pWildcardsString);
    LinkOptionalObject(model, m_AccuracyParamId, "param", pLog, m_pAccuracyParam);
    m_Params.clear();
    // An id that is not found keeps its place as null, so that entry k still belongs to the k-th
    // path of "param_paths" and to variable k of the analysis.
    for (const CCharString& id : SplitText(m_ParamIds.GetString(), ';'))
        m_Params.push_back(LinkObject<const DataModel::Objects::IConstCaptureParam>(model, id.GetString(),
                                                                                     "parameter", pLog));
    // Without a collection the ids of its items are still looked up, with the index left blank: an
    // id "files" is noted as "files[].path".
    if (!LinkOptionalObject(model, m_IoFilesCollectionId, "collection", pLog, m_pIoFilesCollection))
        NoteId(model, m_IoFilesCollectionId, "[].path");
    if (!LinkOptionalObject(model, m_ResultsCollectionId, "collection", pLog, m_pResultsCollection))
        for (const char* pSuffix : {"[].name", "[].x", "[].y"})
            NoteId(model, m_ResultsCollectionId, pSuffix);
    return m_pProperty != nullptr;
}

// Drops the pointers into the model but keeps the ids, so a later Link can resolve them again.
void CPCAnalyzeAction::Unlink()
{
    m_pProperty = nullptr;
    m_pResultsString = nullptr;
    m_pCurrentFilePathString = nullptr;
    m_pWildcardsString = nullptr;
    m_pAccuracyParam = nullptr;
    m_pIoFilesCollection = nullptr;
    m_pResultsCollection = nullptr;
    m_Params.clear();
}

// From here on a root folder or file outside these folders is not read. An empty list still turns
// the check on.
void CPCAnalyzeAction::ConfineToFolders(const std::vector<std::string>& folders)
{
    m_bConfined = true;
    m_ConfinedFolders = folders;
}

void CPCAnalyzeAction::Execute()
{
    if (m_pProperty)
    {
        // The member value is reused between runs, so old samples must go first. The variable
        // count has to be set before any file is read, since ReadPCAInputFile compares each row
        // with it.
        Math::PCAModel& model = m_Value.GetModel();
        model.Reset();
        // An analysis the stored value could not hold is not made: it stays empty.
        const bool storable = static_cast<int64_t>(m_Params.size()) <= CPCADataPropertyValue::kMaxVariables;
        model.SetVariablesCount(storable ? static_cast<int32_t>(m_Params.size()) : 0);
        for (auto* pList : {&m_Names, &m_Paths, &m_FullPaths})
        {
            pList->clear();
            pList->reserve(30);
        }
        // A linked string is read anew on each run and takes the place of the "wildcards"
        // attribute, so a change to it takes effect at the next Execute.
        if (m_pWildcardsString)
        {
            m_Wildcards = m_pWildcardsString->GetValue();
            System::NormalizePath(m_Wildcards);
            m_WildcardList = SplitText(m_Wildcards.GetString(), ';');
        }
        if (!storable)
            ReportTooManyVariables();
        else if (m_pIoFilesCollection)
        {
            for (int i = 0; i < m_pIoFilesCollection->GetCount(); ++i)
            {
                const auto* pPath =
                    FindItemObject<DataModel::Objects::IConstCaptureString>(*m_pIoFilesCollection, i, "path");
                CCharString path(pPath ? pPath->GetValue() : "");
                System::NormalizePath(path);
                // A null root tells the reader that the path came from the collection and has yet
                // to be resolved against the root folders.
                ReadPCAInputFile(nullptr, path.GetString());
            }
        }
        else
        {
            for (int i = 0; i < m_RootFolders.GetCount(); ++i)
            {
                // A root outside the allowed folders is reported and passed over; the remaining
                // roots are still scanned.
                if (m_bConfined && !IsWithinFolders(m_RootFolders[i].GetString(), m_ConfinedFolders))
                {
                    ReportOutsideFolders(GetMessageLog(), "PCAnalyze", m_RootFolders[i].GetString());
                    continue;
                }
                CFolderPathGuard guard(m_bConfined ? &m_ConfinedFolders : nullptr);
                ScanFolder(m_RootFolders[i], CCharString(), guard);
            }
        }
        // The order matters: the property must receive a rebuilt analysis, and PublishResults
        // takes the explained variance and the projection from the same model.
        m_Value.Rebuild();
        m_pProperty->SetValue(m_Value);
        PublishResults();
    }
    m_Names.clear();
    m_Paths.clear();
    m_FullPaths.clear();
}

// Walks depth first, in name order within a folder. The root stays fixed while the relative path
// grows, for example from empty to "a" and then "a/b.xml", and it is this relative path that the
// wildcards see.
void CPCAnalyzeAction::ScanFolder(const CCharString& root, const CCharString& relative, CFolderPathGuard& guard)
{
    CCharString folder = root;
    System::AppendPathComponent(folder, relative.GetString());
    // A link back to a folder on the walk's path, or a walk too deep, is not entered.
    if (!guard.Enter(folder.GetString()))
        return;
    System::CSortedDirectoryWalker walker(folder.GetString(), System::CSortedDirectoryWalker::kSortByName);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const char* pName = walker.GetValue();
        // Entering "." or ".." would walk the same folder again or climb out of the root.
        if (std::strcmp(pName, ".") == 0 || std::strcmp(pName, "..") == 0)
            continue;
        CCharString path = relative;
        System::AppendPathComponent(path, pName);
        System::NormalizePath(path);
        if (walker.IsFolder())
            ScanFolder(root, path, guard);
        else
            ReadPCAInputFile(root.GetString(), path.GetString());
    }
    walker.Close();
    // Each successful Enter is matched by one Leave after the subfolders are done; a refused
    // folder returns earlier and must not call it.
    guard.Leave();
}

// Works as a row of filters: the name and folder tests come before the file is opened, and nothing
// is added to the model or the lists until the whole row has been read. A failure halfway
// therefore leaves no partial sample.
void CPCAnalyzeAction::ReadPCAInputFile(const char* pRoot, const char* pPath)
{
    // An empty pattern list lets every file through.
    if (!m_WildcardList.empty() && !MatchesAnyWildcard(pPath, m_WildcardList))
        return;
    if (m_ParamPaths.IsEmpty())
        return;
    CCharString fullPath;
    if (pRoot)
    {
        fullPath = pRoot;
        System::AppendPathComponent(fullPath, pPath);
    }
    else
    {
        fullPath = pPath;
        System::FindRootPathIndex(m_RootFolders, fullPath, true, -1);
    }
    // The test uses the resolved path and comes before the read, so a file outside the folders is
    // not opened.
    if (m_bConfined && !IsWithinFolders(fullPath.GetString(), m_ConfinedFolders))
    {
        // Scanned files are inside their root; a listed path may lead anywhere.
        if (!pRoot)
            ReportOutsideFolders(GetMessageLog(), "PCAnalyze", fullPath.GetString());
        return;
    }
    // A regular file only, opened without blocking: anything else does not parse.
    std::string text;
    tinyxml2::XMLDocument document;
    if (!ReadRegularFile(fullPath.GetString(), text, kMaxDocumentBytes) ||
        document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return;
    // One slot for each param. Extra paths lengthen the row below, and the size test after the
    // loop then turns the file away.
    std::vector<double> values(m_Params.size(), 0.0);
    const std::vector<CCharString> paths = SplitText(m_ParamPaths.GetString(), ';');
    for (size_t k = 0; k < paths.size(); ++k)
    {
        const DataModel::Objects::IConstCaptureParam* pParam = k < m_Params.size() ? m_Params[k] : nullptr;
        double value = 0.0;
        // A missing element or attribute takes the param's default, whereas an attribute that is
        // present but not a number counts as 0.
        if (const char* pText = FindPathAttribute(document, paths[k]))
            value = ParseNumber(pText);
        else if (pParam)
            value = pParam->GetInfo().GetDefault();
        // Samples hold positions rather than values, which is also what the synthesize and project
        // actions exchange with the stored analysis.
        if (pParam)
            value = ParamValueToPosition(pParam->GetInfo(), value);
        // A document holding a value the stored analysis refuses is skipped as one that does not parse.
        if (!CPCADataPropertyValue::IsStorableValue(value))
            return;
        if (k >= values.size())
            values.resize(k + 1, 0.0);
        values[k] = value;
    }
    Math::PCAModel& model = m_Value.GetModel();
    // Paths, params and variables must be equal in number. With 3 params and 2 paths the row has 3
    // values but 2 paths and is dropped; with 4 paths it has 4 values against 3 variables and is
    // dropped as well.
    if (paths.size() != values.size() || static_cast<int64_t>(values.size()) != model.GetVariablesCount())
        return;
    // The lists are extended only after the model has taken the sample; otherwise a refused row
    // would shift every later name by one.
    if (!model.AddSample(values))
        return;
    CCharString name(System::GetFileNameWithoutExtension(pPath), true);
    m_Names.push_back(std::move(name));
    if (m_pCurrentFilePathString)
        m_FullPaths.push_back(fullPath);
    m_Paths.emplace_back(pPath);
}

void CPCAnalyzeAction::ReportTooManyVariables() const
{
    if (Core::IMessageLog* pLog = GetMessageLog())
    {
        CCharString text;
        text.Format("PCAnalyze: %d parameters in \"param_ids\", more than the %d an analysis holds",
                    static_cast<int>(m_Params.size()), static_cast<int>(CPCADataPropertyValue::kMaxVariables));
        pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
    }
}

void CPCAnalyzeAction::PublishResults()
{
    const Math::PCAModel& model = m_Value.GetModel();
    // The share of variance explained by two components is treated as a position and mapped into
    // the param's own range.
    if (m_pAccuracyParam)
        SetInGesture(*m_pAccuracyParam,
                     ParamPositionToValue(m_pAccuracyParam->GetInfo(), model.GetExplainedVariance(2)));
    if (m_pResultsString || m_pResultsCollection)
    {
        // The projection is computed only when a text or a collection will receive it.
        const Eigen::MatrixXd projected = model.ProjectSamples();
        const Eigen::Index columns = projected.cols();
        if (m_pResultsString)
        {
            CCharString text;
            // The two main components are the last two columns: with 5 columns x is column 4 and y
            // is column 3. With fewer than two columns there is no plane, and the text is set to
            // empty, replacing the result of an earlier run.
            if (columns > 1 && projected.rows() > 0)
                for (Eigen::Index i = 0; i < projected.rows(); ++i)
                {
                    if (static_cast<size_t>(i) < m_Names.size())
                        text.Append(m_Names[static_cast<size_t>(i)].GetString());
                    text.Append(";");
                    AppendFixed(text, projected(i, columns - 1));
                    text.Append(";");
                    AppendFixed(text, projected(i, columns - 2));
                    text.Append("\n");
                }
            SetInGesture(*m_pResultsString, text.GetString());
        }
        if (m_pResultsCollection)
        {
            // Below two columns the collection is emptied, which also keeps the column indexes in
            // the loop from going negative.
            const int count = columns < 2 ? 0 : static_cast<int>(projected.rows());
            m_pResultsCollection->SetCount(count);
            // The count is asked for again, so a collection that ends up smaller than requested is
            // not indexed past its end. Items lacking a name, x or y object are filled as far as
            // they go.
            for (int i = 0; i < count && i < m_pResultsCollection->GetCount(); ++i)
            {
                if (auto* pName = FindItemObject<ICaptureString>(*m_pResultsCollection, i, "name"))
                    SetInGesture(*pName,
                                 static_cast<size_t>(i) < m_Names.size() ? m_Names[static_cast<size_t>(i)].GetString()
                                                                          : "");
                if (auto* pX = FindItemObject<ICaptureParam>(*m_pResultsCollection, i, "x"))
                    SetInGesture(*pX, projected(i, columns - 1));
                if (auto* pY = FindItemObject<ICaptureParam>(*m_pResultsCollection, i, "y"))
                    SetInGesture(*pY, projected(i, columns - 2));
            }
        }
    }
    if (m_pCurrentFilePathString)
    {
        // One capture spans all the paths, which are set one after another in sample order; the
        // string is left holding the last file's path.
        m_pCurrentFilePathString->BeginCapture();
        for (const CCharString& path : m_FullPaths)
            m_pCurrentFilePathString->SetValue(path.GetString());
        m_pCurrentFilePathString->EndCapture();
    }
    // Each listed item adds at most one path, so equal counts mean that all were read and the list
    // can stay. Otherwise it shrinks to the files used: 10 listed with 3 skipped become 7,
    // renumbered to match the samples.
    if (m_pIoFilesCollection && m_pIoFilesCollection->GetCount() != static_cast<int>(m_Paths.size()))
    {
        m_pIoFilesCollection->SetCount(static_cast<int>(m_Paths.size()));
        for (size_t i = 0; i < m_Paths.size(); ++i)
            if (auto* pPath = FindItemObject<ICaptureString>(*m_pIoFilesCollection, static_cast<int>(i), "path"))
                pPath->SetValue(m_Paths[i].GetString());
    }
}

ICustomAction* CPCAnalyzeActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    // The caller receives the new action as a raw pointer. The log is set after construction and
    // before Link, which already reports through it.
    auto* pAction = new CPCAnalyzeAction(attributes);
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}

} // namespace Vantry::AppEngine::ModelActions

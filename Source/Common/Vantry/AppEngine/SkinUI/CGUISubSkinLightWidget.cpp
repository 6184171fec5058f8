/*
 * Hosts a skin nested inside another skin, loaded from a file or from inline text, and reloads it
 * when its source or state changes. SetSource stores the new source, then reloads at once, posts a
 * request to the thread invoker, or parks the request while loading is disabled. Requests end in
 * Reload, which saves the state, unloads the old skin and calls LoadSource for the two parsing
 * passes. A request carries only a state, while the source is read when it runs: if A and then B
 * are set before the first request runs, both requests load B. The parent skin is used even in the
 * destructor, so it must outlive this widget.
 */
#include "Vantry/AppEngine/SkinUI/CGUISubSkinLightWidget.h"

#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/LoadReport.h"
#include "Vantry/AppEngine/SkinModelObjectsExport.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIFactory.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Layout/IGroupLayoutCell.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/PathUtilities.h"

#include <cstring>
#include <optional>

namespace Vantry::AppEngine {

// The command of one reload request; unbound when the widget goes while the invoker still
// holds it.
class CGUISubSkinLightWidget::CRunRequestCommand : public Core::ICommand
{
public:
    CRunRequestCommand(CGUISubSkinLightWidget* pWidget, ReloadRequest* pRequest)
        : m_pWidget(pWidget), m_pRequest(pRequest)
    {
    }
    // An invoker that drops the command unrun (or refuses it) takes its request out of the
    // queue.
    ~CRunRequestCommand() override
    {
        // Execute and Unbind both clear the widget pointer, so a command that has run or was
        // unbound does not touch its request, which may already be deleted.
        if (m_pWidget)
            m_pWidget->ForgetRequest(m_pRequest);
    }
    // A copy would make two destructors forget and delete the same request.
    CRunRequestCommand(const CRunRequestCommand&) = delete;
    CRunRequestCommand& operator=(const CRunRequestCommand&) = delete;

    void Execute() override
    {
        // Runs once; the request is gone afterwards.
        CGUISubSkinLightWidget* pWidget = m_pWidget;
        // Cleared before the run because RunRequest deletes the request; the destructor must not
        // hand it to ForgetRequest a second time.
        m_pWidget = nullptr;
        if (pWidget)
            pWidget->RunRequest(m_pRequest);
    }
    void Unbind() { m_pWidget = nullptr; }

private:
    // Not owned; null once the command has run or was unbound.
    CGUISubSkinLightWidget* m_pWidget;
    // Deleted by the widget, not by the command, and not to be read after the widget pointer is
    // cleared, except by the run itself.
    ReloadRequest* m_pRequest;
};

namespace {

// Names inline text in load reports and in the nesting scope, where a file would give its path.
constexpr const char* kInlineReportName = "innerORBIX";

// A null path gives the same result as an empty one.
Core::CCharString NormalizedPath(const char* pPath)
{
    Core::CCharString path(pPath ? pPath : "");
    System::NormalizePath(path);
    return path;
}

} // namespace

// The qualified GetMouseListener call takes the base widget's own listener as the next target,
// whatever this class returns from its override. The chain of enclosing skins is captured here
// because a later reload can run from the thread invoker, outside the load that created the
// widget.
CGUISubSkinLightWidget::CGUISubSkinLightWidget(ISkinUI* pParent, GUI::IResourcesManager* pResources,
                                               const CSkinUIElementsHandler::CHandlerState& handlerState,
                                               const CSkinParser::CPublicState* pParserState)
    : m_MouseTarget(&GUI::CLightWidget::GetMouseListener())
    , m_pParent(pParent)
    , m_pResources(pResources)
    , m_HandlerState(handlerState)
    , m_SkinData(pParent->GetSkinModel().GetRefreshTimer(), pParent->GetSkinModel().GetThreadInvoker(), pParent,
                 pParent->GetSkinModel().GetValueSerializerContext(), &m_Log)
    , m_ParentEnableRelay(this, &CGUISubSkinLightWidget::OnParentEnableChanged)
    , m_AncestorSources(GetNestedSkinChain())
{
    m_pParent->GetSkinModel().GetEnableChangedEvent().AddListener(&m_ParentEnableRelay);
    // Kept in serialized form, since each parse builds a fresh parser and restores these settings
    // into it.
    if (pParserState)
        pParserState->Serialize(m_ParserState);
    ResetBackground();
    m_SkinData.SetPixelScale(m_pParent->GetPixelScale());
    ConnectGraphics();
}

CGUISubSkinLightWidget::~CGUISubSkinLightWidget()
{
    DisconnectGraphics();
    for (ReloadRequest* pRequest : m_Queued)
    {
        // The invoker still owns the posted commands, so they are only unbound here and the
        // requests alone are deleted. A parked command was never handed over, which is why
        // DeleteParked deletes both.
        pRequest->pCommand->Unbind();
        delete pRequest;
    }
    m_Queued.clear();
    DeleteParked();
    m_pParent->GetSkinModel().GetEnableChangedEvent().RemoveAllListeners(&m_ParentEnableRelay);
    Unload();
    // Comes after Unload, because Unload installs a new empty background that has to be deleted as
    // well.
    m_Background.SetGraphics(nullptr, Core::C2DSize());
}

// Skin widget

void CGUISubSkinLightWidget::SetBackgroundGraphics(Graphics::I2DGraphics* pGraphics)
{
    m_Background.SetGraphics(pGraphics, GetSize());
}

void CGUISubSkinLightWidget::SetRightClickAction(DataModel::Objects::IConstAction* pAction, bool owned)
{
    // A null action removes the skin's command and is not marked as owned, so right clicks fall
    // back to the default command.
    m_MouseTarget.SetSkinCommand(pAction ? static_cast<Core::ICommand*>(pAction) : nullptr, pAction && owned);
}

void CGUISubSkinLightWidget::ConnectRightClickAction(DataModel::Objects::IConstAction* pAction)
{
    SetRightClickAction(pAction, false);
}

Core::ICommand* CGUISubSkinLightWidget::GetRightClickAction() const
{
    // The mouse target's getters are not const; the cast only reads through them.
    auto& target = const_cast<CSkinWidgetMouseTarget&>(m_MouseTarget);
    return target.GetSkinCommand() ? target.GetSkinCommand() : target.GetDefaultCommand();
}

void CGUISubSkinLightWidget::ResetBackground()
{
    // The wrapper takes ownership of the new graphics and deletes the one it replaces.
    m_Background.SetGraphics(new Graphics::C2DEmptyGraphics(true, true), Core::C2DSize(0, 0));
}

void CGUISubSkinLightWidget::OnParentEnableChanged()
{
    GetNestedModel().SetEnabled(m_pParent->GetSkinModel().IsEnabled());
}

// Sources

void CGUISubSkinLightWidget::SetBaseFolder(const char* pPath)
{
    m_BaseFolder = NormalizedPath(pPath);
}

// A non-empty file path wins over inner text and is also remembered as the fallback for later file
// sources that fail. With neither a path nor a text nothing changes and the answer is false. This
// only records the source; it loads nothing and raises no event.
bool CGUISubSkinLightWidget::SetElementSource(const char* pSrc, const char* pInnerText)
{
    if (pSrc && *pSrc)
    {
        m_Sources[kFileSource] = pSrc;
        m_DefaultFileSource = pSrc;
        m_SourceType = kFileSource;
        return true;
    }
    if (!pInnerText)
        return false;
    m_Sources[kStringSource] = pInnerText;
    m_SourceType = kStringSource;
    m_bInlineStringSource = true;
    return true;
}

// Files are compared by normalized path, so different spellings can match, while inline text must
// match exactly. The same text under the other type is a different source.
bool CGUISubSkinLightWidget::IsSameSource(const char* pText, std::int32_t type) const
{
    if (type != m_SourceType)
        return false;
    if (type == kFileSource)
        return std::strcmp(NormalizedPath(pText).GetString(), NormalizedPath(GetSource()).GetString()) == 0;
    return std::strcmp(pText ? pText : "", GetSource()) == 0;
}

void CGUISubSkinLightWidget::SetSource(const char* pText, std::int32_t type, const CModelState* pState)
{
    if (type != kFileSource && type != kStringSource)
        return;
    if (IsSameSource(pText, type))
    {
        if (!pState)
            return;
        // With the source unchanged and loaded, only the state is applied, on a copy because the
        // caller's state is const. If the skin is not loaded, the code goes on to a full load with
        // that state.
        if (m_bLoaded)
        {
            CModelState copy(*pState);
            GetNestedModel().LoadState(copy);
            return;
        }
    }
    m_SourceType = type;
    m_Sources[type] = pText ? pText : "";
    if (type == kStringSource)
        m_bInlineStringSource = false;
    m_bLoaded = false;
    // An open or enabled skin is reloaded through the invoker rather than inside the caller's
    // call. While loading is disabled the newest request replaces the parked one, so only the last
    // state survives.
    if (m_SkinData.IsOpen() || GetNestedModel().IsEnabled() || !m_bLoadEnabled)
    {
        ReloadRequest* pRequest = MakeRequest(pState);
        if (!m_bLoadEnabled)
        {
            DeleteParked();
            m_pParked = pRequest;
        }
        else if (!Post(pRequest))
            Reload(pState);
    }
    else
        Reload(pState);
    // Listeners can be called before a posted or parked reload has run, so the event tells of the
    // new source, not of a finished load.
    if (type == kFileSource)
        m_FileSourceChangedEvent.Notify();
    else
        m_StringSourceChangedEvent.Notify();
}

// Requests

CGUISubSkinLightWidget::ReloadRequest* CGUISubSkinLightWidget::MakeRequest(const CModelState* pState)
{
    auto* pRequest = new ReloadRequest;
    if (pState)
        pRequest->pState = std::make_unique<CModelState>(*pState);
    pRequest->pCommand = new CRunRequestCommand(this, pRequest);
    return pRequest;
}

// On false the request is gone: destroying the command, here or in the invoker, calls
// ForgetRequest. The caller must not use the pointer again.
bool CGUISubSkinLightWidget::Post(ReloadRequest* pRequest)
{
    System::IThreadInvoker* pInvoker = m_SkinData.IsOpen() ? m_SkinData.GetThreadInvoker() : nullptr;
    if (!pInvoker)
        pInvoker = GetNestedModel().GetThreadInvoker();
    // Queued before the invoker gets the command, so that a refusal or an immediate run finds the
    // request in the list to remove.
    m_Queued.push_back(pRequest);
    // An owned command the invoker refuses is deleted by it, which forgets the request.
    if (pInvoker)
        return pInvoker->InvokeAsync(pRequest->pCommand, true);
    delete pRequest->pCommand;
    return false;
}

void CGUISubSkinLightWidget::ForgetRequest(ReloadRequest* pRequest)
{
    m_Queued.remove(pRequest);
    delete pRequest;
}

void CGUISubSkinLightWidget::DeleteParked()
{
    if (!m_pParked)
        return;
    // Unbound first, otherwise the command's destructor would delete the request through
    // ForgetRequest and the next delete would repeat it.
    m_pParked->pCommand->Unbind();
    delete m_pParked->pCommand;
    delete m_pParked;
    m_pParked = nullptr;
}

void CGUISubSkinLightWidget::RunRequest(ReloadRequest* pRequest)
{
    // After Disconnect a pending request is still taken out and deleted, but loads nothing. A
    // parked request was never queued, so removing it from the list has no effect.
    if (m_bAlive)
        Reload(pRequest->pState.get());
    m_Queued.remove(pRequest);
    delete pRequest;
}

void CGUISubSkinLightWidget::SetLoadEnabled(bool enabled)
{
    if (enabled == m_bLoadEnabled)
        return;
    m_bLoadEnabled = enabled;
    if (!enabled || !m_pParked)
        return;
    ReloadRequest* pRequest = m_pParked;
    m_pParked = nullptr;
    if (m_SkinData.IsOpen() || GetNestedModel().IsEnabled())
    {
        Post(pRequest);
        return;
    }
    // The command is read out first because Execute deletes the request. The command itself is
    // left to the caller, as no invoker owns it.
    CRunRequestCommand* pCommand = pRequest->pCommand;
    pCommand->Execute();
    delete pCommand;
}

// Loading

bool CGUISubSkinLightWidget::Reload(const CModelState* pState)
{
    CSkinModel& model = GetNestedModel();
    // Without a given state, the running skin's state is saved before Unload discards it, so a
    // reload keeps the values. A given state takes precedence and is copied, as loading takes a
    // modifiable one.
    CModelState local(model.GetValueSerializerContext());
    if (!pState && m_SkinData.IsOwnOpen())
        model.SaveState(local, nullptr, false);
    std::optional<CModelState> given;
    if (pState)
        given.emplace(*pState);
    CModelState* pLoadState = given ? &*given : &local;

    Layout::IGroupLayoutCell* pHost = m_HandlerState.pRootContainer;
    // Read before layout is turned off. It is put back ahead of the load because LoadSource passes
    // the host's current setting on to the elements handler.
    const bool autoLayout = pHost && pHost->IsLayoutEnabled();
    if (pHost)
        pHost->EnableLayout(false, false);
    Unload();
    if (pHost)
        pHost->EnableLayout(autoLayout, false);

    // An empty source counts as success: the old skin is unloaded and nothing replaces it.
    bool result = true;
    if (*GetSource())
    {
        const bool file = m_SourceType == kFileSource;
        const Core::CCharString loadName = file ? NormalizedPath(GetSource()) : Core::CCharString(GetSource());
        const char* pReportName = file ? loadName.GetString() : kInlineReportName;
        m_pParent->AddCaptureSource(&m_SkinData);
        bool found = true;
        result = LoadSource(loadName.GetString(), m_SourceType, pLoadState, found);
        // A missing file is not reported yet, since the default source may still load. If "b" is
        // missing and the default "a" loads without errors, no report appears; if "a" fails too,
        // its report is shown under its own name. If "b" exists but fails, it is reported here and
        // a failure of "a" adds no second report.
        if (found && (!result || m_Log.GetCountOfType(Core::IMessageLog::kError) > 0))
            ShowLoadReport(m_Log, nullptr, m_Header.showWarnings, m_Header.showInfo, pReportName);
        m_Log.Clear();
        // The fallback does not change the stored source, so the next reload tries the set source
        // first again.
        if (!result && file && !m_DefaultFileSource.IsEmpty())
        {
            const Core::CCharString fallback = NormalizedPath(m_DefaultFileSource.GetString());
            bool fallbackFound = true;
            result = LoadSource(fallback.GetString(), kFileSource, pLoadState, fallbackFound);
            if (!found && (!result || m_Log.GetCountOfType(Core::IMessageLog::kError) > 0))
                ShowLoadReport(m_Log, nullptr, m_Header.showWarnings, m_Header.showInfo, fallback.GetString());
            m_Log.Clear();
        }
        if (!result)
            Unload();
    }
    if (pHost)
        pHost->EnableLayout(autoLayout, true);
    m_bLoaded = result;
    return result;
}

void CGUISubSkinLightWidget::RestoreParserState(CSkinParser& parser)
{
    CSkinParser::CPublicState state(&parser, CSkinParser::CPublicState::kAll);
    state.DeSerialize(m_ParserState);
}

const char* CGUISubSkinLightWidget::ResolveRootPath(CSkinParser& parser)
{
    if (!m_BaseFolder.IsEmpty())
    {
        // A relative base folder is resolved against the parser's root path; without a base folder
        // the parser's root stays as it is.
        Core::CCharString root = m_BaseFolder;
        System::MakeAbsolutePath(root, parser.GetRootPath());
        parser.SetRootPath(root.GetString());
    }
    return parser.GetRootPath();
}

bool CGUISubSkinLightWidget::IsTrustedInlineText(const char* pText) const
{
    // The flag is set by SetElementSource and cleared when SetSource stores a new string, so only
    // text still equal to the element's own gets past this test.
    if (!m_bInlineStringSource || std::strcmp(pText ? pText : "", m_Sources[kStringSource].GetString()) != 0)
        return false;
    // The containing skin's model runs full engines only when its own document is trusted.
    ISkinModel& container = m_pParent->GetSkinModel();
    // The setter returns the previous factory, so it is read by swapping in null and putting it
    // straight back.
    IAppScriptEngineFactory* pEngines = container.SetScriptEngineFactory(nullptr);
    container.SetScriptEngineFactory(pEngines);
    const auto* pFull = dynamic_cast<const AppEngineAngelScript::CASAppScriptEngineFactory*>(pEngines);
    return pFull != nullptr && pFull->GetProfile() == AngelScriptEngine::CASEngine::EProfile::kFull;
}

// Sets found to false only when the first pass fails and the file does not exist; other failures
// leave it true, so that Reload reports them.
bool CGUISubSkinLightWidget::LoadSource(const char* pSource, std::int32_t type, CModelState* pState, bool& found)
{
    found = true;
    const bool file = type == kFileSource;
    CSkinParser parser(&m_Log);
    RestoreParserState(parser);
    CSkinUIFactory factory(&m_Log, &parser, this, m_pResources, nullptr);
    factory.SetTrustedString(!file && IsTrustedInlineText(pSource));
    CSkinUIElementsHandler& handler = factory.GetElementsHandler();
    handler.SetState(m_HandlerState);
    handler.GetModelFactory().SetEnableAfterBuild(m_pParent->GetSkinModel().IsEnabled());
    Layout::IGroupLayoutCell* pHost = m_HandlerState.pRootContainer;
    handler.SetAutoLayoutFlag(pHost && pHost->IsLayoutEnabled());
    const Core::CCharString root = ResolveRootPath(parser);

    // The captured chain must be in place before this source enters it, and both scopes last until
    // the function returns. Files enter under a canonical path, so that different spellings of one
    // file share a key; inline text has no key.
    const CNestedSkinBaseScope base(m_AncestorSources);
    const std::string key = file ? CanonicalSkinPath(pSource, root.GetString()) : std::string();
    const CNestedSkinScope scope(file ? key.c_str() : nullptr, true, file ? pSource : kInlineReportName, &m_Log);
    if (!scope.IsEntered())
        return false;

    if (!(file ? factory.PreParseSkinFile(pSource) : factory.PreParseSkinString(pSource)))
    {
        if (file)
        {
            Core::CCharString path(pSource);
            System::NormalizePath(path);
            System::MakeAbsolutePath(path, root.GetString());
            found = System::PathExists(path.GetString());
        }
        return false;
    }

    CSkinModelExposure excluded;
    for (const char* pId : {"window.loaded", "window.loaded.*", "alive", "alive.*"})
        excluded.AddId(pId);
    CSkinModel& model = GetNestedModel();
    // Runs between the passes: the first pass finds which identifiers the skin refers to, and the
    // second needs the parent's objects for them to be in the model already.
    if (!ExportObjectSetToModel(model, m_pParent->GetSkinModel(), &model.GetReferencedIds(), &excluded))
        return false;

    // The first pass used this parser, so its settings are restored for the second. Restoring can
    // overwrite the root path, hence the resolved root is set again.
    RestoreParserState(parser);
    parser.SetRootPath(root.GetString());
    const bool result = file ? factory.LoadSkinFile(pSource, pState) : factory.LoadSkinString(pSource, pState);
    if (result && !m_SkinData.IsOwnOpen())
        m_SkinData.SetOpen(true);
    return result;
}

// Runs only the first pass, replacing the current source and unloading the skin. Unlike SetSource
// it posts no request and raises no event. An empty or null source succeeds without parsing.
bool CGUISubSkinLightWidget::PreParse(const char* pSource, std::int32_t type, Core::IMessageLog* pLog)
{
    Unload();
    m_SourceType = type;
    m_Sources[type] = pSource ? pSource : "";
    if (m_Sources[type].IsEmpty())
        return true;
    Core::IMessageLog* pUsedLog = pLog ? pLog : &m_Log;
    const bool file = type == kFileSource;
    CSkinParser parser(pUsedLog);
    RestoreParserState(parser);
    CSkinUIFactory factory(pUsedLog, &parser, this, m_pResources, nullptr);
    factory.GetElementsHandler().SetState(m_HandlerState);
    const Core::CCharString root = ResolveRootPath(parser);

    const CNestedSkinBaseScope base(m_AncestorSources);
    const Core::CCharString path = file ? NormalizedPath(pSource) : Core::CCharString();
    const std::string key = file ? CanonicalSkinPath(path.GetString(), root.GetString()) : std::string();
    const CNestedSkinScope scope(file ? key.c_str() : nullptr, true, file ? path.GetString() : kInlineReportName,
                                 pUsedLog);
    if (!scope.IsEntered())
        return false;
    return file ? factory.PreParseSkinFile(path.GetString()) : factory.PreParseSkinString(pSource);
}

bool CGUISubSkinLightWidget::PreParseFile(const char* pPath, Core::IMessageLog* pLog)
{
    return PreParse(pPath, kFileSource, pLog);
}

bool CGUISubSkinLightWidget::PreParseString(const char* pText, Core::IMessageLog* pLog)
{
    return PreParse(pText, kStringSource, pLog);
}

void CGUISubSkinLightWidget::Unload()
{
    m_pParent->RemoveCaptureSource(&m_SkinData);
    m_SkinData.Reset();
    ResetBackground();
    m_bLoaded = false;
}

void CGUISubSkinLightWidget::SaveState(CModelState& state)
{
    GetNestedModel().SaveState(state, nullptr, false);
}

bool CGUISubSkinLightWidget::LoadOnOpen()
{
    // Set up front so that a load that is only parked also counts as loaded; a reload that runs
    // overwrites it with its real result.
    m_bLoaded = true;
    if (!m_bLoadEnabled)
    {
        // An already parked request is kept, because it may carry a state that a new one would
        // lose.
        if (!m_pParked)
            m_pParked = MakeRequest(nullptr);
        return true;
    }
    if (m_pParked)
    {
        ReloadRequest* pRequest = m_pParked;
        m_pParked = nullptr;
        CRunRequestCommand* pCommand = pRequest->pCommand;
        pCommand->Execute();
        delete pCommand;
        // Answers true whatever the parked reload achieved; its result is left in the loaded flag.
        return true;
    }
    return Reload(nullptr);
}

void CGUISubSkinLightWidget::Disconnect()
{
    // Keeps requests still held by the invoker from loading into the reset skin data.
    m_bAlive = false;
    m_pParent->RemoveCaptureSource(&m_SkinData);
    m_SkinData.Reset();
}

} // namespace Vantry::AppEngine

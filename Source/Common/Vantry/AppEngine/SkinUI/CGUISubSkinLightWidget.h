#pragma once

// The windowless widget that hosts a whole skin inside another skin: the nested skin comes from
// a file or from ORBIX text, is loaded with its own parser, loader, skin data (a child of the
// containing skin's) and model (which imports the containing model's objects it refers to),
// and is reloaded when its source changes, keeping the values of its persistent objects.
// GUI thread only.

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/ISkinWidget.h"
#include "Vantry/AppEngine/SkinUI/NestedSkinChain.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <cstdint>
#include <list>
#include <memory>

namespace Vantry::GUI {
class IResourcesManager;
}

namespace Vantry::AppEngine {

class CGUISubSkinLightWidget : public GUI::CLightWidget, public virtual ISkinWidget, public virtual Core::IDisconnect
{
public:
    enum ESourceType : std::int32_t
    {
        kFileSource = 0,
        kStringSource = 1,
    };

    class CRunRequestCommand;

    // A reload waiting in an invoker or parked while loading is disabled: the state to load
    // (none: the nested model's own) and the command that runs it (not owning the request).
    struct ReloadRequest
    {
        std::unique_ptr<CModelState> pState;
        CRunRequestCommand* pCommand = nullptr;
    };

    // The parent skin data and resources are not owned and must outlive the widget; the handler
    // state is where the element stood, the parser state the containing parser's public state
    // (both copied: they are replayed into every parser the widget creates). The sources this
    // widget stood in (the calling thread's chain) are kept for reloads run later.
    CGUISubSkinLightWidget(ISkinUI* pParent, GUI::IResourcesManager* pResources,
                           const CSkinUIElementsHandler::CHandlerState& handlerState,
                           const CSkinParser::CPublicState* pParserState);
    ~CGUISubSkinLightWidget() override;

    CGUISubSkinLightWidget(const CGUISubSkinLightWidget&) = delete;
    CGUISubSkinLightWidget& operator=(const CGUISubSkinLightWidget&) = delete;

    // CLightWidget: the background and the skin's right-click target.
    using GUI::CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Background; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseTarget; }

    // ISkinWidget
    GUI::ICreatableWidget* GetNativeWidget() override { return nullptr; }
    GUI::ILightWidget* GetLightWidget() override { return this; }
    void SetAuthor(const char* pText) override { m_Header.author = pText ? pText : ""; }
    void SetComment(const char* pText) override { m_Header.comment = pText ? pText : ""; }
    void SetName(const char* pText) override { m_Header.name = pText ? pText : ""; }
    void SetLanguageVersion(const char* pText) override { m_Header.languageVersion = pText ? pText : ""; }
    void SetEngineLanguageVersion(const char* pText) override { m_Header.engineLanguageVersion = pText ? pText : ""; }
    const char* GetAuthor() const { return m_Header.author.GetString(); }
    const char* GetComment() const { return m_Header.comment.GetString(); }
    const char* GetName() const { return m_Header.name.GetString(); }
    const char* GetLanguageVersion() const { return m_Header.languageVersion.GetString(); }
    const char* GetEngineLanguageVersion() const { return m_Header.engineLanguageVersion.GetString(); }
    void SetShowInfo(bool show) override { m_Header.showInfo = show; }
    void SetShowWarnings(bool show) override { m_Header.showWarnings = show; }
    // Stored only: a nested skin's report is shown whenever a load fails or logs errors.
    void SetShowReport(bool show) { m_Header.showReport = show; }
    ISkinUI& GetSkinUI() override { return m_SkinData; }
    const ISkinUI& GetSkinUI() const override { return m_SkinData; }
    void SetBackgroundGraphics(Graphics::I2DGraphics* pGraphics) override;
    Core::IEventProvider& GetDimLevelChangedEvent() { return GetOpacityChangedEvent(); }
    void SetRightClickAction(DataModel::Objects::IConstAction* pAction, bool owned) override;
    void ConnectRightClickAction(DataModel::Objects::IConstAction* pAction) override;
    Core::ICommand* GetRightClickAction() const override;
    bool IsOpen() const override { return m_SkinData.IsOpen(); }
    Core::IEventProvider& GetOpenChangedEvent() override { return m_SkinData.GetOpenChangedEvent(); }
    void SetRefreshPriority(int) override {}
    void SetDimLevel(double) override {}
    double GetDimLevel() const override { return 1.0; }

    // IDisconnect: queued reloads do nothing from here on; the nested skin is reset.
    void Disconnect() override;

    // Stored normalised; the nested skin's relative paths resolve against it.
    void SetBaseFolder(const char* pPath);
    const char* GetBaseFolder() const { return m_BaseFolder.GetString(); }
    void SetFileSource(const char* pPath) { SetSource(pPath, kFileSource, nullptr); }
    void SetStringSource(const char* pText) { SetSource(pText, kStringSource, nullptr); }
    // The element's sources, set by the builder without a reload: a non-empty "src" becomes the
    // file source and the default file source, else the inline text (when given) the string
    // source. False when neither was set.
    bool SetElementSource(const char* pSrc, const char* pInnerText);
    // The fallback of a failed file source and of an empty persistent value.
    void SetDefaultFileSource(const char* pPath) { m_DefaultFileSource = pPath ? pPath : ""; }
    const char* GetDefaultFileSource() const { return m_DefaultFileSource.GetString(); }
    // A change (compared as normalised paths between files, exactly between texts, always
    // between types) unloads the skin and reloads it, at once or through an invoker, with the
    // state (copied; null keeps the values of the nested model). An unchanged source with a
    // state and a loaded skin only loads the state.
    void SetSource(const char* pText, std::int32_t type, const CModelState* pState);
    const char* GetFileSource() const { return m_Sources[kFileSource].GetString(); }
    const char* GetStringSource() const { return m_Sources[kStringSource].GetString(); }
    const char* GetSource() const { return m_Sources[m_SourceType].GetString(); }
    std::int32_t GetSourceType() const { return m_SourceType; }
    // True only while the string source is the element's own text (not one set later through
    // SetSource: the published string, a stored persistent value).
    bool IsInlineStringSource() const { return m_bInlineStringSource; }
    // While disabled, reload requests are parked (the last one only); enabling runs it.
    void SetLoadEnabled(bool enabled);
    bool IsLoadEnabled() const { return m_bLoadEnabled; }
    // Unloads and loads the current source (with the fallback to the default file source and
    // the load report); whether it loaded.
    bool Reload(const CModelState* pState);
    // One load attempt; the found flag answers false when a file to pre-parse does not exist.
    bool LoadSource(const char* pSource, std::int32_t type, CModelState* pState, bool& found);
    // The model pass alone, for the containing skin's pre-parse; the nested model's referenced
    // ids then tell what the nested skin refers to.
    bool PreParseFile(const char* pPath, Core::IMessageLog* pLog);
    bool PreParseString(const char* pText, Core::IMessageLog* pLog);
    void Unload();
    void SaveState(CModelState& state);
    // Run once among the containing build's post-open commands.
    bool LoadOnOpen();

    bool IsLoaded() const { return m_bLoaded; }
    bool IsAlive() const { return m_bAlive; }
    CGUISkinData& GetSkinData() { return m_SkinData; }
    CSkinModel& GetNestedModel() { return m_SkinData.GetSkinModel(); }
    CoreUtilities::CMemMessageLog& GetLoadLog() { return m_Log; }
    Core::IEventProvider& GetFileSourceChangedEvent() { return m_FileSourceChangedEvent; }
    Core::IEventProvider& GetStringSourceChangedEvent() { return m_StringSourceChangedEvent; }
    bool HasParkedReload() const { return m_pParked != nullptr; }
    int GetQueuedReloadsCount() const { return static_cast<int>(m_Queued.size()); }

    // Run by a request's command.
    void RunRequest(ReloadRequest* pRequest);
    // A queued request whose command was dropped unrun: out of the queue and deleted.
    void ForgetRequest(ReloadRequest* pRequest);

private:
    struct SSkinHeader
    {
        Core::CCharString author;
        Core::CCharString name;
        Core::CCharString comment;
        Core::CCharString languageVersion;
        Core::CCharString engineLanguageVersion;
        bool showWarnings = true;
        bool showInfo = false;
        bool showReport = true;
    };

    ReloadRequest* MakeRequest(const CModelState* pState);
    // Queues and posts the request; false when the invoker refused it (the request is deleted).
    bool Post(ReloadRequest* pRequest);
    void DeleteParked();
    bool IsSameSource(const char* pText, std::int32_t type) const;
    // The element's own inline text in a skin whose model runs full script engines: its scripts
    // are trusted as the skin's are. Text set later (stored state, ".innerORBIX") is not.
    bool IsTrustedInlineText(const char* pText) const;
    // Pre-parse steps shared with LoadSource: the parser state replayed and the root path set.
    void RestoreParserState(CSkinParser& parser);
    const char* ResolveRootPath(CSkinParser& parser);
    bool PreParse(const char* pSource, std::int32_t type, Core::IMessageLog* pLog);
    void ResetBackground();
    void OnParentEnableChanged();

    Core::CCharString m_DefaultFileSource;
    Core::CCharString m_Sources[2];
    std::int32_t m_SourceType = kFileSource;
    bool m_bLoadEnabled = true;
    GraphicsWrapper m_Background;
    CSkinWidgetMouseTarget m_MouseTarget;
    ISkinUI* m_pParent;
    GUI::IResourcesManager* m_pResources;
    CSkinUIElementsHandler::CHandlerState m_HandlerState;
    Serialization::CMemDataObject m_ParserState;
    CoreUtilities::CMemMessageLog m_Log;
    CGUISkinData m_SkinData;
    SSkinHeader m_Header;
    Core::TCommand<CGUISubSkinLightWidget> m_ParentEnableRelay;
    Core::CEventProvider m_FileSourceChangedEvent;
    Core::CEventProvider m_StringSourceChangedEvent;
    bool m_bLoaded = false;
    bool m_bAlive = true;
    Core::CCharString m_BaseFolder;
    std::list<ReloadRequest*> m_Queued;
    ReloadRequest* m_pParked = nullptr;
    bool m_bInlineStringSource = false;
    NestedSkinSources m_AncestorSources;
};

} // namespace Vantry::AppEngine

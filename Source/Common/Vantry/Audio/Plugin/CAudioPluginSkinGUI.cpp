#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginCustomPropertyInit.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/EditorModelProxies.h"
#include "Vantry/Audio/Plugin/IAudioPluginModel.h"
#include "Vantry/Audio/Plugin/PluginModelLoading.h"
#include "Vantry/Audio/Plugin/PluginObjectsExport.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/System/ITimerProvider.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace Vantry::Audio::Plugin {

namespace {

constexpr const char* kSkinLoadError = "Could not load skin. Please choose a valid skin file or cancel to load default.";
constexpr const char* kChosenSkinError = "Could not load skin. Please choose a valid skin file or cancel.";
constexpr const char* kFactorySkinError = "Could not load factory default skin. Please reinstall the software.";
constexpr int kPeriodicCommandMs = 100;

bool SkinFileExists(const char* pPath)
{
    if (pPath == nullptr || *pPath == '\0')
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(pPath, error);
}

// Takes a new[] text.
std::string TakeText(char* pText)
{
    std::unique_ptr<char[]> pOwned(pText);
    return pOwned ? std::string(pOwned.get()) : std::string();
}

// Runs a member function of the editor; posted through a liveness guard.
class CReloadCommand : public Core::ICommand
{
public:
    explicit CReloadCommand(std::function<void()> function) : m_Function(std::move(function)) {}
    void Execute() override { m_Function(); }

private:
    std::function<void()> m_Function;
};

// Owns the inner command and runs it while the token lives.
class CGuardedOwnedCommand : public Core::ICommand
{
public:
    CGuardedOwnedCommand(System::CLivenessToken::CShare share, Core::ICommand* pCommand)
        : m_Share(std::move(share)), m_pCommand(pCommand)
    {
    }
    void Execute() override
    {
        m_Share.RunIfAlive([this] { m_pCommand->Execute(); });
    }

private:
    System::CLivenessToken::CShare m_Share;
    std::unique_ptr<Core::ICommand> m_pCommand;
};

} // namespace

CAudioPluginSkinGUI::CAudioPluginSkinGUI()
    : m_MarkChanged(this, &CAudioPluginSkinGUI::OnMarkChanged)
    , m_SizeChangedListener(this, &CAudioPluginSkinGUI::OnSizeChanged)
    , m_FirePendingSize(this, &CAudioPluginSkinGUI::FirePendingSize)
    , m_OnSkinChanged(this, &CAudioPluginSkinGUI::OnSkinChanged)
    , m_OnUndoPoint(this, &CAudioPluginSkinGUI::OnUndoPoint)
    , m_TimerNoop(this, &CAudioPluginSkinGUI::OnTimerNoop)
    , m_SkinWidget(nullptr)
{
    m_SkinWidget.GetChangedEvent().AddListener(&m_OnSkinChanged);
    m_SkinWidget.GetUndoPointEvent().AddListener(&m_OnUndoPoint);
    m_DataFolder = TakeText(GetPluginDataPath()).c_str();
}

CAudioPluginSkinGUI::~CAudioPluginSkinGUI()
{
    // Posts still queued run nothing from here on.
    m_Liveness.Kill();
    m_SkinWidget.GetChangedEvent().RemoveAllListeners(&m_OnSkinChanged);
    m_SkinWidget.GetUndoPointEvent().RemoveAllListeners(&m_OnUndoPoint);
    m_SkinWidget.GetSizeEvent().RemoveAllListeners(&m_SizeChangedListener);
    Connect(nullptr);
}

IPluginGUI* CreateAudioPluginSkinGUI()
{
    return new CAudioPluginSkinGUI();
}

// State

bool CAudioPluginSkinGUI::Serialize(Serialization::IWriteDataStream&) const
{
    Core::CAutoLock lock(m_Lock);
    return true;
}

bool CAudioPluginSkinGUI::DeSerialize(Serialization::IReadDataStream&)
{
    Core::CAutoLock lock(m_Lock);
    return true;
}

// Connections

void CAudioPluginSkinGUI::Detach()
{
    m_SkinWidget.GetSizeEvent().RemoveAllListeners(&m_SizeChangedListener);
    if (HasView())
        m_SkinWidget.Close();
    m_SkinWidget.UnloadSkin();
    if (m_pPeriodicCommand != nullptr)
    {
        m_SkinWidget.GetTimerProvider().RemoveTimer(m_pPeriodicCommand, false);
        m_pPeriodicCommand = nullptr;
    }
}

void CAudioPluginSkinGUI::Connect(const IPluginGUIConnections* pConnections)
{
    Core::CAutoLock lock(m_Lock);
    Detach();
    m_Connections.CopyFrom(pConnections);
    m_SkinWidget.SetHistoryManager(m_Connections.GetHistoryManager());
    m_SkinWidget.SetModelStateSource(m_Connections.GetCustomPropInitFactory());
    // Skins of the factory data and the user's installed skins run full scripts.
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
    {
        m_SkinWidget.GetSkinData().AddTrustedRoot(pPaths->GetFactoryDataPath());
        m_SkinWidget.GetSkinData().AddTrustedRoot(pPaths->GetUserSkinsPath());
    }
    if (pConnections != nullptr)
    {
        if (Core::ICommand* pPeriodic = m_Connections.GetGUIIdleCommand())
        {
            m_pPeriodicCommand = pPeriodic;
            m_SkinWidget.GetTimerProvider().AddTimer(kPeriodicCommandMs, pPeriodic);
        }
    }
    if (m_Connections.GetDefaultSettings() != nullptr)
        m_SkinFile = GlobalOrFactorySkin().c_str();
}

void CAudioPluginSkinGUI::BeginStateLoad()
{
    if (!HasView() || m_SkinWidget.GetThreadInvoker().IsInvokerThread())
        SuspendModel();
    else
        PostLocked([this] { SuspendModel(); });
}

void CAudioPluginSkinGUI::EndStateLoad()
{
    if (!HasView() || m_SkinWidget.GetThreadInvoker().IsInvokerThread())
        ResumeModel();
    else
        PostLocked([this] { ResumeModel(); });
}

void CAudioPluginSkinGUI::SuspendModel()
{
    Core::CAutoLock lock(m_Lock);
    AppEngine::CSkinModel& model = m_SkinWidget.GetSkinData().GetSkinModel();
    model.Enable(false);
    model.SetRefreshActive(true);
}

void CAudioPluginSkinGUI::ResumeModel()
{
    Core::CAutoLock lock(m_Lock);
    m_SkinWidget.GetSkinData().GetSkinModel().Enable(HasView());
}

bool CAudioPluginSkinGUI::PostGuarded(Core::ICommand* pCommand)
{
    return m_SkinWidget.GetThreadInvoker().InvokeAsync(new CGuardedOwnedCommand(m_Liveness.GetShare(), pCommand),
                                                       true);
}

// Posted work runs inside the view's invoker, and closing the view (under the GUI lock) waits for the
// invoker's running work: work that needs the GUI lock never waits for it, it goes back to the queue.
bool CAudioPluginSkinGUI::PostLocked(std::function<void()> work)
{
    return PostGuarded(new CReloadCommand([this, work = std::move(work)] { RunLockedOrRepost(work); }));
}

void CAudioPluginSkinGUI::RunLockedOrRepost(std::function<void()> work)
{
    if (!m_Lock.TryLock())
    {
        PostLocked(std::move(work));
        return;
    }
    work();
    m_Lock.Unlock();
}

// The view

bool CAudioPluginSkinGUI::Open(NSView* pParentView)
{
    Core::CAutoLock lock(m_Lock);
    m_pParentView = pParentView;
    if (pParentView == nullptr)
        return false;
    if (HasView())
    {
        GUI::SetNativeViewParent(m_SkinWidget.GetNativeHandle(), pParentView);
        return true;
    }
    m_SkinWidget.SetPosition(Core::C2DPoint(0, 0));
    m_SkinWidget.GetSizeEvent().AddListener(&m_SizeChangedListener);
    m_SkinWidget.SetVisible(true);
    LoadChosenSkin();
    if (!HasView())
        return false;
    m_SkinWidget.BringToFront();
    if (Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager())
        pHistory->UpdateState();
    return true;
}

void CAudioPluginSkinGUI::Close()
{
    Core::CAutoLock lock(m_Lock);
    m_SkinWidget.GetSizeEvent().RemoveAllListeners(&m_SizeChangedListener);
    if (HasView())
        m_SkinWidget.Close();
    m_pParentView = nullptr;
    m_bSizeEventPending = false;
    m_bSizeEventSuppressed = false;
    m_bReloadPosted = false;
}

void CAudioPluginSkinGUI::SetVisible(bool visible)
{
    if (HasView() && m_SkinWidget.IsVisible() != visible)
        m_SkinWidget.SetVisible(visible);
}

NSView* CAudioPluginSkinGUI::GetNativeView() const
{
    return m_SkinWidget.GetNativeHandle();
}

void CAudioPluginSkinGUI::SetRect(const Core::C2DRectangle& rectangle)
{
    m_SkinWidget.SetPosition(rectangle.GetTopLeft());
    m_SkinWidget.SetSize(rectangle.GetSize());
}

void CAudioPluginSkinGUI::GetSize(int& width, int& height) const
{
    const Core::C2DSize size = m_SkinWidget.GetSize();
    width = size.GetWidth();
    height = size.GetHeight();
}

void CAudioPluginSkinGUI::SetScaleFactor(double scale)
{
    if (scale == m_HostScale)
        return;
    m_HostScale = scale;
    ScheduleReload();
}

void CAudioPluginSkinGUI::ScheduleReload()
{
    if (m_bReloadPosted)
        return;
    m_bReloadPosted = PostLocked([this] { Reload(); });
}

void CAudioPluginSkinGUI::Reload()
{
    Core::CAutoLock lock(m_Lock);
    m_bReloadPosted = false;
    LoadChosenSkin();
}

void CAudioPluginSkinGUI::OnSizeChanged()
{
    m_bSizeEventPending = true;
    FirePendingSize();
}

void CAudioPluginSkinGUI::FirePendingSize()
{
    if (!m_bSizeEventPending || !HasView() || !m_bSkinAttached || m_bSizeEventSuppressed)
        return;
    m_bSizeEventSuppressed = false;
    m_SizeChanged.Notify();
    m_bSizeEventPending = false;
}

// Skin choice

std::string CAudioPluginSkinGUI::FactoryDefaultSkin() const
{
    if (const IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings())
        return TakeText(pSettings->GetDefaultSkinFile());
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
        return pPaths->GetDefaultSkinFilePath() ? pPaths->GetDefaultSkinFilePath() : "";
    std::string folder = m_DataFolder.GetString();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Skins/default.xml";
}

std::string CAudioPluginSkinGUI::GlobalOrFactorySkin() const
{
    std::string global;
    if (const IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings())
        global = TakeText(pSettings->GetSkinFile());
    return SkinFileExists(global.c_str()) ? global : FactoryDefaultSkin();
}

void CAudioPluginSkinGUI::SetPresetSkinFile(const char* pPath)
{
    Core::CAutoLock lock(m_Lock);
    if (pPath == nullptr || *pPath == '\0')
    {
        m_bUseDefault = true;
        m_SkinFile = GlobalOrFactorySkin().c_str();
        return;
    }
    m_bUseDefault = false;
    m_SkinFile = pPath;
}

void CAudioPluginSkinGUI::ShowError(const char* pText)
{
    GUI::ShowErrorMessageBox(m_SkinWidget.GetNativeHandle(), pText, "Error");
}

bool CAudioPluginSkinGUI::LoadChosenSkin()
{
    if (m_SkinFile.IsEmpty() || m_bUseDefault || !SkinFileExists(m_SkinFile.GetString()))
    {
        m_SkinFile = GlobalOrFactorySkin().c_str();
        m_bUseDefault = true;
    }
    bool loaded = LoadEditorSkin(m_pParentView);
    if (!loaded)
    {
        ShowError(kSkinLoadError);
        loaded = ChooseSkinFile();
        if (!loaded && !m_bUseDefault)
        {
            m_bUseDefault = true;
            m_SkinFile = GlobalOrFactorySkin().c_str();
            loaded = LoadEditorSkin(m_pParentView);
        }
        if (!loaded)
        {
            m_SkinFile = FactoryDefaultSkin().c_str();
            if (!LoadEditorSkin(m_pParentView))
            {
                ShowError(kFactorySkinError);
                return false;
            }
        }
    }
    if (m_bUseDefault && GlobalOrFactorySkin() != m_SkinFile.GetString())
    {
        if (IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings())
        {
            pSettings->SetSkinFile(m_SkinFile.GetString());
            pSettings->Save();
        }
    }
    return true;
}

bool CAudioPluginSkinGUI::ChooseSkinFile()
{
    for (;;)
    {
        GUI::Dialogs::CFileOpenDialog dialog;
        dialog.SetTitle(m_bUseDefault ? "Choose global skin" : "Choose skin for current preset");
        dialog.SetFileTypes("Skin Files (*.xml)", "*.xml");
        if (SkinFileExists(m_SkinFile.GetString()))
            dialog.SetInitialFileName(m_SkinFile.GetString());
        char* pChosen = nullptr;
        if (!dialog.Run(&m_SkinWidget, &pChosen) || pChosen == nullptr)
        {
            delete[] pChosen;
            return false;
        }
        m_SkinFile = TakeText(pChosen).c_str();
        if (LoadEditorSkin(m_pParentView))
            return true;
        ShowError(kChosenSkinError);
    }
}

void CAudioPluginSkinGUI::ApplySkinDefines()
{
    AppEngine::CSkinModelFactory& factory = m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory();
    Containers::CNamedAttributes constants;
    DefinePluginSkinConstants(m_Connections, constants);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> pNames(constants.CreateNamesIterator());
    std::vector<std::string> names;
    for (pNames->Begin(); !pNames->IsEnd(); pNames->Next())
        names.emplace_back(pNames->GetValue());
    for (const std::string& name : names)
        factory.SetDefine(name.c_str(), constants.GetValue(name.c_str()));
    for (const auto& [name, value] : m_Defines)
        factory.SetDefine(name.c_str(), value.c_str());
}

bool CAudioPluginSkinGUI::LoadEditorSkin(NSView* pParent)
{
    m_bSkinAttached = false;
    const double scale = m_HostScale * m_SkinZoom;
    bool loaded = true;
    if (!m_SkinWidget.IsSkinLoaded(m_SkinFile.GetString(), scale))
    {
        m_SkinWidget.UnloadSkin();
        ApplySkinDefines();
        AppEngine::ISkinModelExposure* pReferenced = m_SkinWidget.PreParseSkin(m_SkinFile.GetString());
        if (pReferenced == nullptr)
        {
            m_bSkinAttached = true;
            return false;
        }
        std::vector<AppEngine::ISkinModel*> pluginModels;
        if (IAudioPluginModel* pPluginModel = m_Connections.GetPluginModel())
        {
            for (AppEngine::ISkinModel* pModel :
                 {pPluginModel->GetInstanceModel(), pPluginModel->GetSharedModel(), pPluginModel->GetGlobalModel()})
                if (pModel != nullptr)
                    pluginModels.push_back(pModel);
        }
        AppEngine::CSkinModel& model = m_SkinWidget.GetSkinData().GetSkinModel();
        ExportPluginObjectsToModel(m_Connections, model, pReferenced, &m_SkinWidget.GetPersistentChangeCommand(),
                                   &m_SkinWidget.GetChangeCountCommand(), nullptr, nullptr, m_bProxiesActive);
        RegisterSkinValues(model, pReferenced);
        for (AppEngine::ISkinModel* pSource : pluginModels)
            CreateEditorModelProxies(model, *pSource, pReferenced);
        loaded = m_SkinWidget.LoadSkin(m_SkinFile.GetString(), scale);
    }
    if (loaded && !HasView() && pParent != nullptr)
        loaded = m_SkinWidget.CreateInView(pParent);
    m_bSkinAttached = true;
    FirePendingSize();
    return loaded;
}

void CAudioPluginSkinGUI::RegisterSkinValues(AppEngine::ISkinModel& model, AppEngine::ISkinModelExposure* pReferenced)
{
    if (m_Connections.GetMIDIController() == nullptr || pReferenced == nullptr)
        return;
    if (pReferenced->Contains("gui.zoom"))
    {
        using CZoom = DataModel::TCaptureValueWrapper<CAudioPluginSkinGUI, DataModel::Objects::IConstParamInfo,
                                                      DataModel::Objects::CParamInfo, double, double>;
        auto* pZoom = new CZoom(this, &CAudioPluginSkinGUI::GetZoomPercent, &CAudioPluginSkinGUI::SetZoomPercent);
        DataModel::Objects::CParamInfo& info = pZoom->GetDescription();
        info = DataModel::Objects::CParamInfo(DataModel::Objects::eParamTypeReal, "Zoom", "%", "", nullptr, 70.0, 200.0,
                                              100.0);
        model.AddParam("gui.zoom", pZoom, pReferenced, 1);
    }
}

void CAudioPluginSkinGUI::SetZoomPercent(double percent)
{
    if (!std::isfinite(percent))
        return;
    const double zoom = std::clamp(percent, 70.0, 200.0) * 0.01;
    if (zoom == m_SkinZoom)
        return;
    m_SkinZoom = zoom;
    ScheduleReload();
    RequestUndoPoint();
}

// Custom factories and defines

bool CAudioPluginSkinGUI::RegisterCustomActionFactory(const char* pName, AppEngine::ICustomActionFactory* pFactory,
                                                      bool owned)
{
    return m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory().RegisterCustomActionFactory(pName, pFactory,
                                                                                                        owned);
}

void CAudioPluginSkinGUI::SetDefine(const char* pName, const char* pValue)
{
    if (pName == nullptr || *pName == '\0')
        return;
    const std::string value = pValue != nullptr ? pValue : "";
    for (auto& define : m_Defines)
        if (define.first == pName)
        {
            define.second = value;
            return;
        }
    m_Defines.emplace_back(pName, value);
}

AppEngine::IAppScriptEngineFactory* CAudioPluginSkinGUI::SetScriptEngineFactory(
    AppEngine::IAppScriptEngineFactory* pFactory)
{
    return m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory().SetScriptEngineFactory(pFactory);
}

bool CAudioPluginSkinGUI::RegisterCustomWidgetFactory(const char* pTag, const AppEngine::ICustomWidgetFactory* pFactory,
                                                      bool owned)
{
    return m_SkinWidget.GetFactory().RegisterCustomWidgetFactory(pTag, pFactory, owned);
}

// Change tracking

void CAudioPluginSkinGUI::OnMarkChanged()
{
    m_SkinWidget.GetPersistentChangeCommand().Execute();
    m_SkinWidget.GetChangeCountCommand().Execute();
}

void CAudioPluginSkinGUI::OnSkinChanged()
{
    const Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager();
    if (m_SkinWidget.GetSkinData().IsCapturing() && (pHistory == nullptr || !pHistory->IsRestoring()) &&
        !m_bLoadingPreset && !m_bChangedSincePresetLoaded)
    {
        m_bChangedSincePresetLoaded = true;
        m_ModifiedChanged.Notify();
    }
    m_ModelChanged.Notify();
}

void CAudioPluginSkinGUI::OnUndoPoint()
{
    if (!m_bLoadingPreset && m_ChangeCountAtPresetLoad < m_SkinWidget.GetChangeCount() && !m_bChangedSincePresetLoaded)
    {
        m_bChangedSincePresetLoaded = true;
        m_ModifiedChanged.Notify();
    }
    m_ChangeCountAtPresetLoad = 0;
}

void CAudioPluginSkinGUI::MarkPresetModified()
{
    if (m_bChangedSincePresetLoaded)
        return;
    m_bChangedSincePresetLoaded = true;
    m_ModifiedChanged.Notify();
}

void CAudioPluginSkinGUI::ClearPresetModified()
{
    if (!m_bChangedSincePresetLoaded)
        return;
    m_bChangedSincePresetLoaded = false;
    m_ModifiedChanged.Notify();
}

void CAudioPluginSkinGUI::RequestUndoPoint()
{
    Core::CAutoLock lock(m_Lock);
    Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager();
    if (!HasView() || pHistory == nullptr || pHistory->IsRestoring())
        return;
    PostGuarded(new CReloadCommand(
        [this]
        {
            Serialization::IHistoryManager* pCurrent = m_Connections.GetHistoryManager();
            if (pCurrent != nullptr && !pCurrent->IsRestoring())
                pCurrent->PushState();
        }));
}

} // namespace Vantry::Audio::Plugin

/*
 * Runs the user's side of one plug-in slot: it follows the model property that holds the plug-in,
 * keeps an editor window in step with the slot's parameters and tells the host about changes to
 * the hosted parameters. Link finds the model's objects, attaches listeners and takes hold of the
 * plug-in; the listener commands then drive the rest until Unlink takes it down. Events that may
 * arrive on other threads go through RunOnModelThread, whose queued work does nothing once Unlink
 * has disarmed the forwarder. The factory at the end fills the attributes and makes the optional
 * load and save sub-actions.
 */
#include "Vantry/Audio/PluginHost/CLoadAudioPluginAction.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/AppEngine/GUIActions/CSaveObjectAction.h"
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"
#include "Vantry/AppEngine/ICustomAppModel.h"
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CLoadPluginPresetAction.h"
#include "Vantry/Audio/PluginHost/CPluginEditorWindow.h"
#include "Vantry/Audio/PluginHost/ModelLookups.h"
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Containers/CopyNamedAttributesWithPrefix.h"
#include "Vantry/DataModel/IDeferredChangeNotifier.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>

namespace Vantry::Audio::PluginHost {

namespace Objects = DataModel::Objects;

// A "Select" menu shared by the slots whose object files come from the same folders.
struct CLoadAudioPluginAction::SSharedMenu
{
    GUI::CMenu* pMenu = nullptr;
    AppEngine::CDirectoryMenuBuilder* pBuilder = nullptr;
    // One for the map's entry and one for each action that uses the menu, so a menu with a single
    // user counts 2.
    int references = 0;
};

namespace {

// While this is null, GetGenericEditor makes no editor.
HostedGenericEditorMaker g_GenericEditorMaker = nullptr;
// The action factory's Create uses the two factories and OnObjectFileChosen uses the path setter;
// each is tested for null first.
SObjectFileActions g_ObjectFileActions;

// The shared "Select" menus by key; used on the GUI thread only. Each entry holds one
// reference of its own.
std::map<std::string, CLoadAudioPluginAction::SSharedMenu*>& SharedMenus()
{
    // Made at the first call, so it does not depend on the order in which static objects of
    // different files are set up.
    static std::map<std::string, CLoadAudioPluginAction::SSharedMenu*> menus;
    return menus;
}

// One piece of work queued on the model's thread; runs only while the forwarder is armed.
class CForwardedWork : public virtual Core::ICommand
{
public:
    CForwardedWork(std::shared_ptr<CLoadAudioPluginAction::SForwarder> pForwarder,
                   void (CLoadAudioPluginAction::*pMember)())
        : m_pForwarder(std::move(pForwarder)), m_pMember(pMember)
    {
    }
    void Execute() override
    {
        // Held for the whole run, so that DisarmForwarder on another thread waits until the member
        // has returned. The mutex is recursive because the work itself may lead to Unlink on this
        // same thread.
        std::lock_guard<std::recursive_mutex> lock(m_pForwarder->mutex);
        if (CLoadAudioPluginAction* pAction = m_pForwarder->pAction)
            (pAction->*m_pMember)();
    }

private:
    // Shared, because queued work can outlive the action; it then still has a mutex to lock and a
    // null action to find.
    std::shared_ptr<CLoadAudioPluginAction::SForwarder> m_pForwarder;
    void (CLoadAudioPluginAction::*m_pMember)();
};

std::vector<Core::CCharString> SplitList(const char* pText)
{
    std::vector<Core::CCharString> pieces;
    if (!pText || !*pText)
        return pieces;
    const std::string text(pText);
    size_t start = 0;
    for (;;)
    {
        // Empty pieces are kept, so that each piece stays at its position in the list: "a;;b"
        // gives "a", "" and "b", and "a;" gives "a" and "".
        const size_t end = text.find(';', start);
        pieces.emplace_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

// The number left in the id once every "dsp.input_property" is taken out; -1 without digits.
int ReadSlotIndex(const char* pId)
{
    std::string rest(pId ? pId : "");
    static const std::string kInputProperty = "dsp.input_property";
    // "dsp.input_property3" leaves "3" and gives 3. The search goes on from the place of the cut,
    // so repeated occurrences are taken out as well.
    for (size_t at = rest.find(kInputProperty); at != std::string::npos; at = rest.find(kInputProperty, at))
        rest.erase(at, kInputProperty.size());
    const char* pStart = rest.c_str();
    char* pEnd = nullptr;
    errno = 0;
    const long value = std::strtol(pStart, &pEnd, 10);
    // A long can be wider than an int, so a number that strtol accepts may still not fit; it then
    // counts as no index.
    if (pEnd == pStart || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return -1;
    return static_cast<int>(value);
}

void TextAttribute(const Containers::IConstNamedAttributes& attributes, const char* pName, Core::CCharString& target)
{
    // An attribute that is present but empty replaces the default too. For an optional object this
    // means an empty id, and FindIfNamed then looks nothing up.
    if (const char* pValue = attributes.GetValue(pName))
        target = pValue;
}

// Missing or empty keeps the default.
void IdAttribute(const Containers::IConstNamedAttributes& attributes, const char* pName, Core::CCharString& target)
{
    const char* pValue = attributes.GetValue(pName);
    if (pValue && *pValue)
        target = pValue;
}

GUI::IWidget* FindGUIWidget(AppEngine::IAppModelConnect& model, Core::IMessageLog* pLog)
{
    static constexpr const char* kWidgetId = "vantryUI.widget";
    Runtime::IDynamicObject* pObject = model.FindObject(kWidgetId);
    if (!pObject)
    {
        // The last argument tells the two failures apart: false when the object is missing, true
        // when it is there but has no widget interface.
        LogModelLookupError(pLog, kWidgetId, false);
        return nullptr;
    }
    auto* pWidget = static_cast<GUI::IWidget*>(pObject->QueryInterface(AppEngine::kSkinWidgetInterfaceId));
    if (!pWidget)
        LogModelLookupError(pLog, kWidgetId, true);
    return pWidget;
}

template <class I>
I* FindIfNamed(AppEngine::IAppModelConnect& model, const Core::CCharString& id, Core::IMessageLog* pLog)
{
    // An empty id means the optional object was not asked for, so there is no lookup and no error
    // in the log.
    return id.IsEmpty() ? nullptr : FindModelObject<I>(model, id.GetString(), pLog);
}

template <class I>
void FindList(AppEngine::IAppModelConnect& model, const std::vector<Core::CCharString>& ids, std::vector<I*>& links,
              Core::IMessageLog* pLog)
{
    // There is one link for each id, null where the object was not found, so an index means the
    // same in both lists.
    links.assign(ids.size(), nullptr);
    for (size_t i = 0; i < ids.size(); ++i)
        links[i] = FindModelObject<I>(model, ids[i].GetString(), pLog);
}

template <class O>
void Listen(O* pObject, Core::ICommand& command)
{
    if (pObject)
        pObject->GetValueChangedEvent().AddListener(&command);
}

template <class O>
void StopListening(O* pObject, Core::ICommand& command)
{
    if (pObject)
        pObject->GetValueChangedEvent().RemoveAllListeners(&command);
}

// Marks the editor window's closes the action makes itself.
struct SOwnClose
{
    // A depth and not a flag, because these scopes can nest: DeleteGenericEditor opens its own and
    // can be called while another is active. OnEditorWindowClosing ignores closes while the depth
    // is above 0.
    explicit SOwnClose(int& depth) : m_Depth(depth) { ++m_Depth; }
    ~SOwnClose() { --m_Depth; }
    SOwnClose(const SOwnClose&) = delete;
    SOwnClose& operator=(const SOwnClose&) = delete;

private:
    int& m_Depth;
};

bool IsNonZero(const Objects::IConstCaptureParam* pParam)
{
    return pParam && pParam->GetValue() != 0.0;
}

// Truncated towards zero; values outside the int range are clamped, NaN is 0.
int ToCoordinate(double value)
{
    // NaN is the one value that differs from itself. It is sorted out first because converting it,
    // or a value outside the int range, to int is undefined.
    if (!(value == value))
        return 0;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

} // namespace

void SetHostedGenericEditorMaker(HostedGenericEditorMaker maker)
{
    g_GenericEditorMaker = maker;
}

void SetObjectFileActions(const SObjectFileActions& actions)
{
    g_ObjectFileActions = actions;
}

namespace {

void SetObjectLoadPath(AppEngine::ICustomAction& loadAction, const char* pPath)
{
    // A load action of another class is left without a path.
    if (auto* pLoad = dynamic_cast<AppEngine::GUIActions::CLoadObjectAction*>(&loadAction))
        pLoad->SetFilePath(pPath);
}

} // namespace

SObjectFileActions GetSkinObjectFileActions()
{
    // Static, because the struct returned holds bare pointers that g_ObjectFileActions goes on
    // using.
    static AppEngine::GUIActions::CSaveObjectActionFactory s_SaveFactory;
    static AppEngine::GUIActions::CLoadObjectActionFactory s_LoadFactory;
    return {&s_SaveFactory, &s_LoadFactory, &SetObjectLoadPath};
}

// The listener commands are bound to this object here but attached only in Link. Both pointers may
// be null and are tested before each use; the action does not delete them.
CLoadAudioPluginAction::CLoadAudioPluginAction(Core::ICapture* pHostCapture, Core::ICommand* pEditorChangeCommand)
    : m_pHostCapture(pHostCapture),
      m_pEditorChangeCommand(pEditorChangeCommand),
      m_pForwarder(std::make_shared<SForwarder>()),
      m_PropertyChangedCommand(this, &CLoadAudioPluginAction::OnPluginPropertyChanged),
      m_NameChangedCommand(this, &CLoadAudioPluginAction::UpdatePluginNameStrings),
      m_TrackUndoCommand(this, &CLoadAudioPluginAction::OnTrackUndoParamChanged),
      m_AliveCommand(this, &CLoadAudioPluginAction::OnAliveChanged),
      m_BypassParamCommand(this, &CLoadAudioPluginAction::OnBypassParamChanged),
      m_ShowEditorCommand(this, &CLoadAudioPluginAction::OnShowEditorParamChanged),
      m_PositionParamCommand(this, &CLoadAudioPluginAction::ApplyEditorPosition),
      m_PluginBypassCommand(this, &CLoadAudioPluginAction::OnPluginBypassChanged),
      m_HostedBeginCommand(this, &CLoadAudioPluginAction::OnHostedParamBeginCapture),
      m_HostedValueCommand(this, &CLoadAudioPluginAction::OnHostedParamValueChanged),
      m_HostedEndCommand(this, &CLoadAudioPluginAction::OnHostedParamEndCapture),
      m_WidgetWindowCommand(this, &CLoadAudioPluginAction::OnWidgetWindowChanged),
      m_WidgetOpenCommand(this, &CLoadAudioPluginAction::OnWidgetOpened),
      m_WidgetCloseCommand(this, &CLoadAudioPluginAction::OnWidgetClosed),
      m_EditorClosingCommand(this, &CLoadAudioPluginAction::OnEditorWindowClosing),
      m_EditorMovedCommand(this, &CLoadAudioPluginAction::OnEditorWindowMoved),
      m_FileChosenCommand(this, &CLoadAudioPluginAction::OnObjectFileChosen)
{
}

CLoadAudioPluginAction::~CLoadAudioPluginAction()
{
    // A linked action would leave its handlers on the model's objects and its plug-in held.
    if (m_bLinked)
        Unlink();
    DisarmForwarder();
    // The sub-actions go after Unlink, which still calls both of them.
    delete m_pSaveAction;
    m_pSaveAction = nullptr;
    ReleaseSharedMenu();
    delete m_pLoadAction;
    m_pLoadAction = nullptr;
    m_pRenameWindow.reset();
}

void CLoadAudioPluginAction::ReleaseSharedMenu()
{
    SSharedMenu* pShared = m_pSharedMenu;
    if (!pShared)
        return;
    m_pSharedMenu = nullptr;
    // Two references are the map's and this action's, so no other slot uses the menu. The entry
    // leaves the map and the count goes from 2 to 1 here and to 0 below, where the rest is
    // deleted. With three it just drops to 2.
    if (pShared->references <= 2)
    {
        delete pShared->pMenu;
        // Nulled because the block below deletes pMenu as well when the count reaches 0.
        pShared->pMenu = nullptr;
        auto& menus = SharedMenus();
        auto it = menus.find(m_SharedMenuKey.GetString());
        // The pointer is compared too, so that a different menu stored under the same key is not
        // erased in its place.
        if (it != menus.end() && it->second == pShared)
        {
            menus.erase(it);
            --pShared->references;
        }
    }
    if (--pShared->references <= 0)
    {
        delete pShared->pBuilder;
        delete pShared->pMenu;
        delete pShared;
    }
}

// Takes ownership of both sub-actions, either of which may be null, and deletes those held before.
// A menu is attached in any case, and Link takes that menu as the sign that both sub-actions are
// wanted.
void CLoadAudioPluginAction::SetObjectFileEntries(AppEngine::ICustomAction* pSaveAction,
                                                  AppEngine::ICustomAction* pLoadAction,
                                                  const Containers::IConstNamedAttributes& settings)
{
    delete m_pSaveAction;
    m_pSaveAction = pSaveAction;
    delete m_pLoadAction;
    m_pLoadAction = pLoadAction;
    // Must come before the key is replaced: the release looks up the old menu's entry by the old
    // key.
    ReleaseSharedMenu();
    m_SharedMenuKey = AppEngine::CDirectoryMenuBuilder::GetCacheKey(settings);
    auto& menus = SharedMenus();
    // The lookup adds a null entry for a new key, and the reference lets the new menu be stored
    // straight into it.
    SSharedMenu*& pEntry = menus[m_SharedMenuKey.GetString()];
    if (!pEntry)
    {
        pEntry = new SSharedMenu;
        pEntry->pMenu = new GUI::CMenu("Select");
        pEntry->pBuilder = new AppEngine::CDirectoryMenuBuilder(pEntry->pMenu);
        pEntry->pBuilder->Configure(settings);
        // This is the map's own reference; the increment below adds this action's, so the first
        // user leaves the count at 2.
        pEntry->references = 1;
    }
    ++pEntry->references;
    m_pSharedMenu = pEntry;
}

GUI::CMenu* CLoadAudioPluginAction::GetSharedDirectoryMenu() const
{
    return m_pSharedMenu ? m_pSharedMenu->pMenu : nullptr;
}

AppEngine::CDirectoryMenuBuilder* CLoadAudioPluginAction::GetSharedDirectoryMenuBuilder() const
{
    return m_pSharedMenu ? m_pSharedMenu->pBuilder : nullptr;
}

size_t CLoadAudioPluginAction::GetSharedDirectoryMenuCount()
{
    return SharedMenus().size();
}

Core::IMessageLog* CLoadAudioPluginAction::SetMessageLog(Core::IMessageLog* pLog)
{
    if (m_pSaveAction)
        m_pSaveAction->SetMessageLog(pLog);
    if (m_pLoadAction)
        m_pLoadAction->SetMessageLog(pLog);
    return CBaseCustomAction::SetMessageLog(pLog);
}

bool CLoadAudioPluginAction::Link(AppEngine::IAppModelConnect& model)
{
    // Linking again first takes off what an earlier Link attached, so no listener is added twice.
    Unlink();
    m_bLinked = true;
    m_pInvoker = model.GetThreadInvoker();
    // A new forwarder for each link: work queued under an earlier link holds the old one, whose
    // action pointer is null, and so cannot run against the new objects.
    m_pForwarder = std::make_shared<SForwarder>();
    m_pForwarder->pAction = this;

    Core::IMessageLog* pLog = GetMessageLog();
    const SAttributes& a = m_Attributes;
    const char* pPropertyId = a.pluginPropertyId.GetString();
    // The writable view is optional, so it is looked up without a log. The const lookup that
    // follows is given the log and decides whether the link succeeds.
    m_pWritableProperty = FindModelObject<Objects::ICaptureCustomProperty>(model, pPropertyId, nullptr);
    m_pPluginProperty = FindModelObject<const Objects::IConstCaptureCustomProperty>(model, pPropertyId, pLog);
    m_pSampleRate = FindModelObject<const Objects::IConstCaptureParam>(model, a.sampleRateParamId.GetString(), pLog);
    m_pMaxBlockSize =
        FindModelObject<const Objects::IConstCaptureParam>(model, a.maxBlockSizeParamId.GetString(), pLog);
    m_pConnectedInputs = FindModelObject<const Objects::IConstCaptureParam>(model, "dsp.connected_inputs_count", pLog);
    m_pConnectedOutputs =
        FindModelObject<const Objects::IConstCaptureParam>(model, "dsp.connected_outputs_count", pLog);
    m_pInputBusses = FindModelObject<const Objects::IConstCaptureParam>(model, "dsp.input_busses_count", pLog);
    m_pOutputBusses = FindModelObject<const Objects::IConstCaptureParam>(model, "dsp.output_busses_count", pLog);
    m_pAlive = FindModelObject<const Objects::IConstCaptureParam>(model, "alive", pLog);
    m_pWidget = FindGUIWidget(model, pLog);
    m_pGlobal = FindGlobalObjects(model, pLog);
    m_pNameString = FindIfNamed<Objects::ICaptureString>(model, a.pluginNameStringId, pLog);
    m_pCustomNameString = FindIfNamed<Objects::ICaptureString>(model, a.customNameStringId, pLog);
    m_pErrorParam = FindIfNamed<Objects::ICaptureParam>(model, a.errorParamId, pLog);
    m_pLoadedParam = FindIfNamed<Objects::ICaptureParam>(model, a.loadedParamId, pLog);
    m_pBypassParam = FindIfNamed<Objects::ICaptureParam>(model, a.bypassParamId, pLog);
    m_pShowEditorParam = FindIfNamed<Objects::ICaptureParam>(model, a.showEditorParamId, pLog);
    m_pHPositionParam = FindIfNamed<Objects::ICaptureParam>(model, a.editorHPositionParamId, pLog);
    m_pVPositionParam = FindIfNamed<Objects::ICaptureParam>(model, a.editorVPositionParamId, pLog);
    m_pTrackUndoParam = FindIfNamed<Objects::ICaptureParam>(model, a.trackUndoParamId, pLog);
    m_pAlwaysOnTopParam = FindIfNamed<const Objects::IConstCaptureParam>(model, a.alwaysOnTopParamId, pLog);
    m_pVSTPathString = FindIfNamed<Objects::ICaptureString>(model, a.vstPathStringId, pLog);
    m_pMappingProperty = FindIfNamed<Objects::ICaptureCustomProperty>(model, a.mappingPropertyId, pLog);
    m_pMIDIRoutingProperty = FindIfNamed<Objects::ICaptureCustomProperty>(model, a.midiRoutingPropertyId, pLog);
    m_pMessageString = FindIfNamed<Objects::ICaptureString>(model, a.messageStringId, pLog);

    m_SlotIndex = ReadSlotIndex(pPropertyId);

    FindList(model, a.mappingParamIds, m_MappingControls, pLog);
    FindList(model, a.mappingNameStringIds, m_MappingNames, pLog);
    FindList(model, a.mappingEnabledParamIds, m_MappingEnabled, pLog);

    Listen(m_pPluginProperty, m_PropertyChangedCommand);
    // The property may already hold a plug-in, so the handler is run once by hand. It uses the
    // invoker, the widget and the parameter links, which must all be set by now.
    OnPluginPropertyChanged();

    // The mapping follows its property itself and rebuilds at once.
    CPluginParamsMapping::SLinks mappingLinks;
    mappingLinks.slotNumber = m_SlotIndex;
    mappingLinks.pPluginProperty = m_pPluginProperty;
    mappingLinks.pMappingProperty = m_pMappingProperty;
    mappingLinks.controls = m_MappingControls;
    mappingLinks.controlNames = m_MappingNames;
    mappingLinks.controlFlags = m_MappingEnabled;
    mappingLinks.pMessageString = m_pMessageString;
    mappingLinks.pInvoker = m_pInvoker;
    mappingLinks.pHostCapture = m_pHostCapture;
    m_Mapping.Link(mappingLinks);

    Listen(m_pCustomNameString, m_NameChangedCommand);
    UpdatePluginNameStrings();
    Listen(m_pAlive, m_AliveCommand);
    Listen(m_pTrackUndoParam, m_TrackUndoCommand);
    OnTrackUndoParamChanged();
    Listen(m_pBypassParam, m_BypassParamCommand);
    Listen(m_pShowEditorParam, m_ShowEditorCommand);
    Listen(m_pHPositionParam, m_PositionParamCommand);
    Listen(m_pVPositionParam, m_PositionParamCommand);
    if (m_pWidget)
    {
        m_pWidget->GetWindowChangedEvent().AddListener(&m_WidgetWindowCommand);
        m_pWidget->GetOpenEvent().AddListener(&m_WidgetOpenCommand);
        m_pWidget->GetCloseEvent().AddListener(&m_WidgetCloseCommand);
    }

    // A sub-action the attributes ask for but that could not be made does not link.
    const bool wantsObjectFiles = m_pSharedMenu != nullptr;
    bool subActionsLinked = true;
    if (wantsObjectFiles)
    {
        subActionsLinked = m_pSaveAction != nullptr && m_pSaveAction->Link(model);
        // The load action's Link stands to the left of the &&, so it runs even when the save
        // action did not link.
        subActionsLinked = (m_pLoadAction != nullptr && m_pLoadAction->Link(model)) && subActionsLinked;
    }
    m_CaptureAction.SetPluginPropertyId(a.pluginPropertyId.GetString());
    m_CaptureAction.SetSampleRateParamId(a.sampleRateParamId.GetString());
    m_CaptureAction.SetMaxBlockSizeParamId(a.maxBlockSizeParamId.GetString());
    const bool captureLinked = m_CaptureAction.Link(model);

    // Optional objects that were not found do not make the link fail. A false result still leaves
    // the listeners attached and m_bLinked set, so Unlink is needed after a failed Link as well.
    return m_pPluginProperty != nullptr && m_pSampleRate != nullptr && m_pAlive != nullptr && subActionsLinked
           && captureLinked;
}

void CLoadAudioPluginAction::DisarmForwarder()
{
    // The copy keeps the forwarder, and with it the locked mutex, alive until the lock has been
    // released.
    std::shared_ptr<SForwarder> pForwarder = m_pForwarder;
    if (!pForwarder)
        return;
    // Waits for a forwarded piece of work that runs now on the model's thread.
    std::lock_guard<std::recursive_mutex> lock(pForwarder->mutex);
    // Work still in the invoker's queue finds null here and does nothing.
    pForwarder->pAction = nullptr;
}

void CLoadAudioPluginAction::Unlink()
{
    // Comes first, so that no forwarded work runs while the links below are half taken down.
    DisarmForwarder();
    if (m_pWidget)
    {
        m_pWidget->GetWindowChangedEvent().RemoveAllListeners(&m_WidgetWindowCommand);
        m_pWidget->GetOpenEvent().RemoveAllListeners(&m_WidgetOpenCommand);
        m_pWidget->GetCloseEvent().RemoveAllListeners(&m_WidgetCloseCommand);
    }
    if (m_pSaveAction)
        m_pSaveAction->Unlink();
    if (m_pLoadAction)
        m_pLoadAction->Unlink();
    m_CaptureAction.Unlink();
    m_Mapping.Unlink();

    StopListening(m_pPluginProperty, m_PropertyChangedCommand);
    StopListening(m_pCustomNameString, m_NameChangedCommand);
    StopListening(m_pTrackUndoParam, m_TrackUndoCommand);
    StopListening(m_pBypassParam, m_BypassParamCommand);
    StopListening(m_pShowEditorParam, m_ShowEditorCommand);
    StopListening(m_pHPositionParam, m_PositionParamCommand);
    StopListening(m_pVPositionParam, m_PositionParamCommand);
    StopListening(m_pAlive, m_AliveCommand);

    if (m_pRenameWindow)
        m_pRenameWindow->Close();

    // With the parameter links null, closing the window and releasing the plug-in below leave the
    // show-editor and position parameters as they are, so the model keeps what the user had set.
    m_pWritableProperty = nullptr;
    m_pPluginProperty = nullptr;
    m_pSampleRate = nullptr;
    m_pMaxBlockSize = nullptr;
    m_pConnectedInputs = nullptr;
    m_pConnectedOutputs = nullptr;
    m_pInputBusses = nullptr;
    m_pOutputBusses = nullptr;
    m_pAlive = nullptr;
    m_pGlobal = nullptr;
    m_pErrorParam = nullptr;
    m_pLoadedParam = nullptr;
    m_pBypassParam = nullptr;
    m_pShowEditorParam = nullptr;
    m_pHPositionParam = nullptr;
    m_pVPositionParam = nullptr;
    m_pTrackUndoParam = nullptr;
    m_pAlwaysOnTopParam = nullptr;
    m_pMappingProperty = nullptr;
    m_pMIDIRoutingProperty = nullptr;

    // The window shows an editor that belongs to the plug-in, so it goes before the plug-in's
    // reference is given up.
    DestroyEditorWindow();

    m_pInvoker = nullptr;
    ReleaseHostedInstance();
    m_pVSTPathString = nullptr;
    m_pMessageString = nullptr;
    // Cleared only after ReleaseHostedInstance, which needs the widget's timer provider to remove
    // the bypass poll.
    m_pWidget = nullptr;
    m_pCustomNameString = nullptr;
    m_pNameString = nullptr;
    m_MappingControls.clear();
    m_MappingNames.clear();
    m_MappingEnabled.clear();
    m_bLinked = false;
}

void CLoadAudioPluginAction::DestroyEditorWindow()
{
    if (!m_pEditorWindow)
        return;
    // The listeners come off before Close; otherwise this close would look like the user's and
    // reset the show-editor parameter.
    m_pEditorWindow->GetCloseEvent().RemoveAllListeners(&m_EditorClosingCommand);
    m_pEditorWindow->GetFrameChangedEvent().RemoveAllListeners(&m_EditorMovedCommand);
    m_pEditorWindow->Close();
    delete m_pEditorWindow;
    m_pEditorWindow = nullptr;
}

// Null means the slot holds no plug-in value. A value whose plug-in is null means that a plug-in
// is named but did not load; the error parameter, the name string and ReportLoadError depend on
// that difference.
const IAudioPluginPropertyValue* CLoadAudioPluginAction::GetPluginValue() const
{
    if (!m_pPluginProperty)
        return nullptr;
    return Runtime::QueryConstInterfaceAs<IAudioPluginPropertyValue>(&m_pPluginProperty->GetValue());
}

Containers::IVector<Objects::ICaptureParam>* CLoadAudioPluginAction::GetHostedParams() const
{
    Plugin::IAudioPlugin* pPlugin = GetPlugin();
    return pPlugin ? &pPlugin->GetProcessor().GetParams() : nullptr;
}

bool CLoadAudioPluginAction::IsAlive() const
{
    // A slot without "alive" counts as alive.
    return !m_pAlive || m_pAlive->GetValue() != 0.0;
}

void CLoadAudioPluginAction::SetParamCaptured(Objects::ICaptureParam* pParam, double value)
{
    if (!pParam)
        return;
    // Begin and end make the single write one complete gesture for those who listen to the
    // parameter.
    pParam->BeginCapture();
    pParam->SetValue(value);
    pParam->EndCapture();
}

void CLoadAudioPluginAction::ResetShowEditorParam()
{
    if (!m_pShowEditorParam)
        return;
    // While this is false, OnShowEditorParamChanged ignores the parameter, so the write below does
    // not close or open the window a second time.
    m_bFollowShowParam = false;
    if (m_pHostCapture)
        m_pHostCapture->BeginCapture();
    SetParamCaptured(m_pShowEditorParam, 0.0);
    if (m_pHostCapture)
        m_pHostCapture->EndCapture();
    m_bFollowShowParam = true;
}

void CLoadAudioPluginAction::OnPluginPropertyChanged()
{
    // Read before the steps below can reset the parameter or destroy the window; the last line
    // uses it to bring the editor back for the new plug-in.
    const bool wantsEditor = m_pShowEditorParam ? m_pShowEditorParam->GetValue() != 0.0
                                                : (m_pEditorWindow != nullptr && m_pEditorWindow->IsCreated());
    const IAudioPluginPropertyValue* pValue = GetPluginValue();
    IAudioPluginItem* pNewHolder = pValue ? pValue->GetPlugin() : nullptr;
    // The same holder again changes nothing, so window, listeners and mapping stay. A null holder
    // does not take this way out, as the error, loaded and name values must still be brought up to
    // date.
    if (pValue && pNewHolder != nullptr && pNewHolder == m_pHeld)
        return;
    m_LastPresetPath = "";
    if (m_pHeld)
    {
        if (m_pEditorWindow)
        {
            // When another loaded plug-in takes over, the window is kept and only its editor is
            // detached, so the new editor appears in the same place. When none does, the window
            // goes and its position and show parameters are reset.
            const bool holdsPlugin = pNewHolder != nullptr && pNewHolder->GetValue() != nullptr;
            if (m_pPluginProperty && !holdsPlugin)
            {
                // Destroyed before the position parameters are written: ApplyEditorPosition then
                // finds no window to move and returns at once.
                DestroyEditorWindow();
                SetParamCaptured(m_pHPositionParam, kCenteredPosition);
                SetParamCaptured(m_pVPositionParam, kCenteredPosition);
                ResetShowEditorParam();
            }
            else
            {
                // Opening no editor detaches the old plug-in's editor while the plug-in still
                // exists. Marked as the action's own close, so that a close event raised here does
                // not reset the show-editor parameter.
                SOwnClose own(m_OwnCloses);
                m_pEditorWindow->OpenEditor(nullptr, nullptr, nullptr);
            }
        }
        // Runs after the window has let go of the editor, because it may give up the last
        // reference to the plug-in.
        ReleaseHostedInstance();
    }
    if (pValue)
    {
        // The reference taken here is given back by ReleaseHostedInstance.
        m_pHeld = pNewHolder;
        if (m_pHeld)
            m_pHeld->AddRef();
    }
    if (Plugin::IAudioPlugin* pPlugin = GetPlugin())
    {
        if (auto* pParams = GetHostedParams())
        {
            // The same three commands listen to every parameter, so the handlers do not know which
            // one changed and count gestures across the whole plug-in.
            for (int i = 0; i < pParams->GetCount(); ++i)
            {
                Objects::ICaptureParam& param = pParams->GetAt(i);
                param.GetBeginCaptureEvent().AddListener(&m_HostedBeginCommand);
                param.GetValueChangedEvent().AddListener(&m_HostedValueCommand);
                param.GetEndCaptureEvent().AddListener(&m_HostedEndCommand);
            }
            // The plug-in's own changes (on its audio thread, say) reach the listeners on the
            // model's thread, coalesced per parameter. The plug-in has one invoker: a second
            // slot on it hears them on the plug-in's thread.
            if (auto* pDeferring = dynamic_cast<DataModel::IDeferredChangeNotifier*>(pParams))
                if (!pDeferring->SetChangeInvoker(m_pInvoker, this))
                    if (Core::IMessageLog* pLog = GetMessageLog())
                        pLog->Log(Core::IMessageLog::kWarning,
                            "The hosted plug-in's parameter changes already go to another slot's thread: "
                            "this slot hears them on the thread that makes them.",
                            0);
        }
        Plugin::IAudioProcessor& processor = pPlugin->GetProcessor();
        if (m_pErrorParam)
            m_pErrorParam->SetValue(0.0);
        if (m_pBypassParam)
            m_pBypassParam->SetValue(processor.IsBypassed() ? 1.0 : 0.0);
        // A processor without a bypass event is polled by a timer instead, provided there is a
        // widget to supply the timer and a parameter to write the result to.
        if (Core::IEventProvider* pBypassEvent = processor.GetBypassEvent())
            pBypassEvent->AddListener(&m_PluginBypassCommand);
        else if (m_pWidget && m_pBypassParam && !m_pBypassPoll)
        {
            m_pBypassPoll = new Core::TCommand<CLoadAudioPluginAction>(this, &CLoadAudioPluginAction::PollPluginBypass);
            m_pWidget->GetTimerProvider().AddTimer(kBypassPollMs, m_pBypassPoll);
        }
        // ReleaseHostedInstance clears this flag, so learning resumes here only when no plug-in
        // was held before.
        if (m_bLearn)
            StartLearning();
        RebuildMappedParameters();
    }
    else if (m_pPluginProperty)
    {
        // 1 when the slot names a plug-in that is not there, 0 when the slot is simply empty.
        if (m_pErrorParam)
            m_pErrorParam->SetValue(pValue ? 1.0 : 0.0);
        if (m_pBypassParam)
            m_pBypassParam->SetValue(0.0);
    }
    UpdatePluginNameStrings();
    if (m_pLoadedParam)
        m_pLoadedParam->SetValue(GetPlugin() ? 1.0 : 0.0);
    // The false leaves the show-editor parameter alone, as the wish came from it. Without a
    // plug-in the call has no effect.
    SetEditorVisible(wantsEditor, false);
}

void CLoadAudioPluginAction::ReleaseHostedInstance()
{
    m_bLearn = false;
    StopLearning();
    // The mapping and the generic editor work on the plug-in, so they let go of it before its
    // reference is given back.
    ClearMappedParameters();
    DeleteGenericEditor();
    if (m_pHeld)
    {
        // The holder can be without a plug-in; there are then no listeners to take off, but the
        // holder's reference is still released below.
        if (Plugin::IAudioPlugin* pPlugin = m_pHeld->GetValue())
        {
            auto& params = pPlugin->GetProcessor().GetParams();
            for (int i = 0; i < params.GetCount(); ++i)
            {
                Objects::ICaptureParam& param = params.GetAt(i);
                param.GetBeginCaptureEvent().RemoveAllListeners(&m_HostedBeginCommand);
                param.GetValueChangedEvent().RemoveAllListeners(&m_HostedValueCommand);
                param.GetEndCaptureEvent().RemoveAllListeners(&m_HostedEndCommand);
            }
            // Comes after the listeners are off: clearing the invoker fires what is still recorded
            // on this thread, and this action no longer hears it. An invoker that another slot set
            // stays, since the setter passed is this action.
            if (auto* pDeferring = dynamic_cast<DataModel::IDeferredChangeNotifier*>(&params))
                pDeferring->ClearChangeInvoker(this);
            if (Core::IEventProvider* pBypassEvent = pPlugin->GetProcessor().GetBypassEvent())
                pBypassEvent->RemoveAllListeners(&m_PluginBypassCommand);
        }
        IAudioPluginItem* pHeld = m_pHeld;
        // Nulled before Release, so that whatever the release sets off no longer finds the plug-in
        // here.
        m_pHeld = nullptr;
        pHeld->Release();
    }
    if (m_pBypassPoll)
    {
        // Without a widget there is no timer provider to go through, so the command is deleted
        // directly.
        if (m_pWidget)
            m_pWidget->GetTimerProvider().RemoveTimer(m_pBypassPoll, true);
        else
            delete m_pBypassPoll;
        m_pBypassPoll = nullptr;
    }
    // A gesture left open on the old plug-in would never get its end here, now that the listeners
    // are off. Without this reset the count would stay above 0 and later gestures would never be
    // recorded.
    Core::CAutoLock lock(m_Lock);
    m_GestureCount = 0;
    m_bChangePending = false;
    m_bRecordOwed = false;
}

void CLoadAudioPluginAction::UpdatePluginNameStrings()
{
    // Without a name string the window's title is not updated here either.
    if (!m_pNameString)
        return;
    if (Plugin::IAudioPlugin* pPlugin = GetPlugin())
    {
        Core::CCharString name(pPlugin->GetProductInfo().GetName());
        std::string prefix = m_Attributes.displayPrefix.GetString();
        const char* pCustom = m_pCustomNameString ? m_pCustomNameString->GetValue() : nullptr;
        if (pCustom && *pCustom)
        {
            // With the display prefix "Slot 1: " and the custom name "Lead", the title prefix
            // becomes "Slot 1: Lead / " and the name string becomes just "Lead".
            prefix += pCustom;
            prefix += " / ";
            name = pCustom;
        }
        m_pNameString->SetValue(name.GetString());
        if (m_pEditorWindow)
            m_pEditorWindow->SetTitlePrefix(prefix.c_str());
    }
    else if (m_pPluginProperty)
        m_pNameString->SetValue(GetPluginValue() ? "Plug-In Missing!" : m_Attributes.noPluginString.GetString());
}

void CLoadAudioPluginAction::OnTrackUndoParamChanged()
{
    // Stored in an atomic because the end of a hosted gesture may read it on the plug-in's own
    // thread.
    if (m_pTrackUndoParam)
        m_bTrackUndo.store(m_pTrackUndoParam->GetValue() != 0.0);
}

void CLoadAudioPluginAction::OnBypassParamChanged()
{
    if (Plugin::IAudioPlugin* pPlugin = GetPlugin(); pPlugin && m_pBypassParam)
        pPlugin->GetProcessor().SetBypass(m_pBypassParam->GetValue() != 0.0);
}

void CLoadAudioPluginAction::OnPluginBypassChanged()
{
    // The plug-in may raise its bypass event on any thread, while the parameter belongs to the
    // model's thread.
    RunOnModelThread(&CLoadAudioPluginAction::SyncBypassParam);
}

void CLoadAudioPluginAction::SyncBypassParam()
{
    // This write may come back through OnBypassParamChanged, which then hands the processor the
    // bypass state it already has.
    if (Plugin::IAudioPlugin* pPlugin = GetPlugin(); pPlugin && m_pBypassParam)
        m_pBypassParam->SetValue(pPlugin->GetProcessor().IsBypassed() ? 1.0 : 0.0);
}

void CLoadAudioPluginAction::PollPluginBypass()
{
    SyncBypassParam();
}

void CLoadAudioPluginAction::RunOnModelThread(void (CLoadAudioPluginAction::*pMember)())
{
    // Read once, so that the test and the calls below use the same pointer. Without an invoker the
    // member runs at once on the calling thread.
    System::IThreadInvoker* pInvoker = m_pInvoker;
    if (!pInvoker || pInvoker->IsInvokerThread())
    {
        (this->*pMember)();
        return;
    }
    // The queued work holds the forwarder and not this action, so it does no harm when Unlink or
    // the destructor comes before the invoker gets to it.
    pInvoker->InvokeAsync(new CForwardedWork(m_pForwarder, pMember), true);
}

void CLoadAudioPluginAction::SetEditorVisible(bool show, bool updateParam)
{
    if (GetPlugin())
    {
        // Without a widget there is nothing to attach the window to, so even a request to show
        // ends in closing a window that exists.
        if (show && m_pWidget)
            OpenEditorWindow();
        else if (m_pEditorWindow)
        {
            SOwnClose own(m_OwnCloses);
            m_pEditorWindow->Close();
        }
    }
    if (m_pShowEditorParam && updateParam)
    {
        m_bFollowShowParam = false;
        // An empty slot writes 0 even when asked to show, so the parameter does not claim an
        // editor that cannot be there.
        SetParamCaptured(m_pShowEditorParam, show && GetPlugin() ? 1.0 : 0.0);
        m_bFollowShowParam = true;
    }
}

void CLoadAudioPluginAction::ShowHideEditor(bool show, bool updateParam)
{
    SetEditorVisible(show, updateParam);
    // Speaks up only for a plug-in that is named but not loaded; an empty slot stays silent. The
    // widget is tested here because ReportLoadError uses its handle without a test.
    if (!GetPlugin() && m_pPluginProperty && GetPluginValue() && m_pWidget)
        ReportLoadError();
}

void CLoadAudioPluginAction::ReportLoadError()
{
    const IAudioPluginPropertyValue* pValue = GetPluginValue();
    if (!pValue)
        return;
    const Core::CCharString name = pValue->GetPluginName();
    const std::string title = std::string("Error Loading ") + name.GetString();
    std::string text = "Could not load the following plug-in:\n";
    // A VST value knows its file, so the message shows the path; for other formats the name is all
    // there is to show.
    if (const auto* pVST = Runtime::QueryConstInterfaceAs<VSTHost::CVSTPluginPropertyValue>(pValue))
    {
        text += pVST->GetPath().GetString();
        text += "\n\nPlease check that your VST plug-in is properly installed and 64-bit compatible.\n\n"
                "You may also want to verify your vst plug-ins directory in the preferences.";
    }
    else
    {
        text += name.GetString();
        text += "\n\nPlease check that your plug-in is properly installed and 64-bit compatible.\n";
    }
    GUI::ShowInfoMessageBox(m_pWidget->GetNativeHandle(), text.c_str(), title.c_str());
}

void CLoadAudioPluginAction::OnShowEditorParamChanged()
{
    if (m_pShowEditorParam && m_bFollowShowParam)
        SetEditorVisible(m_pShowEditorParam->GetValue() != 0.0, false);
}

void CLoadAudioPluginAction::OnEditorWindowClosing()
{
    // Only a close the action did not make itself hides the editor for good.
    if (m_OwnCloses > 0)
        return;
    ResetShowEditorParam();
}

// Switched off around moves the action makes itself; otherwise OnEditorWindowMoved would take them
// for the user's and write them into the position parameters.
void CLoadAudioPluginAction::ListenToEditorPosition(bool listen)
{
    if (!m_pEditorWindow)
        return;
    if (listen)
        m_pEditorWindow->GetFrameChangedEvent().AddListener(&m_EditorMovedCommand);
    else
        m_pEditorWindow->GetFrameChangedEvent().RemoveAllListeners(&m_EditorMovedCommand);
}

void CLoadAudioPluginAction::BringEditorToFront()
{
    // The window must exist: it is not tested here, and both callers make sure of it.
    if (IsNonZero(m_pAlwaysOnTopParam))
        m_pEditorWindow->ShowTopMost();
    else
        m_pEditorWindow->BringToFront();
}

void CLoadAudioPluginAction::OpenEditorWindow()
{
    Plugin::IAudioPlugin* pPlugin = GetPlugin();
    if (!pPlugin)
        return;
    // Made at the first need and then reused: a closed window keeps its object and listeners until
    // DestroyEditorWindow.
    if (!m_pEditorWindow)
    {
        m_pEditorWindow = new CPluginEditorWindow(m_pWidget);
        m_pEditorWindow->GetCloseEvent().AddListener(&m_EditorClosingCommand);
        m_pEditorWindow->GetFrameChangedEvent().AddListener(&m_EditorMovedCommand);
        m_pEditorWindow->SetTitlePrefix(m_Attributes.displayPrefix.GetString());
    }
    // Kept hidden while the editor is swapped, to be shown by the last line. Moves made in between
    // are not listened to, so they do not reach the position parameters.
    m_pEditorWindow->SetVisible(false);
    ListenToEditorPosition(false);
    {
        SOwnClose own(m_OwnCloses);
        Plugin::IPluginEditor* pEditor = GetEditorForWindow(*pPlugin);
        const bool shown = m_pEditorWindow->SetEditor(pEditor, &pPlugin->GetProductInfo(), m_pWidget);
        // The plug-in's own editor that did not open (no view, or on Linux no X display to
        // show it on) gives way to the generic editor; the window keeps no editor otherwise.
        if (!shown && pEditor && pEditor == pPlugin->GetEditor() && (!m_pWidget || m_pWidget->GetNativeWindow()))
        {
            // Only the plug-in's own editor falls back like this; a generic editor that fails is
            // not tried again. A widget without a native window does not count as a failure, as
            // OnWidgetWindowChanged can open the editor once there is one.
            Plugin::IPluginEditor* pGeneric = GetGenericEditor(*pPlugin);
            LogEditorNotOpened(*pPlugin, pGeneric != nullptr);
            if (pGeneric)
                m_pEditorWindow->SetEditor(pGeneric, &pPlugin->GetProductInfo(), m_pWidget);
            else
                m_pEditorWindow->OpenEditor(nullptr, nullptr, nullptr);
        }
    }
    BringEditorToFront();
    ListenToEditorPosition(true);
    ApplyEditorPosition();
    // UpdatePluginNameStrings sets this title only on a window that exists, and after a change of
    // plug-in it runs before the window may be made, so the custom name is applied here again.
    const char* pCustom = m_pCustomNameString ? m_pCustomNameString->GetValue() : nullptr;
    if (pCustom && *pCustom)
    {
        const std::string prefix = std::string(m_Attributes.displayPrefix.GetString()) + pCustom + " / ";
        m_pEditorWindow->SetTitlePrefix(prefix.c_str());
    }
    // A slot that is not alive keeps its window hidden; OnAliveChanged shows it later.
    m_pEditorWindow->SetVisible(IsAlive());
}

Plugin::IPluginEditor* CLoadAudioPluginAction::GetEditorForWindow(Plugin::IAudioPlugin& plugin)
{
    if (Plugin::IPluginEditor* pEditor = plugin.GetEditor())
        return pEditor;
    return GetGenericEditor(plugin);
}

Plugin::IPluginEditor* CLoadAudioPluginAction::GetGenericEditor(Plugin::IAudioPlugin& plugin)
{
    // An empty skin path turns the generic editor off for this slot.
    if (m_Attributes.genericEditorSkinPath.IsEmpty())
        return nullptr;
    // The kept editor was made for one particular plug-in, so another plug-in needs a new one.
    // Otherwise the same editor is returned on each call.
    if (m_pGenericEditor && m_pGenericEditorPlugin != &plugin)
        DeleteGenericEditor();
    if (!m_pGenericEditor && g_GenericEditorMaker)
    {
        m_pGenericEditor = g_GenericEditorMaker(plugin, m_Attributes.genericEditorSkinPath.GetString());
        m_pGenericEditorPlugin = m_pGenericEditor ? &plugin : nullptr;
    }
    return m_pGenericEditor ? m_pGenericEditor->GetEditor() : nullptr;
}

void CLoadAudioPluginAction::LogEditorNotOpened(Plugin::IAudioPlugin& plugin, bool generic)
{
    Core::IMessageLog* pLog = GetMessageLog();
    if (!pLog)
        return;
    std::string text = std::string("The editor of \"") + plugin.GetProductInfo().GetName() +
                       "\" did not open (it made no view, or no X display shows the windows)";
    text += generic ? "; the generic editor is shown instead" : "; no editor is shown";
    pLog->Log(Core::IMessageLog::kWarning, text.c_str(), 0);
}

void CLoadAudioPluginAction::DeleteGenericEditor()
{
    if (!m_pGenericEditor)
        return;
    // The window must not keep showing the editor that goes.
    if (m_pEditorWindow && m_pGenericEditor->GetEditor())
    {
        SOwnClose own(m_OwnCloses);
        m_pEditorWindow->OpenEditor(nullptr, nullptr, nullptr);
    }
    delete m_pGenericEditor;
    m_pGenericEditor = nullptr;
    m_pGenericEditorPlugin = nullptr;
}

void CLoadAudioPluginAction::ApplyEditorPosition()
{
    if (!m_pEditorWindow || !IsAlive())
        return;
    const Core::C2DPoint current = m_pEditorWindow->GetPosition();
    // A missing parameter leaves its axis at the present position, so with both missing the window
    // is never moved here.
    const int x = m_pHPositionParam ? ToCoordinate(m_pHPositionParam->GetValue()) : current.GetX();
    const int y = m_pVPositionParam ? ToCoordinate(m_pVPositionParam->GetValue()) : current.GetY();
    if (x == current.GetX() && y == current.GetY())
        return;
    // If this move were listened to, centring would replace the kCenteredPosition stored in the
    // parameters with the real coordinates.
    ListenToEditorPosition(false);
    // The marker on either axis centres the window on both, and the other axis's value is then not
    // used.
    if (x == kCenteredPosition || y == kCenteredPosition)
        m_pEditorWindow->Center();
    else
        m_pEditorWindow->SetPosition(Core::C2DPoint(x, y));
    ListenToEditorPosition(true);
}

void CLoadAudioPluginAction::OnEditorWindowMoved()
{
    if (!m_pEditorWindow)
        return;
    const Core::C2DPoint position = m_pEditorWindow->GetPosition();
    Objects::ICaptureParam* pH = m_pHPositionParam;
    Objects::ICaptureParam* pV = m_pVPositionParam;
    // The links are hidden during the writes, because each write calls ApplyEditorPosition. For a
    // move from (10, 20) to (30, 40), writing 30 first would let it see (30, 20) and move the
    // window back up; with null links it sees only the present position and does nothing.
    m_pHPositionParam = nullptr;
    m_pVPositionParam = nullptr;
    SetParamCaptured(pH, position.GetX());
    SetParamCaptured(pV, position.GetY());
    m_pHPositionParam = pH;
    m_pVPositionParam = pV;
}

void CLoadAudioPluginAction::OnWidgetWindowChanged()
{
    const bool windowShown = m_pEditorWindow && m_pEditorWindow->IsCreated();
    // The editor was wanted but has no window, for instance because the widget had no native
    // window when it was asked for. It is opened now.
    if (IsNonZero(m_pShowEditorParam) && !windowShown)
    {
        SetEditorVisible(true, true);
        return;
    }
    if (!windowShown || !m_pWidget)
        return;
    NSWindow* pParent = m_pWidget->GetNativeWindow();
    if (!pParent)
        return;
    ListenToEditorPosition(false);
    // The widget now lives in another native window, so the editor window is given that one as its
    // owner and then ordered and placed again.
    m_pEditorWindow->SetOwnerWindow(pParent);
    BringEditorToFront();
    ListenToEditorPosition(true);
    ApplyEditorPosition();
    m_pEditorWindow->SetVisible(IsAlive());
}

void CLoadAudioPluginAction::OnWidgetOpened()
{
    if (!m_pEditorWindow || !m_pWidget)
        return;
    // Without a show-editor parameter, an editor window that is still created counts as wanted.
    const bool wanted = m_pShowEditorParam ? m_pShowEditorParam->GetValue() != 0.0 : m_pEditorWindow->IsCreated();
    if (wanted)
        OpenEditorWindow();
}

void CLoadAudioPluginAction::OnWidgetClosed()
{
    if (m_pEditorWindow)
    {
        // Marked as the action's own close, so the show-editor parameter keeps its value and
        // OnWidgetOpened can bring the editor back.
        SOwnClose own(m_OwnCloses);
        m_pEditorWindow->Close();
    }
}

void CLoadAudioPluginAction::OnAliveChanged()
{
    // Only the change to alive is acted on; a slot that stops being alive leaves the window as it
    // is here.
    if (!m_pAlive || !m_pEditorWindow || m_pAlive->GetValue() == 0.0)
        return;
    ApplyEditorPosition();
    // Without a show-editor parameter, or while the action is writing it, an existing window is
    // shown.
    const bool visible = m_pShowEditorParam && m_bFollowShowParam ? m_pShowEditorParam->GetValue() != 0.0 : true;
    m_pEditorWindow->SetVisible(visible);
}

void CLoadAudioPluginAction::OnHostedParamBeginCapture()
{
    Core::CAutoLock lock(m_Lock);
    // Counts open gestures over all hosted parameters. The lock is needed because the events can
    // arrive on the plug-in's threads.
    ++m_GestureCount;
}

void CLoadAudioPluginAction::OnHostedParamValueChanged()
{
    {
        Core::CAutoLock lock(m_Lock);
        // While the flag is set, further changes queue nothing. RecordHostedChange and
        // ReleaseHostedInstance clear it.
        if (m_bChangePending)
            return;
        m_bChangePending = true;
    }
    // Called after the lock is released, as it may run the member right here, which calls out to
    // the host's command.
    RunOnModelThread(&CLoadAudioPluginAction::NotifyEditorOfChange);
}

void CLoadAudioPluginAction::NotifyEditorOfChange()
{
    if (m_pEditorChangeCommand)
        m_pEditorChangeCommand->Execute();
}

void CLoadAudioPluginAction::OnHostedParamEndCapture()
{
    bool record = false;
    {
        Core::CAutoLock lock(m_Lock);
        // Only the end of the last open gesture records. With two open, the first end sees 2 and
        // does not, the second sees 1 and does. An end without a begin sees 0, records too and
        // leaves the count at 0.
        record = m_GestureCount <= 1;
        if (m_GestureCount > 0)
            --m_GestureCount;
    }
    if (record && m_bTrackUndo.load())
        RunOnModelThread(&CLoadAudioPluginAction::RecordHostedChange);
}

void CLoadAudioPluginAction::RecordHostedChange()
{
    // Tested again, because tracking may have been switched off while this was waiting in the
    // queue.
    if (!m_bTrackUndo.load())
        return;
    bool pending = false;
    {
        Core::CAutoLock lock(m_Lock);
        if (m_GestureCount > 0)
        {
            // Recorded with the open gesture at its end; its own changes notify meanwhile.
            m_bRecordOwed = m_bRecordOwed || m_bChangePending;
            m_bChangePending = false;
            return;
        }
        // Changes may be from this gesture or owed from an earlier one that ended while another
        // was beginning.
        pending = m_bChangePending || m_bRecordOwed;
        m_bChangePending = false;
        m_bRecordOwed = false;
    }
    // A gesture that changed no value gives the host nothing to record.
    if (!pending)
        return;
    // The host's capture encloses the notification, so the host sees the whole hosted gesture as
    // one change of its own.
    if (m_pHostCapture)
        m_pHostCapture->BeginCapture();
    NotifyEditorOfChange();
    if (m_pHostCapture)
        m_pHostCapture->EndCapture();
}

void CLoadAudioPluginAction::OnObjectFileChosen()
{
    if (!m_pSharedMenu || !m_pLoadAction)
        return;
    // The path must be set before Execute, which loads the file.
    if (g_ObjectFileActions.pSetLoadPath)
        g_ObjectFileActions.pSetLoadPath(*m_pLoadAction, m_ChosenFile.GetValue());
    m_pLoadAction->Execute();
    MapHostedParameter(-1);
    // A window already open is left alone; otherwise ShowHideEditor opens one, or tells the user
    // when the plug-in did not load.
    if (!(m_pEditorWindow && m_pEditorWindow->IsCreated()))
        ShowHideEditor(true, true);
}

bool CLoadAudioPluginAction::MapHostedParameter(int32_t index)
{
    return m_Mapping.MapHostedParameter(index);
}

void CLoadAudioPluginAction::StartLearning()
{
    m_Mapping.StartLearning();
}

void CLoadAudioPluginAction::StopLearning()
{
    m_Mapping.StopLearning();
}

void CLoadAudioPluginAction::RebuildMappedParameters()
{
    m_Mapping.RebuildMappedParameters();
}

void CLoadAudioPluginAction::ClearMappedParameters()
{
    m_Mapping.ClearMappedParameters();
}

void CLoadAudioPluginAction::AddGroupedMenuItem(GUI::IMenu& menu, Objects::IConstAction* pItem, GUI::IMenu*& pGroup,
                                                int groupSize)
{
    if (groupSize < 1)
    {
        pGroup = nullptr;
        menu.AddActionItem(pItem, 1, "");
        return;
    }
    // The caller passes the same pGroup for item after item, starting with null. With a group size
    // of 3, seven items make submenus of 3, 3 and 1, each titled after its first item.
    if (!pGroup || pGroup->GetItemCount() >= groupSize)
    {
        const std::string title = std::string(pItem->GetInfo().GetName()) + " ...";
        auto* pSubMenu = new GUI::CMenu(title.c_str());
        menu.AddSubMenu(pSubMenu, 1);
        pGroup = pSubMenu;
    }
    pGroup->AddActionItem(pItem, 1, "");
}

AppEngine::ICustomAction* CLoadAudioPluginActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CLoadAudioPluginAction(m_pHostCapture, m_pEditorChangeCommand);
    CLoadAudioPluginAction::SAttributes& a = pAction->GetAttributes();
    TextAttribute(attributes, "plugin_property_id", a.pluginPropertyId);
    IdAttribute(attributes, "sample_rate_param_id", a.sampleRateParamId);
    IdAttribute(attributes, "max_block_size_param_id", a.maxBlockSizeParamId);
    TextAttribute(attributes, "plugin_name_string_id", a.pluginNameStringId);
    TextAttribute(attributes, "plugin_custom_name_string_id", a.customNameStringId);
    TextAttribute(attributes, "plugin_error_param_id", a.errorParamId);
    TextAttribute(attributes, "plugin_bypass_param_id", a.bypassParamId);
    TextAttribute(attributes, "plugin_show_editor_param_id", a.showEditorParamId);
    TextAttribute(attributes, "plugin_editor_h_position_param_id", a.editorHPositionParamId);
    TextAttribute(attributes, "plugin_editor_v_position_param_id", a.editorVPositionParamId);
    TextAttribute(attributes, "plugin_loaded_param_id", a.loadedParamId);
    TextAttribute(attributes, "track_plugin_undo_param_id", a.trackUndoParamId);
    TextAttribute(attributes, "always_on_top_param_id", a.alwaysOnTopParamId);
    TextAttribute(attributes, "vst_path_string_id", a.vstPathStringId);
    TextAttribute(attributes, "message_string_id", a.messageStringId);
    TextAttribute(attributes, "param_mapping_property_id", a.mappingPropertyId);
    TextAttribute(attributes, "midi_routing_property_id", a.midiRoutingPropertyId);
    TextAttribute(attributes, "display_prefix", a.displayPrefix);
    TextAttribute(attributes, "generic_editor_skin_path", a.genericEditorSkinPath);
    a.enableCopyPaste = !AppEngine::IsAttributeFalse(attributes, "enable_copy_paste");
    TextAttribute(attributes, "no_plugin_string", a.noPluginString);
    a.mappingParamIds = SplitList(attributes.GetValue("mapping_parameters_ids"));
    a.mappingNameStringIds = SplitList(attributes.GetValue("mapping_parameters_names_strings_ids"));
    a.mappingEnabledParamIds = SplitList(attributes.GetValue("mapping_enabled_param_ids"));
    a.midiInputPorts = SplitList(attributes.GetValue("midi_input_ports"));
    a.midiOutputPorts = SplitList(attributes.GetValue("midi_output_ports"));
    pAction->SetMessageLog(GetMessageLog());

    // The attribute's presence is what counts, so even an empty value asks for the sub-actions and
    // the shared menu.
    if (attributes.GetValue("load_save_object_id") != nullptr)
    {
        Containers::CNamedAttributes settings;
        Containers::CopyNamedAttributesWithPrefix(attributes, settings, "load_save_");
        AppEngine::ICustomAction* pSave = nullptr;
        AppEngine::ICustomAction* pLoad = nullptr;
        // Without a factory the pointer stays null. The action is still made, but its Link then
        // returns false.
        if (AppEngine::ICustomActionFactory* pFactory = g_ObjectFileActions.pSaveFactory)
        {
            pFactory->SetMessageLog(GetMessageLog());
            pSave = pFactory->Create(settings);
        }
        if (AppEngine::ICustomActionFactory* pFactory = g_ObjectFileActions.pLoadFactory)
        {
            pFactory->SetMessageLog(GetMessageLog());
            pLoad = pFactory->Create(settings);
        }
        pAction->SetObjectFileEntries(pSave, pLoad, settings);
        // Repeated because the first call came before the sub-actions existed; this one passes the
        // log on to them.
        pAction->SetMessageLog(GetMessageLog());
    }
    return pAction;
}

void RegisterHostedPluginActionFactories(AppEngine::ICustomAppModel& editor, Core::ICapture& hostCapture,
                                         Core::ICommand& editorChangeCommand)
{
    // Set before the factories are registered, since their Create reads these actions.
    SetObjectFileActions(GetSkinObjectFileActions());
    editor.RegisterCustomActionFactory("load_plugin_action",
                                       new CLoadAudioPluginActionFactory(&hostCapture, &editorChangeCommand), true);
    // Both names make the same kind of action, but each gets a factory object of its own, because
    // the editor deletes one whose name is already taken.
    editor.RegisterCustomActionFactory("PluginHost::ShowPluginMenu",
                                       new CLoadAudioPluginActionFactory(&hostCapture, &editorChangeCommand), true);
    // A factory already registered under the name is kept; the new one is then deleted.
    editor.RegisterCustomActionFactory("PluginHost::LoadPluginPreset", new CLoadPluginPresetActionFactory, true);
}

} // namespace Vantry::Audio::PluginHost

/*
 * Ties a plug-in held by a model property to a model string holding a preset path, both looked up
 * by id in Link. Execute sends the string's path to the plug-in. The other way round, a preset
 * change posts a command to the model's thread invoker, and that command copies the plug-in's
 * current path into the string. The followed plug-in item is held by a reference from
 * OnPluginChanged until ReleaseFollowed, so the listener can still be removed after the property
 * has moved on to another value.
 */
#include "Vantry/Audio/PluginHost/CLoadPluginPresetAction.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"
#include "Vantry/Audio/PluginHost/ModelLookups.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::Audio::PluginHost {

namespace {

// One queued synchronisation; runs the action's only while the forwarder is armed.
class CPresetSyncPost : public virtual Core::ICommand
{
public:
    CPresetSyncPost(std::shared_ptr<CLoadPluginPresetAction::SForwarder> pForwarder, Core::ICommand& synchronise)
        : m_pForwarder(std::move(pForwarder)), m_Synchronise(synchronise)
    {
    }

    void Execute() override
    {
        // The test must come before the command is touched: m_Synchronise refers to a member of
        // the action, while the shared forwarder stays alive as long as this post does.
        if (m_pForwarder->pAction.load() != nullptr)
            m_Synchronise.Execute();
    }

private:
    std::shared_ptr<CLoadPluginPresetAction::SForwarder> m_pForwarder;
    Core::ICommand& m_Synchronise;
};

const IAudioPluginPropertyValue* AsPluginValue(const DataModel::Objects::IConstCaptureCustomProperty& property)
{
    return Runtime::QueryConstInterfaceAs<IAudioPluginPropertyValue>(&property.GetValue());
}

} // namespace

// Null ids become empty strings. The forwarder is made here already because Unlink uses it without
// a null test, and both the first Link and the destructor call Unlink.
CLoadPluginPresetAction::CLoadPluginPresetAction(const char* pPluginPropertyId, const char* pPresetPathStringId,
                                                 bool syncPath)
    : m_PluginPropertyId(pPluginPropertyId ? pPluginPropertyId : ""),
      m_PresetPathStringId(pPresetPathStringId ? pPresetPathStringId : ""),
      m_SyncPath(syncPath),
      m_PluginChangedCommand(this, &CLoadPluginPresetAction::OnPluginChanged),
      m_PresetChangedCommand(this, &CLoadPluginPresetAction::OnPresetChanged),
      m_SynchroniseCommand(this, &CLoadPluginPresetAction::SynchronisePath),
      m_pForwarder(std::make_shared<SForwarder>())
{
}

CLoadPluginPresetAction::~CLoadPluginPresetAction()
{
    Unlink();
}

Core::IMessageLog* CLoadPluginPresetAction::SetMessageLog(Core::IMessageLog* pLog)
{
    Core::IMessageLog* pPrevious = m_pLog;
    m_pLog = pLog;
    return pPrevious;
}

bool CLoadPluginPresetAction::Link(AppEngine::IAppModelConnect& model)
{
    Unlink();
    // A new forwarder instead of rearming the old one: posts queued under an earlier link still
    // hold the old one, whose pAction stays null, so they do nothing after a relink.
    m_pForwarder = std::make_shared<SForwarder>();
    m_pForwarder->pInvoker.store(model.GetThreadInvoker());
    m_pForwarder->pAction.store(this);
    m_pPluginProperty = FindModelObject<const DataModel::Objects::IConstCaptureCustomProperty>(
        model, m_PluginPropertyId.GetString(), m_pLog);
    if (m_pPluginProperty)
        m_pPluginProperty->GetValueChangedEvent().AddListener(&m_PluginChangedCommand);
    m_pPresetPath =
        FindModelObject<DataModel::Objects::ICaptureString>(model, m_PresetPathStringId.GetString(), m_pLog);
    // The event reports later changes only, so the present value is taken up by hand.
    // OnPluginChanged has to run first, as SynchronisePath reads through the m_pFollowed it sets;
    // without sync_path that stays null and the string is left alone.
    OnPluginChanged();
    SynchronisePath();
    // False does not undo the link: whichever object was found stays in use until Unlink.
    return m_pPluginProperty != nullptr && m_pPresetPath != nullptr;
}

void CLoadPluginPresetAction::Unlink()
{
    m_pForwarder->pAction.store(nullptr);
    m_pForwarder->pInvoker.store(nullptr);
    if (m_pPluginProperty)
    {
        Core::ICommand* pCommand = &m_PluginChangedCommand;
        m_pPluginProperty->GetValueChangedEvent().RemoveListener(pCommand, false);
    }
    ReleaseFollowed();
    m_pPluginProperty = nullptr;
    m_pPresetPath = nullptr;
}

void CLoadPluginPresetAction::Execute()
{
    if (!m_pPluginProperty || !m_pPresetPath)
        return;
    const char* pPath = m_pPresetPath->GetValue();
    if (!pPath || pPath[0] == '\0')
        return;
    const IAudioPluginPropertyValue* pValue = AsPluginValue(*m_pPluginProperty);
    if (!pValue)
        return;
    IAudioPluginItem* pItem = pValue->GetPlugin();
    Plugin::IAudioPlugin* pPlugin = pItem ? pItem->GetValue() : nullptr;
    Plugin::IPresetsManager* pPresets = pPlugin ? pPlugin->GetPresetPathSync() : nullptr;
    if (!pPresets)
        return;
    // The string may change while the file loads.
    const Core::CCharString path(pPath);
    if (!pPresets->LoadPresetFile(path.GetString(), nullptr))
        ReportPresetFileFailure(nullptr, m_pLog, nullptr, path.GetString(), false);
}

// Asks the plug-in anew at each call, so callers must expect null even while an item is followed.
Plugin::IPresetsManager* CLoadPluginPresetAction::GetFollowedPresets() const
{
    Plugin::IAudioPlugin* pPlugin = m_pFollowed ? m_pFollowed->GetValue() : nullptr;
    return pPlugin ? pPlugin->GetPresetPathSync() : nullptr;
}

void CLoadPluginPresetAction::ReleaseFollowed()
{
    if (!m_pFollowed)
        return;
    // The listener comes off while the reference is still held, since Release may end the item's
    // life.
    if (Plugin::IPresetsManager* pPresets = GetFollowedPresets())
    {
        Core::ICommand* pCommand = &m_PresetChangedCommand;
        pPresets->GetPresetChangedEvent().RemoveListener(pCommand, false);
    }
    IAudioPluginItem* pFollowed = m_pFollowed;
    // Cleared before the release, so code that Release sets off no longer finds this item as the
    // followed one.
    m_pFollowed = nullptr;
    pFollowed->Release();
}

void CLoadPluginPresetAction::OnPluginChanged()
{
    if (!m_pPluginProperty || !m_SyncPath)
        return;
    // A value that is not a plug-in value holds no plug-in: the old one is let go.
    const IAudioPluginPropertyValue* pValue = AsPluginValue(*m_pPluginProperty);
    IAudioPluginItem* pItem = pValue ? pValue->GetPlugin() : nullptr;
    // The same item keeps its listener and reference; going on would only drop and retake them. A
    // change from item A to item B releases A in full before B gets its reference.
    if (pItem == m_pFollowed)
        return;
    ReleaseFollowed();
    if (!pItem)
        return;
    pItem->AddRef();
    m_pFollowed = pItem;
    if (Plugin::IPresetsManager* pPresets = GetFollowedPresets())
        pPresets->GetPresetChangedEvent().AddListener(&m_PresetChangedCommand);
}

void CLoadPluginPresetAction::OnPresetChanged()
{
    if (!m_SyncPath)
        return;
    // Null after Unlink, so a late preset event posts nothing.
    System::IThreadInvoker* pInvoker = m_pForwarder->pInvoker.load();
    if (!pInvoker)
        return;
    pInvoker->InvokeAsync(new CPresetSyncPost(m_pForwarder, m_SynchroniseCommand), true);
}

void CLoadPluginPresetAction::SynchronisePath()
{
    if (!m_pPresetPath)
        return;
    Plugin::IPresetsManager* pPresets = GetFollowedPresets();
    if (!pPresets)
        return;
    // The path arrives as an array the caller must free with delete[], hence the copy before the
    // delete. A null path is written as an empty string, which clears the model's value.
    char* pCurrent = pPresets->GetCurrentPresetFilePath();
    const Core::CCharString path(pCurrent ? pCurrent : "");
    delete[] pCurrent;
    m_pPresetPath->SetValue(path.GetString());
}

AppEngine::ICustomAction* CLoadPluginPresetActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CLoadPluginPresetAction(attributes.GetValue("plugin_property_id"),
                                                attributes.GetValue("preset_path_string_id"),
                                                AppEngine::IsAttributeTrue(attributes, "sync_path"));
    // Set before the action is handed out, so that Link can already report to the log.
    pAction->SetMessageLog(m_pLog);
    return pAction;
}

} // namespace Vantry::Audio::PluginHost

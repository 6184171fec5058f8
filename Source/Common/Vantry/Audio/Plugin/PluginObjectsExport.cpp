/*
 * Publishes the values, params, curves, strings, surfaces, custom properties and MIDI settings of
 * a plug-in instance in a skin model under fixed ids such as "dsp.input0". An export runs as a
 * sequence of steps over one short-lived object that holds the connections, the target model, the
 * id filter and the commands. A step builds the id from the index, skips it when the document does
 * not name it, wraps the source in a timer proxy and registers that. Changes of inputs and
 * controller settings are then tied to the state and metadata commands, while outputs are only
 * displayed. Helper objects that must outlast the export are handed to the model, so the model has
 * to be cleared before the instance's objects go away.
 */
#include "Vantry/Audio/Plugin/PluginObjectsExport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Audio/Plugin/CAudioPluginCustomPropertyInit.h"
#include "Vantry/Audio/Plugin/CConstMIDICCMessageTimerProxy.h"
#include "Vantry/Audio/Plugin/IMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IMIDIController.h"
#include "Vantry/Audio/Plugin/IPluginGUIConnections.h"
#include "Vantry/Containers/TakeIteratorTexts.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/IValueChangedEventProvider.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/CoreUtilities/CCallbackHelper.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/DataModel/Objects/CCaptureParamTimerProxy.h"
#include "Vantry/DataModel/Objects/CConstCaptureParamTimerProxy.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/PublishedParamWrappers.h"
#include "Vantry/DataModel/TCaptureObjectTimerProxy.h"
#include "Vantry/DataModel/TConstCaptureObjectTimerProxy.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <climits>
#include <string>
#include <type_traits>

namespace Vantry::Audio::Plugin {

namespace {

namespace Objects = DataModel::Objects;
using AppEngine::ISkinModel;
using AppEngine::ISkinModelExposure;

// The value type follows from the info type, so the templates below need only the info type to
// name matching proxies and factories.
template <class Info>
using TValueOf = typename DataModel::TCaptureKind<Info>::Value;
template <class Info>
using TProxy = DataModel::TCaptureObjectTimerProxy<TValueOf<Info>, Info>;
template <class Info>
using TConstProxy = DataModel::TConstCaptureObjectTimerProxy<TValueOf<Info>, Info>;
template <class Info>
using TInputFactory = DataModel::TICaptureObjectFactory<TValueOf<Info>, Info>;

using IParams = Containers::IConstVector<Objects::ICaptureParam>;

// Hands an object to the model, which deletes it when cleared.
template <class T>
T* GiveToModel(ISkinModel& model, T* pObject)
{
    // The adapter wraps a T of any type, so unrelated helpers can share the model's one ownership
    // list. The returned pointer is valid until the model is cleared, and the caller must not
    // delete it.
    model.TakeOwnership(new Core::TDestroyAdapter<T>(pObject));
    return pObject;
}

// The command follows the event until the model is cleared; a null command subscribes nothing.
void Subscribe(ISkinModel& model, Core::IEventProvider& event, Core::ICommand* pCommand)
{
    // The helper holds the subscription and is itself owned by the model, so the link needs no
    // separate clean-up.
    if (pCommand)
        GiveToModel(model, new CoreUtilities::CCallbackHelper(event, pCommand));
}

// Walks a metadata factory and subscribes both commands to the items that report value changes. An
// item that is not such a source is tried as a nested object info, whose own metadata is walked
// the same way to any depth.
void HookItems(ISkinModel& model, const Runtime::IClonableNamedObjectsFactory& metadata, Core::ICommand* pFirst,
               Core::ICommand* pSecond)
{
    // Passed to Create so that the items get the model's thread invoker.
    void* pInvoker = model.GetThreadInvoker();
    const char* pSourceId = Runtime::TTypeInfo<Core::IValueChangedEventProvider>::Id();
    const char* pInfoId = Runtime::TTypeInfo<DataModel::IConstObjectInfo>::Id();
    // Copied: making an item may not disturb the iteration.
    for (const std::string& name : Containers::TakeIteratorTexts(metadata.CreateNamesIterator()))
    {
        // Create is asked by interface id and its result is cast from void*, so the id and the
        // cast type must name the same interface; changing one alone would give a wrong pointer.
        if (auto* pSource =
                static_cast<Core::IValueChangedEventProvider*>(metadata.Create(name.c_str(), pSourceId, pInvoker)))
        {
            // The source must stay alive for its event to keep firing, hence it goes to the model
            // instead of being released here.
            GiveToModel(model, pSource);
            Subscribe(model, pSource->GetValueChangedEvent(), pFirst);
            Subscribe(model, pSource->GetValueChangedEvent(), pSecond);
            continue;
        }
        // Reached only when the name gave no value source; a null here as well means the item has
        // nothing to subscribe to.
        auto* pNested = static_cast<DataModel::IConstObjectInfo*>(metadata.Create(name.c_str(), pInfoId, pInvoker));
        if (!pNested)
            continue;
        // The nested metadata is reached through pNested, so the recursion has to finish before
        // pNested is released. The sources found inside are owned by the model and stay.
        if (const Runtime::IClonableNamedObjectsFactory* pNestedMetadata = pNested->GetMetadata())
            HookItems(model, *pNestedMetadata, pFirst, pSecond);
        // The factory gets the first chance to take the object back; only when it declines is the
        // object deleted here, so it is not freed twice.
        if (!metadata.Release(pNested, pInfoId))
            delete pNested;
    }
}

// One export into one model.
class CExport
{
public:
    // The refresh timer is read from the model once and shared by the proxies of this export.
    CExport(const IPluginGUIConnections& connections, ISkinModel& model, ISkinModelExposure* pReferencedIds,
            Core::ICommand* pStateChanged, Core::ICommand* pMetadataChanged, bool pollValues)
        : m_Connections(connections)
        , m_Model(model)
        , m_pFilter(pReferencedIds)
        , m_pTimers(model.GetRefreshTimer())
        , m_pStateChanged(pStateChanged)
        , m_pMetadataChanged(pMetadataChanged)
        , m_bPoll(pollValues)
    {
    }

    // Publishes the rate, block size and channel and bus counts as read-only params; a value
    // missing from the record is skipped by AudioSetupValue.
    void AudioSetup()
    {
        using DataModel::EAudioSetupValue;
        const DSP::IProcessInfo* pInfo = m_Connections.GetProcessInfo();
        AudioSetupValue(EAudioSetupValue::SampleRate, m_Connections.GetSampleRate());
        AudioSetupValue(EAudioSetupValue::MaxBlockSize, m_Connections.GetMaxBlockSize());
        // With two described inputs the param's maximum is 2; without a process info INT_MAX
        // stands for no known limit.
        AudioSetupValue(EAudioSetupValue::ConnectedInputsCount, m_Connections.GetConnectedInputsCount(),
                        pInfo ? pInfo->GetInputInfos().GetCount() : INT_MAX);
        AudioSetupValue(EAudioSetupValue::ConnectedOutputsCount, m_Connections.GetConnectedOutputsCount(),
                        pInfo ? pInfo->GetOutputInfos().GetCount() : INT_MAX);
        // The bus limit cannot be read off the channel list directly, so a DSP helper derives it
        // from the process info.
        AudioSetupValue(EAudioSetupValue::InputBussesCount, m_Connections.GetInputBussesCount(),
                        pInfo ? DSP::GetMaxInputBusesCount(*pInfo) : INT_MAX);
        AudioSetupValue(EAudioSetupValue::OutputBussesCount, m_Connections.GetOutputBussesCount(),
                        pInfo ? DSP::GetMaxOutputBusesCount(*pInfo) : INT_MAX);
    }

    void DSPState()
    {
        // The id is tested before CreateCustomProperty is called, so no property is made that the
        // model would not take.
        ICustomPropertyFactory* pFactory = m_Connections.GetCustomPropertyFactory();
        if (pFactory && Admits("dsp.state"))
            m_Model.AddCustomProperty("dsp.state", pFactory->CreateCustomProperty(), m_pFilter, 1);
    }

    void InputParams()
    {
        IPluginParams* pParams = m_Connections.GetInputParams();
        for (int i = 0; pParams && i < pParams->GetCount(); ++i)
        {
            // The number is the param's own position, not a running count of exported ones: if the
            // document names only "dsp.input2", index 2 still gets that id.
            const std::string id = IndexedId("dsp.input%d", i);
            if (!Admits(id))
                continue;
            Objects::ICaptureParam& param = pParams->GetAt(i);
            // The proxy sits between the param and the model and works from the model's refresh
            // timer. Polling is set before it is registered, and the pointer is used again
            // afterwards for the subscriptions and the pause switch.
            auto* pProxy = new Objects::CCaptureParamTimerProxy(&param, m_pTimers);
            pProxy->SetPolling(m_bPoll);
            m_Model.AddParamWithTimerProxy(id.c_str(), pProxy, m_pFilter, 1);
            // A change of a two-state param runs the state command only; other types run the
            // metadata command too.
            SubscribeCommands(pProxy->GetValueChangedEvent(),
                              param.GetInfo().GetType() != Objects::eParamTypeTwoState);
            // The cast to the read-only base lets input and output params share one form of
            // PauseSwitch.
            PauseSwitch(id, static_cast<Objects::CConstCaptureParamTimerProxy*>(pProxy));
            // Metadata can hold values that change on their own, so they are hooked separately
            // from the param's value.
            HookMetadataValueEvents(m_Model, pProxy->GetInfo(), m_pStateChanged, m_pMetadataChanged);
        }
    }

    // Serves both the public and the private outputs, which differ only in the id format. No
    // command is subscribed, so a moving output does not count as a change of the plug-in's state.
    void OutputParams(const IParams* pParams, const char* pFormat)
    {
        for (int i = 0; pParams && i < pParams->GetCount(); ++i)
        {
            const std::string id = IndexedId(pFormat, i);
            if (!Admits(id))
                continue;
            auto* pProxy = new Objects::CConstCaptureParamTimerProxy(&pParams->GetAt(i), m_pTimers);
            pProxy->SetPolling(m_bPoll);
            m_Model.AddConstParamWithTimerProxy(id.c_str(), pProxy, m_pFilter, 1);
            PauseSwitch(id, pProxy);
        }
    }

    // The common export of input curves, strings, surfaces and custom properties; Info selects the
    // proxy type, and through it the Register overload.
    template <class Info>
    void InputObjects(const TIInputFactories<Info>* pFactories, const char* pFormat)
    {
        for (int i = 0; pFactories && i < pFactories->GetCount(); ++i)
        {
            const std::string id = IndexedId(pFormat, i);
            if (!Admits(id))
                continue;
            // The record hands the factories out read-only; the objects themselves are writable.
            auto& factory = const_cast<TInputFactory<Info>&>(pFactories->GetAt(i));
            auto* pProxy = new TProxy<Info>(&factory, m_pTimers);
            // Only custom properties can be marked read-only here, so the test is compiled for
            // that info type alone.
            bool readOnly = false;
            if constexpr (std::is_same_v<Info, Objects::IConstCustomPropertyInfo>)
                readOnly = DataModel::IsReadOnlyObject(&factory.GetInfo());
            // A read-only property gets two entries: at index 0, "dsp.input_property0" is the
            // read-only view and "dsp.input_property0.rw" the writable one.
            if (readOnly)
            {
                Register(id, new TConstProxy<Info>(&factory, m_pTimers));
                Register(id + ".rw", pProxy);
            }
            else
            {
                Register(id, pProxy);
            }
            // Subscribed on the writable proxy in both cases, so a read-only property also reports
            // its changes.
            SubscribeCommands(pProxy->GetValueChangedEvent(), true);
            PauseSwitch(id, static_cast<TConstProxy<Info>*>(pProxy));
            HookMetadataValueEvents(m_Model, pProxy->GetInfo(), m_pStateChanged, m_pMetadataChanged);
        }
    }

    // The read-only counterpart of InputObjects: it needs no cast of the factory and subscribes no
    // commands.
    template <class Info>
    void OutputObjects(const TIOutputFactories<Info>* pFactories, const char* pFormat)
    {
        for (int i = 0; pFactories && i < pFactories->GetCount(); ++i)
        {
            const std::string id = IndexedId(pFormat, i);
            if (!Admits(id))
                continue;
            auto* pProxy = new TConstProxy<Info>(&pFactories->GetAt(i), m_pTimers);
            Register(id, pProxy);
            PauseSwitch(id, pProxy);
        }
    }

    // The two commands are kept apart so that a caller can tell a change of the input settings
    // from one of the output settings; either may be null.
    void MIDI(Core::ICommand* pInputCCChanged, Core::ICommand* pOutputCCChanged)
    {
        IMIDIController* pController = m_Connections.GetMIDIController();
        if (!pController)
            return;
        LastMessage(pController->GetLastReceivedCCMessage());
        // Settings and params are passed together because entry i of one describes entry i of the
        // other.
        Settings(false, pController->GetInputCCSettings(), m_Connections.GetInputParams(), pInputCCChanged);
        Settings(true, pController->GetOutputCCSettings(), m_Connections.GetOutputParams(), pOutputCCChanged);
    }

private:
    // Copies the text into a std::string before the temporary returned by MakeIndexedName is
    // destroyed. The format "dsp.output%d" with index 3 gives "dsp.output3".
    static std::string IndexedId(const char* pFormat, int index)
    {
        return DataModel::MakeIndexedName(pFormat, index).GetString();
    }

    // Without a filter every id is admitted, which exports the whole instance. Testing here first
    // avoids creating proxies for ids the document does not use.
    bool Admits(const std::string& id) const { return !m_pFilter || m_pFilter->Contains(id.c_str()); }

    // Both commands can follow the same event; a null one is dropped by Subscribe.
    void SubscribeCommands(Core::IEventProvider& event, bool metadataToo)
    {
        Subscribe(m_Model, event, m_pStateChanged);
        if (metadataToo)
            Subscribe(m_Model, event, m_pMetadataChanged);
    }

    // Adds a param that controls the pausing of the proxy, named after its object, for example
    // "dsp.input0.paused". It exists only when the document asks for that id as well as for the
    // object's own.
    template <class Proxy>
    void PauseSwitch(const std::string& id, Proxy* pProxy)
    {
        const std::string switchId = id + ".paused";
        if (Admits(switchId))
            m_Model.AddParam(switchId.c_str(), DataModel::CreateProxyPausedParam(pProxy, switchId.c_str()), m_pFilter,
                             1);
    }

    // A read-only param over the value, through a param proxy.
    template <class V, class... Maximum>
    void AudioSetupValue(DataModel::EAudioSetupValue which, Core::TIValue<V>* pValue, Maximum... maximum)
    {
        // The optional maximum is a parameter pack: the sample rate and block size pass none, the
        // counts pass one, and CreateAudioSetupParam is called accordingly.
        const char* pId = DataModel::GetAudioSetupParamName(which);
        if (!pValue || !Admits(pId))
            return;
        // The proxy keeps working on the wrapper after this function returns, so the wrapper is
        // given to the model first.
        auto* pWrapper = GiveToModel(m_Model, DataModel::CreateAudioSetupParam(which, pValue, maximum...));
        auto* pProxy = new Objects::CConstCaptureParamTimerProxy(pWrapper, m_pTimers);
        pProxy->SetPolling(m_bPoll);
        m_Model.AddConstParamWithTimerProxy(pId, pProxy, m_pFilter, 1);
    }

    void LastMessage(IMIDICCMessage& message)
    {
        // One proxy feeds both params below and the refresh-time object, so they share the same
        // view of the message. It is made whether or not the document names any of them.
        auto* pProxy = GiveToModel(m_Model, new CConstMIDICCMessageTimerProxy(&message, m_pTimers));
        auto* pObject = new Runtime::CDynamicObject();
        // The cast selects the IRefreshTime base before the pointer is stored under that
        // interface's id; passing the proxy pointer itself could give users of the id a wrong
        // address.
        pObject->AddInterface(static_cast<Core::IRefreshTime*>(pProxy), 0,
                              AppEngine::CSkinModel::kRefreshTimeInterfaceId);
        m_Model.GetObjects().Add("midi.last_message", pObject, true);
        // Only the channel and the number become params; the controller value is not exported.
        for (auto which : {DataModel::ELastMessageValue::Channel, DataModel::ELastMessageValue::Number})
        {
            const char* pId = DataModel::GetLastMessageParamName(which);
            if (Admits(pId))
                m_Model.AddConstParam(pId, DataModel::CreateLastMessageParam(which, pProxy), m_pFilter, 1);
        }
    }

    // The five params of each setting, named after the param of the same index.
    void Settings(bool output, Containers::IVector<IMIDICCSetting>& settings, IPluginParams* pParams,
                  Core::ICommand* pCCChanged)
    {
        using DataModel::EMIDICCSettingParam;
        // Stops at the shorter collection, because a setting needs the info of its param: with 5
        // settings and 3 params, indices 0 to 2 are exported. A null param collection exports
        // none.
        for (int i = 0; pParams && i < settings.GetCount() && i < pParams->GetCount(); ++i)
        {
            // The fields are filtered one by one, so a document that names only the channel of a
            // setting gets just that param.
            for (auto which : {EMIDICCSettingParam::Channel, EMIDICCSettingParam::Number, EMIDICCSettingParam::Min,
                               EMIDICCSettingParam::Max, EMIDICCSettingParam::Enabled})
            {
                const std::string id = DataModel::MakeMIDICCSettingParamName(output, i, which).GetString();
                if (!Admits(id))
                    continue;
                // The wrapper presents one field of the setting as a param. The model owns it
                // because the proxy made next refers to it.
                Objects::ICaptureParam* pWrapper = GiveToModel(
                    m_Model, DataModel::CreateMIDICCSettingParam(which, &settings.GetAt(i), pParams->GetAt(i).GetInfo()));
                auto* pProxy = new Objects::CCaptureParamTimerProxy(pWrapper, m_pTimers);
                pProxy->SetPolling(m_bPoll);
                m_Model.AddParamWithTimerProxy(id.c_str(), pProxy, m_pFilter, 1);
                SubscribeCommands(pProxy->GetValueChangedEvent(), true);
                // Runs in addition to the state and metadata commands, for a change of any of the
                // exported fields.
                Subscribe(m_Model, pProxy->GetValueChangedEvent(), pCCChanged);
            }
        }
    }

    // The overloads map each proxy type to the model's matching Add method, which lets the
    // templates above write one call for all kinds. A new kind of object needs a writable and a
    // read-only overload here.
    void Register(const std::string& id, ISkinModel::ICurveTimerProxy* p)
    {
        m_Model.AddCurveWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }
    void Register(const std::string& id, ISkinModel::IConstCurveTimerProxy* p)
    {
        m_Model.AddConstCurveWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }
    void Register(const std::string& id, ISkinModel::IStringTimerProxy* p)
    {
        m_Model.AddStringWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }
    void Register(const std::string& id, ISkinModel::IConstStringTimerProxy* p)
    {
        m_Model.AddConstStringWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }
    void Register(const std::string& id, ISkinModel::ISurfaceTimerProxy* p)
    {
        m_Model.AddSurfaceWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }
    void Register(const std::string& id, ISkinModel::IConstSurfaceTimerProxy* p)
    {
        m_Model.AddConstSurfaceWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }
    void Register(const std::string& id, ISkinModel::ICustomPropertyTimerProxy* p)
    {
        m_Model.AddCustomPropertyWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }
    void Register(const std::string& id, ISkinModel::IConstCustomPropertyTimerProxy* p)
    {
        m_Model.AddConstCustomPropertyWithTimerProxy(id.c_str(), p, m_pFilter, 1);
    }

    // Held by reference, as is the model, so a CExport must stay within the call that created it.
    const IPluginGUIConnections& m_Connections;
    ISkinModel& m_Model;
    // Null means no filtering. It is also passed on with each registration, not only used by
    // Admits.
    ISkinModelExposure* m_pFilter;
    System::ITimerProvider* m_pTimers;
    // Not owned; the commands must outlive the subscriptions, which last until the model is
    // cleared.
    Core::ICommand* m_pStateChanged;
    Core::ICommand* m_pMetadataChanged;
    bool m_bPoll;
};

} // namespace

// Returns true when the metadata was walked, even if no item in it could be subscribed to.
bool HookMetadataValueEvents(ISkinModel& model, const DataModel::IConstObjectInfo& info, Core::ICommand* pFirst,
                             Core::ICommand* pSecond)
{
    const Runtime::IClonableNamedObjectsFactory* pMetadata = info.GetMetadata();
    // With both commands null the walk is skipped, since it would create items that nobody listens
    // to.
    if (!pMetadata || (!pFirst && !pSecond))
        return false;
    HookItems(model, *pMetadata, pFirst, pSecond);
    return true;
}

void ExportPluginObjectsToModel(const IPluginGUIConnections& connections, ISkinModel& model,
                                ISkinModelExposure* pReferencedIds, Core::ICommand* pStateChanged,
                                Core::ICommand* pMetadataChanged, Core::ICommand* pInputCCChanged,
                                Core::ICommand* pOutputCCChanged, bool pollValues)
{
    // Lives only for this call; what has to last has been handed to the model by the time it
    // returns.
    CExport step(connections, model, pReferencedIds, pStateChanged, pMetadataChanged, pollValues);
    step.AudioSetup();
    step.DSPState();
    step.InputParams();
    // The two output collections are numbered separately, so "dsp.output0" and
    // "dsp.private_output0" are different params.
    step.OutputParams(connections.GetOutputParams(), "dsp.output%d");
    step.OutputParams(connections.GetPrivateOutputParams(), "dsp.private_output%d");
    // The info type is given explicitly because it cannot be deduced from the nested type inside
    // the factory alias.
    step.InputObjects<Objects::IConstCurveInfo>(connections.GetInputCurves(), "dsp.input_curve%d");
    step.OutputObjects<Objects::IConstCurveInfo>(connections.GetOutputCurves(), "dsp.output_curve%d");
    step.InputObjects<Objects::IConstStringInfo>(connections.GetInputStrings(), "dsp.input_string%d");
    step.OutputObjects<Objects::IConstStringInfo>(connections.GetOutputStrings(), "dsp.output_string%d");
    step.InputObjects<Objects::IConstSurfaceInfo>(connections.GetInputSurfaces(), "dsp.input_surface%d");
    step.OutputObjects<Objects::IConstSurfaceInfo>(connections.GetOutputSurfaces(), "dsp.output_surface%d");
    step.InputObjects<Objects::IConstCustomPropertyInfo>(connections.GetInputCustomProperties(),
                                                         "dsp.input_property%d");
    step.OutputObjects<Objects::IConstCustomPropertyInfo>(connections.GetOutputCustomProperties(),
                                                          "dsp.output_property%d");
    step.MIDI(pInputCCChanged, pOutputCCChanged);
}

} // namespace Vantry::Audio::Plugin

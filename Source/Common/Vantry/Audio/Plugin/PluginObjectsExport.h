#pragma once

namespace Vantry::Core {
class ICommand;
}

namespace Vantry::DataModel {
class IConstObjectInfo;
}

namespace Vantry::AppEngine {
class ISkinModel;
class ISkinModelExposure;
}

namespace Vantry::Audio::Plugin {

class IPluginGUIConnections;

// Registers the plug-in's objects in a skin model under the "dsp." and "midi." ids: the audio
// set-up values, the DSP state property, the DSP's input and output objects with their
// ".paused" switches, the last received controller message and the MIDI controller settings.
// Each is a timer proxy on the model's refresh timer, owned by the model, and is made only
// when the referenced-id set (null: every id) contains its id; "midi.last_message" is always
// made. Missing members of the record are skipped. The commands (each may be null, none
// owned) follow the proxies' value changes until the model is cleared: the state-changed and
// metadata-changed ones those of the writable objects (the metadata-changed one not those of
// a two-state input param) and their meta-data values, the CC ones those of the input and
// output controller settings. Runs on the model's thread.
void ExportPluginObjectsToModel(const IPluginGUIConnections& connections, AppEngine::ISkinModel& model,
                                AppEngine::ISkinModelExposure* pReferencedIds, Core::ICommand* pStateChanged,
                                Core::ICommand* pMetadataChanged, Core::ICommand* pInputCCChanged,
                                Core::ICommand* pOutputCCChanged, bool pollValues);

// Subscribes both commands (each may be null) to the value-changed events of every meta-data
// value of the description, nested descriptions included, as made for the model's thread
// invoker; the event sources and subscriptions belong to the model. False when the
// description has no meta data or both commands are null.
bool HookMetadataValueEvents(AppEngine::ISkinModel& model, const DataModel::IConstObjectInfo& info,
                             Core::ICommand* pFirst, Core::ICommand* pSecond);

} // namespace Vantry::Audio::Plugin

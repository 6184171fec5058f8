#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginSetup.h"

namespace Vantry::Containers {
class INamedAttributes;
}

namespace Vantry::Core {
class ICommand;
class IMessageLog;
} // namespace Vantry::Core

namespace Vantry::AppEngine {
class ISkinModel;
}

namespace Vantry::Audio::Plugin {

class IAudioPluginDataPath;
class IPluginGUIConnections;

// Loads the instance model's description: the "PLUGIN_*" defines, the hook, the pre-parse
// pass, the plug-in's objects that the document names, the exposed objects of the shared and
// global models (each may be null), then the build. The document may include files of the
// plug-in's factory and user data folders. False when the pre-parse failed (nothing is then
// exported), else the result of the parse. Runs on the model's thread.
bool LoadPluginModel(const char* pPath, AppEngine::ISkinModel& model, const IPluginGUIConnections& connections,
                     Core::IMessageLog& log, Core::ICommand* pStateChanged, Core::ICommand* pMetadataChanged,
                     AppEngine::ISkinModel* pSharedModel, AppEngine::ISkinModel* pGlobalModel,
                     ModelFactoryHook hook);

// Parses a model description into the model, without defines or exports; the data folders of
// the paths (may be null) are further include roots, as for LoadPluginModel.
bool LoadModelWithoutExports(const char* pPath, AppEngine::ISkinModel& model, Core::IMessageLog& log,
                             ModelFactoryHook hook, const IAudioPluginDataPath* pPaths = nullptr);

// Sets the "PLUGIN_*" constants of the record in the define set: the audio channel counts and
// product texts when the record has their descriptions, the data folders when it has the data
// paths, and the counts of the plug-in's objects ("0" for a collection it lacks).
void DefinePluginSkinConstants(const IPluginGUIConnections& connections, Containers::INamedAttributes& defines);

} // namespace Vantry::Audio::Plugin

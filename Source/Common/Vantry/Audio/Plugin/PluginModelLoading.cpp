/*
 * Loads a skin model from its description file, either joined to a plug-in instance or on its own.
 * For an instance, the constants are defined first, a pre-parse finds the ids the document uses,
 * the matching objects are put into the model, and only then is the document built against them.
 * The stand-alone path goes straight to the build. Both create a parser and a factory for the one
 * call and apply the same include roots, script engine and hook.
 */
#include "Vantry/Audio/Plugin/PluginModelLoading.h"

#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/SkinModelObjectsExport.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/IPluginGUIConnections.h"
#include "Vantry/Audio/Plugin/PluginObjectsExport.h"
#include "Vantry/Containers/INamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/IntToString.h"

namespace Vantry::Audio::Plugin {

namespace {

// Called before any parsing, because the roots decide which folders the document may include from.
void AddIncludeRoots(AppEngine::CSkinParser& parser, const IAudioPluginDataPath* pPaths)
{
    if (pPaths == nullptr)
        return;
    for (const char* pFolder : {pPaths->GetFactoryDataPath(), pPaths->GetUserDataPath()})
    {
        // Either folder may be missing on its own; the other is still added.
        if (pFolder != nullptr && *pFolder != '\0')
            parser.AddAllowedIncludeRoot(pFolder);
    }
}

// Defines hold texts, so a count of 12 is stored as "12".
void DefineCount(Containers::INamedAttributes& defines, const char* pName, int count)
{
    Core::CCharString text("0");
    CoreUtilities::IntToString(count, text);
    defines.SetValue(pName, text.GetString());
}

// A template because the collections have different element types and share only GetCount. A null
// collection counts as 0, which keeps its constant defined.
template <class Collection>
int CountOf(const Collection* pCollection)
{
    return pCollection != nullptr ? pCollection->GetCount() : 0;
}

// Returns the argument itself or a literal, so there is nothing to free and the result lives no
// longer than the caller's text.
const char* TextOrEmpty(const char* pText)
{
    return pText != nullptr ? pText : "";
}

} // namespace

// The first three groups are skipped when their description is null, which leaves earlier defines
// of those names untouched; the object counts are set in every case.
void DefinePluginSkinConstants(const IPluginGUIConnections& connections, Containers::INamedAttributes& defines)
{
    if (const DSP::IProcessInfo* pProcess = connections.GetProcessInfo())
    {
        // These are the channels the plug-in describes, not the ones connected now, which the
        // model sees as params instead.
        DefineCount(defines, "PLUGIN_AUDIO_INPUTS_COUNT", pProcess->GetInputInfos().GetCount());
        DefineCount(defines, "PLUGIN_AUDIO_OUTPUTS_COUNT", pProcess->GetOutputInfos().GetCount());
    }
    if (const DSP::IConstFilterProductInfo* pProduct = connections.GetProductInfo())
    {
        defines.SetValue("PLUGIN_NAME", TextOrEmpty(pProduct->GetName()));
        defines.SetValue("PLUGIN_VERSION", TextOrEmpty(pProduct->GetVersion()));
        defines.SetValue("PLUGIN_COPYRIGHT", TextOrEmpty(pProduct->GetLegalNotice()));
        defines.SetValue("PLUGIN_MANUFACTURER", TextOrEmpty(pProduct->GetManufacturer()));
    }
    if (const IAudioPluginDataPath* pPaths = connections.GetFilePaths())
    {
        defines.SetValue("PLUGIN_USER_DOCUMENTS_PATH", TextOrEmpty(pPaths->GetUserDataPath()));
        defines.SetValue("PLUGIN_DATA_PATH", TextOrEmpty(pPaths->GetFactoryDataPath()));
    }
    // Taken from the same collections that the export walks: with 3 input params the constant is
    // "3" and the ids run from "dsp.input0" to "dsp.input2".
    DefineCount(defines, "PLUGIN_INPUT_PARAMS_COUNT", CountOf(connections.GetInputParams()));
    DefineCount(defines, "PLUGIN_INPUT_STRINGS_COUNT", CountOf(connections.GetInputStrings()));
    DefineCount(defines, "PLUGIN_INPUT_CURVES_COUNT", CountOf(connections.GetInputCurves()));
    DefineCount(defines, "PLUGIN_INPUT_SURFACES_COUNT", CountOf(connections.GetInputSurfaces()));
    DefineCount(defines, "PLUGIN_INPUT_CUSTOM_PROPERTIES_COUNT", CountOf(connections.GetInputCustomProperties()));
    DefineCount(defines, "PLUGIN_OUTPUT_PARAMS_COUNT", CountOf(connections.GetOutputParams()));
    DefineCount(defines, "PLUGIN_PRIVATE_OUTPUT_PARAMS_COUNT", CountOf(connections.GetPrivateOutputParams()));
    DefineCount(defines, "PLUGIN_OUTPUT_STRINGS_COUNT", CountOf(connections.GetOutputStrings()));
    DefineCount(defines, "PLUGIN_OUTPUT_CURVES_COUNT", CountOf(connections.GetOutputCurves()));
    DefineCount(defines, "PLUGIN_OUTPUT_SURFACES_COUNT", CountOf(connections.GetOutputSurfaces()));
    DefineCount(defines, "PLUGIN_OUTPUT_CUSTOM_PROPERTIES_COUNT", CountOf(connections.GetOutputCustomProperties()));
}

bool LoadPluginModel(const char* pPath, AppEngine::ISkinModel& model, const IPluginGUIConnections& connections,
                     Core::IMessageLog& log, Core::ICommand* pStateChanged, Core::ICommand* pMetadataChanged,
                     AppEngine::ISkinModel* pSharedModel, AppEngine::ISkinModel* pGlobalModel,
                     ModelFactoryHook hook)
{
    // Declared before the factory, which is given its address; locals are destroyed in reverse
    // order, so the parser outlives the factory.
    AppEngine::CSkinParser parser(&log);
    AddIncludeRoots(parser, connections.GetFilePaths());
    AppEngine::CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // The plug-in's own model descriptions are trusted.
    factory.SetScriptEngineFactory(&AppEngineAngelScript::CASAppScriptEngineFactory::GetFullFactory());
    // Must come before the pre-parse, so that both passes see the same constants, and before the
    // hook, which can then still alter them.
    DefinePluginSkinConstants(connections, factory.GetDefines());
    if (hook != nullptr)
        hook(&factory, pPath);
    // This pass collects the referenced ids used as the filter below; stopping here leaves the
    // model without any exported objects.
    if (!factory.PreParseModel(pPath))
        return false;

    AppEngine::ISkinModelExposure& referencedIds = model.GetReferencedIds();
    // No commands for controller setting changes are passed, and the proxies are created with
    // polling off.
    ExportPluginObjectsToModel(connections, model, &referencedIds, pStateChanged, pMetadataChanged, nullptr,
                               nullptr, false);
    // Shared objects are offered before global ones, through the same filter as the plug-in's own.
    for (const AppEngine::ISkinModel* pSource : {pSharedModel, pGlobalModel})
    {
        if (pSource != nullptr)
            AppEngine::ExportExposedModelObjects(model, *pSource, &referencedIds);
    }
    // Last, because the document's references are resolved against the objects exported above.
    return factory.ParseModel(pPath, true);
}

// With no pre-parse there is no list of referenced ids, and the document can use no "PLUGIN_*"
// constant unless the hook defines it.
bool LoadModelWithoutExports(const char* pPath, AppEngine::ISkinModel& model, Core::IMessageLog& log,
                             ModelFactoryHook hook, const IAudioPluginDataPath* pPaths)
{
    AppEngine::CSkinParser parser(&log);
    AddIncludeRoots(parser, pPaths);
    AppEngine::CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // The plug-in's own model descriptions are trusted.
    factory.SetScriptEngineFactory(&AppEngineAngelScript::CASAppScriptEngineFactory::GetFullFactory());
    // Runs after the script engine is set and before the parse, so it can still change the
    // factory's set-up.
    if (hook != nullptr)
        hook(&factory, pPath);
    return factory.ParseModel(pPath, true);
}

} // namespace Vantry::Audio::Plugin

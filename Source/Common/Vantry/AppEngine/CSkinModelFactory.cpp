/*
 * Turns a model document into the objects, links and scripts of a skin model. The parser calls the
 * element handlers registered here; these fill the registry and queue commands, and the end of the
 * MODEL element runs BuildModel, which works through the queues in a fixed order and then cleans
 * up. A pre-parse pass can run first over the same file. With a target model set, the same
 * machinery builds a single collection item: the objects live in the item's model and are
 * registered in the target too. The id sets and the registry used during a build are cached
 * pointers into the build model, so they have to be taken again when the target changes.
 */
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CForEachSkinCollection.h"
#include "Vantry/AppEngine/CSkinCollection.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/ICustomActionFactory.h"
#include "Vantry/System/CanonicalPaths.h"
#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/AppEngine/ModelActions/CPCAnalyzeAction.h"
#include "Vantry/AppEngine/ModelActions/CPCSynthesizeAction.h"
#include "Vantry/AppEngine/ModelActions/CScanDirectoryAction.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TArgReturnCommand.h"
#include "Vantry/Core/TReturnCommand.h"

#include <cfloat>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// The build pass's start handlers, in the order they are registered.
constexpr const char* kModelElement = "MODEL";

// The registry's (id, object) pairs, in registry order.
template <class F>
void ForEachObject(const IAppObjectsDictionary& registry, F f)
{
    // Names and objects come from two iterators advanced in step, so the pairing relies on both
    // listing the registry in the same order.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(registry.CreateNameIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(registry.CreateIterator());
    if (!names || !objects)
        return;
    names->Begin();
    objects->Begin();
    for (; !names->IsEnd() && !objects->IsEnd(); names->Next(), objects->Next())
        f(names->GetValue(), objects->GetValue());
}

// ForEachObject for a visit that has no use for derived objects not made yet, except under
// the ids that wanted admits.
template <class F>
void ForEachObjectUnder(const IAppObjectsDictionary& registry, const std::function<bool(std::string_view)>& wanted,
                        F f)
{
    // The filter only saves work. Another kind of registry is walked in full, so the visitor must
    // still check each id itself.
    if (const auto* pRegistry = dynamic_cast<const CAppObjectsDictionary*>(&registry))
        pRegistry->ForEachEntry(wanted, f);
    else
        ForEachObject(registry, f);
}

// Whether the set may hold an id under the given one; an unknown kind of set may.
bool MayContainUnder(const ISkinModelExposure* pIds, std::string_view id)
{
    // A null pointer also fails the cast and gives true. A needless true costs a visit, whereas a
    // wrong false would lose an object.
    const auto* pExposure = dynamic_cast<const CSkinModelExposure*>(pIds);
    return !pExposure || pExposure->MayContainIdUnder(id);
}

} // namespace

CSkinModelFactory::CSkinModelFactory(Core::IMessageLog* pLog, CSkinParser* pParser, ISkinModel* pModel,
                                     ISkinModel* pTargetModel)
    : m_pLog(pLog), m_pParser(pParser), m_pModel(pModel), m_pTargetModel(pTargetModel)
{
    // Needs a build model at once, so a model must have been passed in.
    TakeTargetSets();
    // Skins are user content: their models get sandboxed script engines. A loader that knows
    // its document is trusted (the plug-in's factory data, the user's installed skins) switches
    // the model to the full factory before the build pass.
    if (!m_pTargetModel && m_pModel)
        m_pModel->SetScriptEngineFactory(&AppEngineAngelScript::CASAppScriptEngineFactory::GetSandboxedFactory());
    // The parser's defines are taken first; the two set below are then applied on top of them.
    ImportParserDefines();
    // DBL_MAX printed with "%f" takes 309 digits, a point and six decimals, 316 characters in all,
    // which fits the buffer.
    char text[400];
    std::snprintf(text, sizeof text, "%f", DBL_MAX);
    SetDefine("_PARAM_MAX_", text);
    // Gives 9007199254740992; up to that value a double represents each whole number exactly.
    std::snprintf(text, sizeof text, "%llu", 1ULL << 53);
    SetDefine("_PARAM_MAX_INT_", text);
    AddCustomActionFactory("PCAnalyze", new ModelActions::CPCAnalyzeActionFactory, true);
    AddCustomActionFactory("PCSynthesize", new ModelActions::CPCSynthesizeActionFactory, true);
    AddCustomActionFactory("PCProject", new ModelActions::CPCProjectActionFactory, true);
    AddCustomActionFactory("ScanDirectory", new ModelActions::CScanDirectoryActionFactory, true);
    RegisterElementHandlers();
}

CSkinModelFactory::~CSkinModelFactory()
{
    // Commands still queued here are dropped without being run, before the custom action factories
    // go.
    Clean();
    m_RegisteredFactories.clear();
    m_BuiltInFactories.clear();
}

void CSkinModelFactory::TakeTargetSets()
{
    // The three pointers refer into the build model, so it has to outlive their use here.
    ISkinModel& model = GetBuildModel();
    m_pObjects = &model.GetObjects();
    m_pReferencedIds = &model.GetReferencedIds();
    m_pScriptExposedIds = &model.GetScriptExposedIds();
}

void CSkinModelFactory::ImportParserDefines()
{
    if (!m_pParser)
        return;
    m_Defines.CopyFrom(m_pParser->GetDefines());
}

void CSkinModelFactory::LogMessage(int type, const char* pText) const
{
    if (m_pLog)
        m_pLog->Log(type, pText, 0);
}

bool CSkinModelFactory::InsertFactory(CustomActionFactories& table, const char* pName, ICustomActionFactory* pFactory,
                                      bool owned)
{
    if (pFactory)
        pFactory->SetMessageLog(m_pLog);
    // The entry receives the factory before the name is checked. When the name is empty or already
    // taken, that entry is destroyed on return, so a caller that passed ownership must not count
    // on the factory after a false result.
    auto pEntry = std::make_unique<CustomActionFactoryEntry>();
    InitCustomActionFactoryEntry(*pEntry, this, pName, pFactory, owned);
    if (!pName || !*pName || table.find(pEntry->name) != table.end())
        return false;
    Core::CCharString name(pName);
    table.emplace(std::move(name), std::move(pEntry));
    return true;
}

bool CSkinModelFactory::RegisterCustomActionFactory(const char* pName, ICustomActionFactory* pFactory, bool owned)
{
    return InsertFactory(m_RegisteredFactories, pName, pFactory, owned);
}

bool CSkinModelFactory::AddCustomActionFactory(const char* pName, ICustomActionFactory* pFactory, bool owned)
{
    return InsertFactory(m_BuiltInFactories, pName, pFactory, owned);
}

bool CSkinModelFactory::UnregisterCustomActionFactory(const char* pName)
{
    if (!pName)
        return false;
    // Just the registered table is touched. If a built-in factory has the same name, FindFactory
    // returns that one from now on.
    return m_RegisteredFactories.erase(Core::CCharString(pName)) != 0;
}

CustomActionFactoryEntry* CSkinModelFactory::FindFactory(const char* pType)
{
    if (!pType)
        return nullptr;
    const Core::CCharString type(pType);
    // Registered factories are searched first, so one of them can stand in for a built-in factory
    // of the same name.
    if (auto found = m_RegisteredFactories.find(type); found != m_RegisteredFactories.end())
        return found->second.get();
    if (auto found = m_BuiltInFactories.find(type); found != m_BuiltInFactories.end())
        return found->second.get();
    return nullptr;
}

void CSkinModelFactory::SetDefine(const char* pName, const char* pValue)
{
    // A null value is stored as an empty text, so the define still exists; a define without a name
    // is ignored.
    if (pName && *pName)
        m_Defines.SetValue(pName, pValue ? pValue : "");
}

IAppScriptEngineFactory* CSkinModelFactory::SetScriptEngineFactory(IAppScriptEngineFactory* pFactory)
{
    return GetBuildModel().SetScriptEngineFactory(pFactory);
}

void CSkinModelFactory::SetTargetModel(ISkinModel* pTargetModel)
{
    m_pTargetModel = pTargetModel;
    // The build model depends on the target, so the cached registry and id sets must follow it.
    // Otherwise handlers would go on filling those of the former model.
    TakeTargetSets();
}

void CSkinModelFactory::SetSkinUI(Core::ICapture* pSkinUI)
{
    m_pSkinUI = pSkinUI;
}

IAppScriptEngine* CSkinModelFactory::GetScriptEngine()
{
    if (m_bScriptEnginesWithheld)
        return nullptr;
    IAppScriptEngine* pEngine = GetBuildModel().GetScriptEngine();
    // A sandboxed engine reads the files of the documents that feed it: their folder trees and
    // the plug-in's data folders.
    auto* pScripts = dynamic_cast<AppEngineAngelScript::CASAppScriptEngine*>(pEngine);
    // Done at each call, so folders the parser has gained since the last one are passed on as
    // well. An engine with another profile is left as it is.
    if (pScripts != nullptr && m_pParser != nullptr &&
        pScripts->GetEngine().GetProfile() == AngelScriptEngine::CASEngine::EProfile::kSandboxed)
        pScripts->GetEngine().AddReadableFolders(m_pParser->GetScriptReadableFolders());
    return pEngine;
}

bool CSkinModelFactory::IsDocumentUntrusted()
{
    // With the engines withheld the answer does not depend on the model's factory.
    if (m_bScriptEnginesWithheld)
        return true;
    // The build model's factory, read without changing it.
    ISkinModel& model = GetBuildModel();
    // The setter returns the previous factory, so it is read by setting null and putting it
    // straight back. Nothing may ask the model for an engine between these two lines.
    IAppScriptEngineFactory* pEngines = model.SetScriptEngineFactory(nullptr);
    model.SetScriptEngineFactory(pEngines);
    const auto* pFull = dynamic_cast<const AppEngineAngelScript::CASAppScriptEngineFactory*>(pEngines);
    // No factory, or one of an unknown kind, counts as untrusted; just the full profile gives
    // false.
    return pFull == nullptr || pFull->GetProfile() != AngelScriptEngine::CASEngine::EProfile::kFull;
}

const std::vector<std::string>* CSkinModelFactory::GetConfinedFolders()
{
    // Null means that no confinement applies. An empty list is different: confinement applies and
    // no folder is allowed, which is also the result without a parser.
    if (!IsDocumentUntrusted())
        return nullptr;
    m_ConfinedFolders.clear();
    if (m_pParser != nullptr)
        for (const std::string& folder : m_pParser->GetScriptReadableFolders())
        {
            // A folder whose canonical path comes back empty is left out of the list.
            std::string canonical = System::CanonicalPath(folder.c_str());
            if (!canonical.empty())
                m_ConfinedFolders.push_back(std::move(canonical));
        }
    // The list is a member rebuilt by the next call, so callers should not hold on to its
    // elements.
    return &m_ConfinedFolders;
}

IAppScriptEngine* CSkinModelFactory::GetScriptEngineIfMade() const
{
    // BuildModel asks here instead of GetScriptEngine, so finishing a build does not itself
    // request an engine or add readable folders.
    return m_bScriptEnginesWithheld ? nullptr : (m_pTargetModel ? m_pTargetModel : m_pModel)->GetScriptEngineIfMade();
}

void CSkinModelFactory::SetStartHandler(const char* pName, StartMember member)
{
    // The command refers back to this factory, so the parser must not run elements through it once
    // the factory is gone.
    if (m_pParser)
        m_pParser->SetElementStartHandler(
            pName, new Core::TArgReturnCommand<CSkinModelFactory, bool, const IConstNamedAttributes&>(this, member));
}

void CSkinModelFactory::SetEndHandler(const char* pName, EndMember member)
{
    if (m_pParser)
        m_pParser->SetElementEndHandler(pName, new Core::TReturnCommand<CSkinModelFactory, bool>(this, member));
}

void CSkinModelFactory::RegisterElementHandlers()
{
    // The element families add their start handlers here, in the table's order.
    SetStartHandler(kModelElement, &CSkinModelFactory::OnModelStart);
    SetEndHandler(kModelElement, &CSkinModelFactory::OnModelEnd);
    SetStartHandler("PARAM_LINK", &CSkinModelFactory::OnParamLinkStart);
    SetStartHandler("PARAM_TO_STRING_LINK", &CSkinModelFactory::OnParamToStringLinkStart);
    SetStartHandler("PARAM_MULTI_LINK", &CSkinModelFactory::OnParamMultiLinkStart);
    SetStartHandler("PARAM_CONNECTION", &CSkinModelFactory::OnParamConnectionStart);
    SetStartHandler("CURVE_LINK", &CSkinModelFactory::OnCurveLinkStart);
    SetStartHandler("SURFACE_LINK", &CSkinModelFactory::OnSurfaceLinkStart);
    SetStartHandler("CURVE_MULTI_LINK", &CSkinModelFactory::OnCurveMultiLinkStart);
    SetStartHandler("STRING_LINK", &CSkinModelFactory::OnStringLinkStart);
    SetStartHandler("STRING_MULTI_LINK", &CSkinModelFactory::OnStringMultiLinkStart);
    SetStartHandler("PARAM_ANIMATED_LINK", &CSkinModelFactory::OnParamAnimatedLinkStart);
    SetStartHandler("PROPERTY_LINK", &CSkinModelFactory::OnPropertyLinkStart);
    SetStartHandler("PARAM", &CSkinModelFactory::OnParamStart);
    SetStartHandler("FORMULA_PARAM", &CSkinModelFactory::OnFormulaParamStart);
    SetStartHandler("PARAM_ANIMATOR", &CSkinModelFactory::OnParamAnimatorStart);
    SetStartHandler("CURVE", &CSkinModelFactory::OnCurveStart);
    SetStartHandler("FORMULA_CURVE", &CSkinModelFactory::OnFormulaCurveStart);
    SetStartHandler("CURVE_FROM_PARAM_OVER_TIME", &CSkinModelFactory::OnCurveFromParamOverTimeStart);
    SetStartHandler("CURVE_VALUE_PARAM", &CSkinModelFactory::OnCurveValueParamStart);
    SetStartHandler("SURFACE", &CSkinModelFactory::OnSurfaceStart);
    SetStartHandler("FORMULA_SURFACE", &CSkinModelFactory::OnFormulaSurfaceStart);
    SetStartHandler("SURFACE_FROM_CURVE_OVER_TIME", &CSkinModelFactory::OnSurfaceFromCurveOverTimeStart);
    SetStartHandler("SURFACE_VALUE_PARAM", &CSkinModelFactory::OnSurfaceValueParamStart);
    SetStartHandler("STRING", &CSkinModelFactory::OnStringStart);
    SetStartHandler("FUNCTION_INVOKE_ACTION", &CSkinModelFactory::OnFunctionInvokeActionStart);
    SetStartHandler("ACTION", &CSkinModelFactory::OnActionStart);
    SetStartHandler("ACTION_TRIGGER", &CSkinModelFactory::OnActionTriggerStart);
    SetStartHandler("TIMER", &CSkinModelFactory::OnTimerStart);
    SetStartHandler("PROPERTY", &CSkinModelFactory::OnPropertyStart);
    SetStartHandler("CONST_PROPERTY_SELECTOR", &CSkinModelFactory::OnPropertySelectorStart);
    // Two element names share one handler, so both spellings behave alike.
    SetStartHandler("PERSISTENT_PARAMS", &CSkinModelFactory::OnPersistentObjectsStart);
    SetStartHandler("PERSISTENT_OBJECTS", &CSkinModelFactory::OnPersistentObjectsStart);
    SetStartHandler("EXPOSED_OBJECTS", &CSkinModelFactory::OnExposedObjectsStart);
    SetStartHandler("COLLECTION", &CSkinModelFactory::OnCollectionStart);
    // COLLECTION and FOREACH need an end handler besides MODEL because the item factory is
    // attached when the element closes.
    SetEndHandler("COLLECTION", &CSkinModelFactory::OnModelCollectionEnd);
    SetStartHandler("FOREACH", &CSkinModelFactory::OnForEachStart);
    SetEndHandler("FOREACH", &CSkinModelFactory::OnModelForEachEnd);
    SetStartHandler("GROUP", &CSkinModelFactory::OnGroupStart);
    SetStartHandler("SCRIPT", &CSkinModelFactory::OnScriptStart);
    SetStartHandler("SCRIPT_OBJECT_CLASS", &CSkinModelFactory::OnScriptObjectClassStart);
}

void CSkinModelFactory::ExportDefinesToParser()
{
    if (!m_pParser)
        return;
    // Both passes do this after Reset and before ParseFile, so they read the document with the
    // same defines.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_Defines.CreateNamesIterator());
    if (!names)
        return;
    for (names->Begin(); !names->IsEnd(); names->Next())
        m_pParser->SetDefine(names->GetValue(), m_Defines.GetValue(names->GetValue()));
}

bool CSkinModelFactory::PreParseModel(const char* pPath)
{
    if (!m_pParser)
        return false;
    m_pParser->Reset();
    m_pParser->SetRootElementName(kModelElement);
    LogMessage(Core::IMessageLog::kInfo, "Pre-Parsing the model...");
    RegisterPreParseHandlers();
    ExportDefinesToParser();
    // Remembered so that ParseModel does not run the pass again; Clean resets it after a build.
    m_bPreParsed = m_pParser->ParseFile(pPath);
    return m_bPreParsed;
}

bool CSkinModelFactory::ParseModel(const char* pPath, bool preParseFirst)
{
    if (!m_pParser)
        return false;
    if (!m_bPreParsed && preParseFirst)
    {
        if (!PreParseModel(pPath))
        {
            LogMessage(Core::IMessageLog::kError, "Fatal error: model parsing failed");
            return false;
        }
    }
    else
    {
        // Reached when this call runs no pre-parse. The pattern "*" makes the set match any id, so
        // no object is taken for unreferenced.
        m_pReferencedIds->AddId("*");
    }
    LogMessage(Core::IMessageLog::kInfo, "Parsing the model...");
    m_pParser->Reset();
    m_pParser->SetRootElementName(kModelElement);
    // The pre-parse registers handlers of its own, so the ones for building have to be set again
    // before the second reading.
    RegisterElementHandlers();
    ExportDefinesToParser();
    if (!m_pParser->ParseFile(pPath))
    {
        LogMessage(Core::IMessageLog::kError, "Fatal error: model parsing failed");
        return false;
    }
    return true;
}

bool CSkinModelFactory::OnModelStart(const IConstNamedAttributes& attributes)
{
    // False marks an ordinary build; collection items call CreateBuiltInObjects directly and can
    // pass true for a prototype.
    return CreateBuiltInObjects(attributes, false);
}

bool CSkinModelFactory::OnModelEnd()
{
    return BuildModel();
}

bool CSkinModelFactory::RunCommands(std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>>& commands)
{
    bool result = true;
    // Taken out first: a command may queue another, which then waits for the next build.
    std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>> running;
    running.swap(commands);
    // Execute stands before the && so that the remaining commands still run after one has failed;
    // a single failure makes the whole result false.
    for (auto& pCommand : running)
        result = pCommand->Execute() && result;
    return result;
}

// The stages depend on each other: pre-link commands, collections and script declarations, stored
// objects and script compilation, collection counts, links, post-build commands. A failure is
// carried along in the result, but later stages still run, except for the count setups.
bool CSkinModelFactory::BuildModel()
{
    bool result = true;
    ISkinModel& model = GetBuildModel();
    if (m_pTargetModel)
    {
        // An item's objects enter the target's registry before any stage runs, so commands can
        // find them there by id. One refused id fails the build without stopping the others.
        IAppObjectsDictionary& target = m_pTargetModel->GetObjects();
        ForEachObject(m_pModel->GetObjects(), [&](const char* pId, Runtime::IDynamicObject* pObject) {
            result = target.Add(pId, pObject, false) && result;
        });
    }

    LogMessage(Core::IMessageLog::kInfo, "Pre-Linking objects (managing dynamic collections)...");
    result = RunCommands(m_PreLinkCommands) && result;

    // An item build has a target model and skips this block, unless it is a template build.
    if (!m_pTargetModel || m_bTemplateBuild)
    {
        LogMessage(Core::IMessageLog::kInfo, "Pre-Compiling Collections...");
        for (CSkinCollectionBase* pCollection : m_Collections)
            result = pCollection->PreCompile() && result;
        IAppScriptEngine* pEngine = GetScriptEngineIfMade();
        if (pEngine && !m_pTargetModel)
        {
            LogMessage(Core::IMessageLog::kInfo, "Pre-Compiling Script Model...");
            // A temporary dictionary collects what the scripts may name: the exposed objects of
            // the registry and those the model already lists as exposed.
            CAppObjectsDictionary declared;
            const auto exposed = [&](std::string_view id) { return MayContainUnder(m_pScriptExposedIds, id); };
            ForEachObjectUnder(model.GetObjects(), exposed, [&](const char* pId, Runtime::IDynamicObject* pObject) {
                if (m_pScriptExposedIds->Contains(pId))
                    declared.Add(pId, pObject, false);
            });
            ForEachObject(model.GetScriptExposedObjects(), [&](const char* pId, Runtime::IDynamicObject* pObject) {
                declared.Add(pId, pObject, false);
            });
            // The declaration happens while the prototype items are still in place; they are taken
            // down just after it.
            result = pEngine->DeclareObjects(declared, m_pLog) && result;
        }
        if (!m_bTemplateBuild)
        {
            // Two separate loops, so that each prototype is disconnected before the first one is
            // removed.
            for (CSkinCollectionBase* pCollection : m_Collections)
                pCollection->DisconnectPrototypeItem();
            for (CSkinCollectionBase* pCollection : m_Collections)
                pCollection->RemovePrototypeItem();
        }
        // The list holds plain pointers, so clearing it deletes no collection.
        m_Collections.clear();
    }

    if (!m_bTemplateBuild)
    {
        LogMessage(Core::IMessageLog::kInfo, "Storing objects information...");
        // An id passes if either set may want something at or below it; the exact tests follow
        // inside the visit.
        const auto kept = [&](std::string_view id) {
            return m_PersistentIds.MayContainIdUnder(id) || MayContainUnder(m_pScriptExposedIds, id);
        };
        // Over a registry that lists without making what it holds back, two empty sets find nothing.
        const auto* pExposed = dynamic_cast<const CSkinModelExposure*>(m_pScriptExposedIds);
        // The walk is skipped only when both sets are known to be empty and the registry is of the
        // known kind. An exposure set of another type cannot be judged here, so the walk then
        // takes place.
        const bool nothingKept = m_PersistentIds.IsEmpty() && pExposed && pExposed->IsEmpty() &&
                                 dynamic_cast<const CAppObjectsDictionary*>(&m_pModel->GetObjects());
        if (!nothingKept)
            ForEachObjectUnder(m_pModel->GetObjects(), kept, [&](const char* pId, Runtime::IDynamicObject* pObject) {
                // An object can be persistent and exposed at once. The ids come from the own
                // model, but the entries go to the build model, which for an item is not the same
                // one.
                if (m_PersistentIds.Contains(pId))
                    model.AddPersistentObject(pId, pObject, true);
                if (m_pScriptExposedIds->Contains(pId))
                    model.AddScriptExposedObject(pId, pObject);
            });
        if (IAppScriptEngine* pEngine = GetScriptEngineIfMade())
        {
            // For an item build the exposed objects are not handed to the engine again; the engine
            // is just built.
            if (!m_pTargetModel)
            {
                LogMessage(Core::IMessageLog::kInfo, "Building Script Model...");
                result = pEngine->ExposeObjects(model.GetScriptExposedObjects(), m_pLog) && result;
            }
            LogMessage(Core::IMessageLog::kInfo, "Compiling Scripts...");
            result = pEngine->Build(m_pLog) && result;
        }
    }

    LogMessage(Core::IMessageLog::kInfo, "Setting up collections count...");
    std::vector<std::unique_ptr<Core::ICommand>> countSetups;
    // Moved out first, so a setup queued while these run waits for a later build.
    countSetups.swap(m_CollectionCountSetups);
    // Setting a count can create items, whose objects enter the registry, so this comes before the
    // links that may name them. After a failure the setups are discarded unrun.
    if (result && !m_bTemplateBuild)
        for (auto& pSetup : countSetups)
            pSetup->Execute();
    countSetups.clear();

    LogMessage(Core::IMessageLog::kInfo, "Linking objects...");
    result = RunCommands(m_LinkCommands) && result;
    LogMessage(Core::IMessageLog::kInfo, "Executing Post Build Commands");
    result = RunCommands(m_PostBuildCommands) && result;
    LogMessage(Core::IMessageLog::kInfo, "Cleaning...");
    // Must follow the storing stage above, since it empties the persistent ids.
    Clean();

    if (!m_bTemplateBuild)
    {
        // The saved state goes in before the model is enabled, so the model does not start with
        // values that are about to be replaced.
        if (m_pModelState)
            m_pModel->LoadState(*m_pModelState);
        if (m_bEnableAfterBuild)
            m_pModel->SetEnabled(true);
    }
    return result;
}

void CSkinModelFactory::Clean()
{
    // Runs at the end of each build and from the destructor. The pre-parse flag goes as well, so
    // the next ParseModel can gather its ids afresh.
    m_PersistentIds.Clear();
    m_bPreParsed = false;
    m_ScriptSourceCounter.clear();
    m_PreLinkCommands.clear();
    m_CollectionCountSetups.clear();
    m_LinkCommands.clear();
    m_PreParsedConstants.clear();
    m_PreParsedFunctions.clear();
    m_PreParsedBinaryFunctions.clear();
}

// Takes ownership of the item factory in both cases: it goes to the open collection, or is deleted
// if none is open. The result is true either way, so an end element without an open collection
// does not stop the parse.
template <class C>
bool CSkinModelFactory::AttachToOpen(C*& pOpen, ISkinCollectionItemFactory* pItemFactory)
{
    // The open pointer is cleared before attaching, so a second end element cannot attach to the
    // same collection.
    C* pCollection = std::exchange(pOpen, nullptr);
    if (!pCollection)
    {
        delete pItemFactory;
        return true;
    }
    pCollection->AttachItemFactory(pItemFactory);
    return true;
}

bool CSkinModelFactory::OnCollectionEnd(ISkinCollectionItemFactory* pItemFactory)
{
    return AttachToOpen(m_pOpenCollection, pItemFactory);
}

bool CSkinModelFactory::OnForEachEnd(ISkinCollectionItemFactory* pItemFactory)
{
    return AttachToOpen(m_pOpenForEach, pItemFactory);
}

void CSkinModelFactory::AddPersistentId(const char* pId)
{
    m_PersistentIds.AddId(pId);
}

void CSkinModelFactory::NoteReferencedIdAttribute(const IConstNamedAttributes& attributes, const char* pName)
{
    // A missing attribute adds nothing. In a CSkinModelExposure, noting "a.b" makes "a" count as
    // referenced too.
    if (const char* pValue = attributes.GetValue(pName))
        m_pReferencedIds->AddId(pValue);
}

namespace {

// Both texts into the caller's; the error names the first missing one.
bool ReadEnds(const IConstNamedAttributes& attributes, const char* pFirst, const char* pSecond, const char* pWhat,
              Core::CCharString& first, Core::CCharString& second, const char* pElement, Core::IMessageLog* pLog)
{
    // Both values are read before either is tested, so the caller receives the one that is present
    // even on failure. An attribute with empty text counts as missing.
    first = attributes.GetValue(pFirst);
    second = attributes.GetValue(pSecond);
    if (!first.IsEmpty() && !second.IsEmpty())
        return true;
    if (pLog)
    {
        Core::CCharString text(pElement ? pElement : "");
        text.Append(pWhat);
        text.Append(!second.IsEmpty() ? pFirst : pSecond);
        text.Append(" attribute.");
        pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
    }
    return false;
}

} // namespace

bool CSkinModelFactory::ReadLinkEnds(const IConstNamedAttributes& attributes, Core::CCharString& from,
                                     Core::CCharString& to)
{
    // A PARAM_LINK element with "from" but no "to" logs "PARAM_LINK: invalid link, missing to
    // attribute."; without a parser the element name is left out.
    return ReadEnds(attributes, "from", "to", ": invalid link, missing ", from, to,
                    m_pParser ? m_pParser->GetCurrentElementName() : nullptr, m_pLog);
}

bool CSkinModelFactory::ReadConnectionEnds(const IConstNamedAttributes& attributes, Core::CCharString& id1,
                                           Core::CCharString& id2)
{
    return ReadEnds(attributes, "id1", "id2", ": invalid connection, missing ", id1, id2,
                    m_pParser ? m_pParser->GetCurrentElementName() : nullptr, m_pLog);
}

void CSkinModelFactory::AddIdList(const char* pList, ISkinModelExposure* pSet)
{
    if (!pList)
        return;
    // A null set selects the referenced ids.
    ISkinModelExposure& set = pSet ? *pSet : *m_pReferencedIds;
    std::string piece;
    for (const char* p = pList;; ++p)
    {
        // The terminator is treated like a separator, so the last piece is added too. "a;;b;"
        // yields "a" and "b"; blanks are not trimmed, so "a; b" yields " b" as its second id.
        if (*p == ';' || *p == '\0')
        {
            if (!piece.empty())
                set.AddId(piece.c_str());
            piece.clear();
            if (*p == '\0')
                break;
        }
        else
        {
            piece += *p;
        }
    }
}

void CSkinModelFactory::AddPreLinkCommand(Core::TIReturnCommand<bool>* pCommand)
{
    // The queue owns the command, here and in the other Add functions that take one. These run
    // first in BuildModel, before scripts are declared.
    m_PreLinkCommands.emplace_back(pCommand);
}

void CSkinModelFactory::AddCollectionCountSetup(Core::ICommand* pCommand)
{
    // These commands return no result, so they cannot make a build fail.
    m_CollectionCountSetups.emplace_back(pCommand);
}

void CSkinModelFactory::AddPostBuildCommand(Core::TIReturnCommand<bool>* pCommand)
{
    // Runs last of all the queues, when the links have been made.
    m_PostBuildCommands.emplace_back(pCommand);
}

void CSkinModelFactory::AddCollection(CSkinCollectionBase* pCollection)
{
    // The collection is not owned and must stay alive until BuildModel has finished with the list.
    if (pCollection)
        m_Collections.push_back(pCollection);
}

Core::IMessageLog* CSkinModelFactory::GetMessageLog() const
{
    return m_pLog;
}

ISkinModel& CSkinModelFactory::GetSkinModel()
{
    // This is the model passed to the constructor, even when a target is set; the registry and id
    // sets returned below belong to the build model.
    return *m_pModel;
}

IAppObjectsDictionary& CSkinModelFactory::GetObjects()
{
    return *m_pObjects;
}

ISkinModelExposure& CSkinModelFactory::GetReferencedIds()
{
    return *m_pReferencedIds;
}

ISkinModelExposure& CSkinModelFactory::GetScriptExposedIds()
{
    return *m_pScriptExposedIds;
}

void CSkinModelFactory::AddLinkCommand(Core::TIReturnCommand<bool>* pCommand)
{
    // Runs after the collection counts are set, so a link can refer to objects of items created in
    // that stage.
    m_LinkCommands.emplace_back(pCommand);
}

void CSkinModelFactory::NoteIdSets(const IConstNamedAttributes& attributes, const char* pId)
{
    // Persistent ids are kept in this factory and last until Clean, so they count for one build.
    // Exposed ids go into the build model's own set, which Clean does not touch.
    if (IsAttributeTrue(attributes, "persistent"))
        m_PersistentIds.AddId(pId);
    if (IsAttributeTrue(attributes, "exposed"))
        m_pScriptExposedIds->AddId(pId);
}

} // namespace Vantry::AppEngine

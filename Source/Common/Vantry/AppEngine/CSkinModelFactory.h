#pragma once

#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/AppEngine/Formula/TIParametrizedFunction.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/CustomActionFactoryEntry.h"
#include "Vantry/AppEngine/ICustomActionHost.h"
#include "Vantry/AppEngine/ICustomAppModel.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/DataModel/Objects/MuxFunctions.h"
#include "Vantry/Math/IConstant.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantry::Core {
class ICapture;
class IRefreshTime;
} // namespace Vantry::Core

namespace Vantry::Math {
class IFunction;
template <class F>
class TNFunctionsAggregate;
} // namespace Vantry::Math

namespace Vantry::DataModel {
class CMTSharedMetadata;
class IReverse;
} // namespace Vantry::DataModel

namespace Vantry::DataModel::Objects {
class CParamInfo;
class CParamTextEnumValueBuilderString;
class CParamValueToText;
class IParamInfo;
} // namespace Vantry::DataModel::Objects

namespace Vantry::AppEngine {

class CForEachSkinCollection;
class CGroupModelDispatcher;
class CModelState;
class CSkinCollection;
class CSkinCollectionBase;
class CSkinParser;
class IAppScriptEngine;
class ICustomActionFactory;
class ISkinCollectionItemFactory;

// The model element factory: turns the MODEL elements of an ORBIX document into model
// objects of a skin model. A document is read twice: the pre-parse pass notes the ids the
// document names in the referenced-id set, the build pass makes the named objects and queues
// the connections by id, which the build steps run once the whole document is read. Runs on
// the thread that reads the document; takes no lock.
class CSkinModelFactory : public virtual ICustomAppModel, public virtual ICustomActionHost
{
public:
    // The log, parser and models are not owned; the target model, when given, receives the
    // own model's objects at the end of a build and provides the registry and id sets.
    CSkinModelFactory(Core::IMessageLog* pLog, CSkinParser* pParser, ISkinModel* pModel, ISkinModel* pTargetModel);
    ~CSkinModelFactory() override;

    CSkinModelFactory(const CSkinModelFactory&) = delete;
    CSkinModelFactory& operator=(const CSkinModelFactory&) = delete;

    // Both give the factory the message log, then enter it under the name in the table of
    // factories registered from outside, respectively the built-in table. A null or empty
    // name, or one the table holds, is refused (false): the existing entry stays and the
    // offered factory is destroyed when owned.
    bool RegisterCustomActionFactory(const char* pName, ICustomActionFactory* pFactory, bool owned) override;
    bool AddCustomActionFactory(const char* pName, ICustomActionFactory* pFactory, bool owned);
    // Removes the name from the outside table, destroying the factory when owned; false for a
    // null name or one that table lacks. The built-in table is not touched.
    bool UnregisterCustomActionFactory(const char* pName);
    void SetDefine(const char* pName, const char* pValue) override;
    // Forwarded to the target model, else the own model.
    IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* pFactory) override;

    void SetTargetModel(ISkinModel* pTargetModel);
    ISkinModel* GetTargetModel() const { return m_pTargetModel; }
    // The skin's user capture (not owned) behind "gui.BeginCapture", "gui.EndCapture" and
    // "gui.capturing", which action triggers extend; null for none. It outlives the model.
    void SetSkinUI(Core::ICapture* pSkinUI);
    // Set for the duration of a build pass; applied to the own model at the end of a full build.
    void SetModelState(CModelState* pState) { m_pModelState = pState; }
    // Whether a build enables the model at its end (default true).
    void SetEnableAfterBuild(bool enable) { m_bEnableAfterBuild = enable; }
    bool GetEnableAfterBuild() const { return m_bEnableAfterBuild; }
    // Both null while script engines are withheld from the builds (an untrusted document built
    // into a model whose engine is full).
    IAppScriptEngine* GetScriptEngine();
    IAppScriptEngine* GetScriptEngineIfMade() const;
    void SetScriptEnginesWithheld(bool withheld) { m_bScriptEnginesWithheld = withheld; }
    bool AreScriptEnginesWithheld() const { return m_bScriptEnginesWithheld; }
    // Whether the document being built is of unknown origin: its scripts are withheld or would
    // run in a sandboxed engine (anything but the full engines).
    bool IsDocumentUntrusted();

    void RegisterElementHandlers();
    void RegisterPreParseHandlers();
    void ExportDefinesToParser();
    // The pre-parse pass of a model description file; its result becomes the pre-parsed flag.
    bool PreParseModel(const char* pPath);
    // Loads a model description file: the pre-parse first unless done or not asked for (then
    // every id counts as referenced), then the build pass, which builds at the end of MODEL.
    bool ParseModel(const char* pPath, bool preParseFirst);
    // Start of the root element: disables the model, applies the root's refresh periods,
    // names the model and makes the referenced built-in objects. Always true.
    bool CreateBuiltInObjects(const Containers::IConstNamedAttributes& attributes, bool templateBuild);
    // The build steps; false when one failed (the later steps still run).
    bool BuildModel();
    // Empties the per-build state; defines, factory tables, target model and skin UI stay.
    void Clean();
    // End of a collection element of the UI builder: the open collection takes the item
    // factory; without one the factory is deleted. True.
    bool OnCollectionEnd(ISkinCollectionItemFactory* pItemFactory);
    bool OnForEachEnd(ISkinCollectionItemFactory* pItemFactory);
    // Start of COLLECTION, respectively FOREACH, in a model or a skin: records the content as
    // the items' template, makes and registers the collection and leaves it open.
    bool OnCollectionStart(const Containers::IConstNamedAttributes& attributes);
    bool OnForEachStart(const Containers::IConstNamedAttributes& attributes);
    // GROUP: explicit members join by id at link time, wildcard entries follow the registry.
    bool OnGroupStart(const Containers::IConstNamedAttributes& attributes);
    void AddPersistentId(const char* pId);
    // Notes the attribute's text, when present, in the referenced-id set.
    void NoteReferencedIdAttribute(const Containers::IConstNamedAttributes& attributes, const char* pName);

    // "from" and "to" (respectively "id1" and "id2") into the texts; false, with the error
    // logged, when one of them is missing or empty.
    bool ReadLinkEnds(const Containers::IConstNamedAttributes& attributes, Core::CCharString& from,
                      Core::CCharString& to);
    bool ReadConnectionEnds(const Containers::IConstNamedAttributes& attributes, Core::CCharString& id1,
                            Core::CCharString& id2);
    // Adds every id of a ';' list to the set, the referenced-id set when none is given.
    void AddIdList(const char* pList, ISkinModelExposure* pSet = nullptr);

    // Queue a connection by id on the link commands; the connection is undone (by the undo
    // operation when one is given) when the registry later removes the id.
    template <class Target, class Endpoint>
    void AddConnectCommand(Target* pTarget, void (Target::*operation)(Endpoint*), const char* pId,
                           void (Target::*undo)(Endpoint*) = nullptr)
    {
        auto* pCommand = new TConnectCommand<Target, Endpoint>(&GetObjects(), pTarget, operation, pId, undo);
        pCommand->SetGuardOwner(m_pModel);
        AddLinkCommand(pCommand);
    }
    template <class Target, class Endpoint>
    void AddConnectByRefCommand(Target* pTarget, void (Target::*operation)(Endpoint&), const char* pId)
    {
        auto* pCommand = new TConnectByRefCommand<Target, Endpoint>(&GetObjects(), pTarget, operation, pId);
        pCommand->SetGuardOwner(m_pModel);
        AddLinkCommand(pCommand);
    }
    // The id is also the name passed; the release operation runs when the id is removed.
    template <class Target, class Endpoint>
    void AddConnectByRefWithIdCommand(Target* pTarget, void (Target::*operation)(const char*, Endpoint&),
                                      void (Target::*release)(const char*, const Endpoint&), const char* pId)
    {
        auto* pCommand =
            new TConnectByRefWithIdCommand<Target, Endpoint>(&GetObjects(), pTarget, operation, pId, nullptr, release);
        pCommand->SetGuardOwner(m_pModel);
        AddLinkCommand(pCommand);
    }

    // Queues owned commands: run before the collections are pre-compiled, respectively as the
    // collection counts are set up, respectively after the link commands.
    void AddPreLinkCommand(Core::TIReturnCommand<bool>* pCommand);
    void AddCollectionCountSetup(Core::ICommand* pCommand);
    void AddPostBuildCommand(Core::TIReturnCommand<bool>* pCommand);
    // A collection made in this build (not owned), pre-compiled in the build steps.
    void AddCollection(CSkinCollectionBase* pCollection);

    Core::IMessageLog* GetMessageLog() const override;
    const std::vector<std::string>* GetConfinedFolders() override;
    ISkinModel& GetSkinModel() override;
    IAppObjectsDictionary& GetObjects() override;
    ISkinModelExposure& GetReferencedIds() override;
    ISkinModelExposure& GetScriptExposedIds();
    void AddLinkCommand(Core::TIReturnCommand<bool>* pCommand) override;

    // Attribute readers shared by the model elements and the skin UI builder. Attribute names
    // are the prefix (null: none) followed by a fixed word; the "Prefixed" readers take a name
    // and read name "." word. A reader applies whatever it could read; the sub-objects it
    // publishes ("<id>." + attribute name) are made only when the referenced-id set holds
    // them, registered in the own model, which owns them. Problems go to the factory's log.

    // "value_format" (kept, with a warning, unless empty or beginning with one of
    // ".#+- 0123456789"), "content", "value_suffix", "drop_trailing_zeros",
    // "add_space_after_value" and "significant_digits" (-1 when absent). True.
    bool ReadValueFormat(DataModel::Objects::CParamValueToText& valueToText,
                         const Containers::IConstNamedAttributes& attributes);
    // Enabled unless "enabled" is "false" or "0"; publishes "<id>.enabled".
    bool ReadEnabledAttribute(Core::IEnable& object, const Containers::IConstNamedAttributes& attributes,
                              const char* pPrefix) override;
    // Reversed exactly when "reverse" is "true" or "1"; publishes "<id>.reverse".
    bool ReadReverseAttribute(DataModel::IReverse& object, const Containers::IConstNamedAttributes& attributes,
                              const char* pPrefix);
    // The period from the attribute (default name "refresh_time_ms"), kept when absent;
    // publishes "<id>." + name, whose default is the period before the attribute.
    bool ReadRefreshTimeAttribute(Core::IRefreshTime& object, const Containers::IConstNamedAttributes& attributes,
                                  const char* pName = nullptr);
    // "name", "comment" and the metadata attributes "locked", "lock_context",
    // "persistence_context" and "load_file_types" (with their "<type>_file_loader" class
    // ids); the object gets metadata only when one of them set something. False when a file
    // type's loader is missing or not registered (the other types are still read).
    bool ReadObjectInfoAttributes(DataModel::IObjectInfo& info, const Containers::IConstNamedAttributes& attributes,
                                  const char* pPrefix) override;
    bool ReadPrefixedObjectInfo(DataModel::IObjectInfo& info, const Containers::IConstNamedAttributes& attributes,
                                const char* pName);
    // Type, range, default, unit, object info, value format and enumeration texts. The
    // description gets an enumeration builder that the model keeps (and publishes as
    // "<id>.enum_values", at once for an enumeration); "<id>.value_format" is published too.
    bool ReadParamInfoAttributes(DataModel::Objects::IParamInfo& info,
                                 const Containers::IConstNamedAttributes& attributes, const char* pPrefix);
    // Holds back the registration of a published enumeration builder under the id until the
    // id is looked up, unless the param is an enumeration; false when registered at once.
    bool DeferEnumValues(const std::string& id, DataModel::Objects::CParamTextEnumValueBuilderString* pBuilder,
                         bool enumerated);
    // The object info of the name, then name ".max", ".min" and ".default".
    bool ReadPrefixedParamInfo(DataModel::Objects::CParamInfo& info,
                               const Containers::IConstNamedAttributes& attributes, const char* pName);
    // Chains to the metadata a factory that makes, under the name, an IDynamicPropertyValueLoader
    // of the class id.
    static void AddFileLoader(DataModel::CMTSharedMetadata& metadata, const char* pName, const char* pClassId);
    // Reads a regular file of at most kMaxTextFileSize bytes whole into a new NUL-terminated
    // buffer that the caller frees with delete[]. An empty file gives true and a null buffer;
    // on failure the buffer is null and the error is logged (the log may be null).
    static bool LoadTextFile(const char* pPath, char*& pBuffer, Core::IMessageLog* pLog);
    static constexpr long long kMaxTextFileSize = 64LL * 1024 * 1024;

    bool IsPreParsed() const { return m_bPreParsed; }
    bool IsTemplateBuild() const { return m_bTemplateBuild; }
    const Containers::CNamedAttributes& GetDefines() const { return m_Defines; }
    Containers::CNamedAttributes& GetDefines() { return m_Defines; }

private:
    using CustomActionFactories =
        std::unordered_map<Core::CCharString, std::unique_ptr<CustomActionFactoryEntry>, CoreUtilities::CCharStringHash,
                           CoreUtilities::CCharStringEquals>;
    using StartMember = bool (CSkinModelFactory::*)(const Containers::IConstNamedAttributes&);
    using EndMember = bool (CSkinModelFactory::*)();

    void TakeTargetSets();
    void ImportParserDefines();
    bool InsertFactory(CustomActionFactories& table, const char* pName, ICustomActionFactory* pFactory, bool owned);
    CustomActionFactoryEntry* FindFactory(const char* pType);
    void SetStartHandler(const char* pName, StartMember member);
    void SetEndHandler(const char* pName, EndMember member);
    void LogMessage(int type, const char* pText) const;
    // The name of the element being parsed; empty without a parser.
    const char* GetElementName() const;
    // The element's "id" "." name when the id is non-empty and that name is referenced, else
    // the empty text.
    std::string GetPublishedId(const Containers::IConstNamedAttributes& attributes, std::string_view name) const;
    // Runs the commands in order joining their results, then deletes them.
    static bool RunCommands(std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>>& commands);
    ISkinModel& GetBuildModel() { return m_pTargetModel ? *m_pTargetModel : *m_pModel; }
    void RecordCollection(const Containers::IConstNamedAttributes& attributes);
    bool ReplayCollection(bool forEach);
    // Hands the item factory to the open collection, which is forgotten; deletes it when none
    // is open.
    template <class C>
    static bool AttachToOpen(C*& pOpen, ISkinCollectionItemFactory* pItemFactory);

    // Build pass.
    bool OnModelStart(const Containers::IConstNamedAttributes& attributes);
    bool OnModelEnd();
    bool OnActionStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamStart(const Containers::IConstNamedAttributes& attributes);
    bool OnFormulaParamStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamAnimatorStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveStart(const Containers::IConstNamedAttributes& attributes);
    bool OnFormulaCurveStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveFromParamOverTimeStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveValueParamStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSurfaceStart(const Containers::IConstNamedAttributes& attributes);
    bool OnFormulaSurfaceStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSurfaceFromCurveOverTimeStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSurfaceValueParamStart(const Containers::IConstNamedAttributes& attributes);
    bool OnStringStart(const Containers::IConstNamedAttributes& attributes);
    bool OnFunctionInvokeActionStart(const Containers::IConstNamedAttributes& attributes);
    bool OnScriptActionStart(const Containers::IConstNamedAttributes& attributes);
    bool OnActionTriggerStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTimerStart(const Containers::IConstNamedAttributes& attributes);
    bool OnScriptStart(const Containers::IConstNamedAttributes& attributes);
    bool OnScriptObjectClassStart(const Containers::IConstNamedAttributes& attributes);
    bool OnPropertyStart(const Containers::IConstNamedAttributes& attributes);
    bool OnPropertySelectorStart(const Containers::IConstNamedAttributes& attributes);
    bool OnPersistentObjectsStart(const Containers::IConstNamedAttributes& attributes);
    bool OnExposedObjectsStart(const Containers::IConstNamedAttributes& attributes);
    bool OnModelCollectionEnd();
    bool OnModelForEachEnd();
    // Ends the recording; the model items' factory over the recorded body, or null when none.
    ISkinCollectionItemFactory* MakeModelItemFactory();
    // The engine's command for the script (null in a template build), located at the element.
    Core::ICommand* CreateScriptCommand(IAppScriptEngine& engine, const char* pScript, const char* pName);
    // The next section name of a script source: the source, "#" and its count of sections.
    std::string NextScriptSectionName(const std::string& source);
    // The element's id when it is non-empty, else null with the message logged as an error.
    const char* ReadElementId(const Containers::IConstNamedAttributes& attributes, const char* pMessage) const;
    // "persistent" and "exposed" put the id into the persistent, respectively script-exposed, set.
    void NoteIdSets(const Containers::IConstNamedAttributes& attributes, const char* pId);
    // One link command per parameter of the formula object's formula: scalars, curves, surfaces.
    template <class O>
    void AddFormulaBindings(O* pObject);
    // Queues the connect command of the attribute's id; a missing attribute logs the message
    // as an error (false).
    template <class Target, class Endpoint>
    bool AddRequiredConnectCommand(Target* pTarget, void (Target::*operation)(Endpoint*),
                                   const Containers::IConstNamedAttributes& attributes, const char* pName,
                                   const char* pMessage);
    // The history's "paused" sub-object, when referenced.
    template <class H>
    bool AddPausedParam(H& history, const char* pId, const Containers::IConstNamedAttributes& attributes);
    template <class H>
    bool ReadHistoryAttributes(H& history, const Containers::IConstNamedAttributes& attributes);

    // Link elements: each makes its link, hands it to the own model (owned, paused while the
    // model is disabled), reads its settings and queues the connections of its ends.
    bool OnParamLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamToStringLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamMultiLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamConnectionStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSurfaceLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveMultiLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnStringLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnStringMultiLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamAnimatedLinkStart(const Containers::IConstNamedAttributes& attributes);
    bool OnPropertyLinkStart(const Containers::IConstNamedAttributes& attributes);
    // The steps every one-way link shares, up to its own settings; the link comes from make().
    // False (nothing made, null link) when an end is missing.
    template <class Link, class Make>
    bool StartOneWayLink(const Containers::IConstNamedAttributes& attributes, Link*& pLink, Make make);
    template <class Link>
    bool StartOneWayLink(const Containers::IConstNamedAttributes& attributes, Link*& pLink)
    {
        return StartOneWayLink(attributes, pLink, [] { return new Link; });
    }
    // A one-way link without settings of its own.
    template <class Link>
    bool OnPlainLinkStart(const Containers::IConstNamedAttributes& attributes);
    // The set-up the many-to-many links share; the "enabled" result, false without both ends.
    template <class Link>
    bool SetUpMultiLink(const Containers::IConstNamedAttributes& attributes, Link& link);
    // "formula" (with "variable"), else "response_curve", into a param link; false, with the
    // error logged, for a formula that does not compile.
    template <class Link>
    bool ReadLinkMapping(const Containers::IConstNamedAttributes& attributes, Link& link);
    // "<id>.mode" over the diff mode of a link or connection, when referenced.
    template <class Link>
    bool PublishLinkMode(const Containers::IConstNamedAttributes& attributes, Link& link);

    // Pre-parse pass.
    bool OnModelPreParse(const Containers::IConstNamedAttributes& attributes);
    bool PreParseLink(const Containers::IConstNamedAttributes& attributes);
    bool PreParseMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool PreParseConnection(const Containers::IConstNamedAttributes& attributes);
    bool PreParseStoredValue(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFunctionInvokeAction(const Containers::IConstNamedAttributes& attributes);
    bool OnActionPreParse(const Containers::IConstNamedAttributes& attributes);
    bool PreParseActionTrigger(const Containers::IConstNamedAttributes& attributes);
    bool PreParseIdLists(const Containers::IConstNamedAttributes& attributes);
    bool PreParseParamSource(const Containers::IConstNamedAttributes& attributes);
    bool PreParseCurveValueParam(const Containers::IConstNamedAttributes& attributes);
    bool PreParseCurveSource(const Containers::IConstNamedAttributes& attributes);
    bool PreParseSurfaceValueParam(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFormulaParam(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFormulaCurve(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFormulaSurface(const Containers::IConstNamedAttributes& attributes);
    bool PreParseCollectionStart(const Containers::IConstNamedAttributes& attributes);
    bool PreParseCollectionEnd();
    bool PreParseForEachStart(const Containers::IConstNamedAttributes& attributes);
    bool PreParseForEachEnd();
    bool PreParseGroup(const Containers::IConstNamedAttributes& attributes);
    bool NoteRequiredIds(const Containers::IConstNamedAttributes& attributes);
    // Notes the id when "persistent" or "exposed" is true.
    void MarkId(const Containers::IConstNamedAttributes& attributes);
    // The formulas of formula elements that the pre-parse pass compiled (with the default
    // variable names), by text, for the build pass to take instead of compiling them again.
    template <class I>
    using PreParsedFormulas = std::unordered_multimap<std::string, std::unique_ptr<Math::TIParametrizedFunction<I>>>;
    // With keep, a compiled formula is kept for the build pass.
    bool NoteConstantFormulaIds(const char* pFormula, const char* pName, bool keep = false);
    bool NoteFunctionFormulaIds(const char* pFormula, const char* pName, bool keep = false);
    bool NoteBinaryFunctionFormulaIds(const char* pFormula, const char* pName, bool keep = false);
    using FormulaNoter = bool (CSkinModelFactory::*)(const char*, const char*, bool);
    // A formula element of a non-empty id: its parameters noted by the noter; then MarkId.
    bool PreParseFormula(const Containers::IConstNamedAttributes& attributes, FormulaNoter note);
    template <class I>
    bool NoteFormulaIds(Math::TIParametrizedFunction<I>* pFunction, const char* pName, PreParsedFormulas<I>* pKeep,
                        const char* pFormula);
    // The formula of the text kept by the pre-parse pass, handed over; null when none is kept.
    template <class I>
    static Math::TIParametrizedFunction<I>* TakePreParsed(PreParsedFormulas<I>& formulas, const char* pFormula);
    // The dispatcher of the group listeners over the registry built into.
    std::shared_ptr<CGroupModelDispatcher> GetGroupDispatcher();

    // Declaration order follows the factory's data model.
    CModelState* m_pModelState = nullptr;
    std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>> m_PreLinkCommands;
    std::vector<CSkinCollectionBase*> m_Collections;
    std::vector<std::unique_ptr<Core::ICommand>> m_CollectionCountSetups;
    std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>> m_LinkCommands;
    std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>> m_PostBuildCommands;
    CSkinModelExposure m_PersistentIds;
    Core::IMessageLog* m_pLog;
    CSkinParser* m_pParser;
    ISkinModel* m_pModel;
    ISkinModel* m_pTargetModel;
    bool m_bScriptEnginesWithheld = false;
    // The folders given to the actions of a document of unknown origin.
    std::vector<std::string> m_ConfinedFolders;
    IAppObjectsDictionary* m_pObjects = nullptr;
    ISkinModelExposure* m_pReferencedIds = nullptr;
    ISkinModelExposure* m_pScriptExposedIds = nullptr;
    bool m_bPreParsed = false;
    CForEachSkinCollection* m_pOpenForEach = nullptr;
    CSkinCollection* m_pOpenCollection = nullptr;
    Containers::CNamedAttributes m_Defines;
    std::map<std::string, int> m_ScriptSourceCounter;
    CustomActionFactories m_RegisteredFactories;
    CustomActionFactories m_BuiltInFactories;
    Core::ICapture* m_pSkinUI = nullptr;
    bool m_bTemplateBuild = false;
    bool m_bEnableAfterBuild = true;
    // The attributes of the collection element being recorded in the pre-parse.
    std::unique_ptr<Containers::CNamedAttributes> m_pRecordedAttributes;
    // Shared by the group listeners made over the registry it follows.
    std::shared_ptr<CGroupModelDispatcher> m_pGroupDispatcher;
    // Emptied by Clean.
    PreParsedFormulas<Math::IConstant> m_PreParsedConstants;
    PreParsedFormulas<Math::IFunction> m_PreParsedFunctions;
    PreParsedFormulas<Math::IBinaryFunction> m_PreParsedBinaryFunctions;
};

// The combination function of "mux_function" of a param multi link; "mean" for an absent
// attribute or an unknown name.
DataModel::Objects::MuxFunction ParseMuxFunctionName(const Containers::IConstNamedAttributes& attributes);
// The curve operation of "mux_function" of a curve multi link ("+", "-", "/", "*"), a new
// object the caller deletes; null for an absent attribute or any other text.
Math::TNFunctionsAggregate<Math::IFunction>* ParseCurveOperationName(
    const Containers::IConstNamedAttributes& attributes);

} // namespace Vantry::AppEngine

/*
 * Makes the objects of a dictionary usable from AngelScript under their dotted names. BuildTree
 * turns the dictionary's names into a tree; DeclareObjects registers a script class for each
 * distinct shape in it, and ExposeObjects allocates proxies laid out to match those classes and
 * binds the top ones to global handles. Both passes walk the members of an equal tree in the same
 * order, which is what lets a property offset registered in one find the slot filled in the other.
 * DeclareObjects has to come before each ExposeObjects, which uses up the recorded top-level
 * types, and both before Build if scripts name the objects. Commands are handed out empty and get
 * their scripts in Build, while collection updates end in a walk that refreshes the existing
 * proxies in place.
 */
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"

#include "Vantry/AngelScriptEngine/CASCommand.h"
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"
#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngineAngelScript/CASObjectTreeNode.h"
#include "Vantry/AppEngineAngelScript/CASProxies.h"
#include "Vantry/AppEngineAngelScript/CASProxyScriptTypes.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/ICollection.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scripthandle.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace Vantry::AppEngineAngelScript {

using namespace AngelScript;

namespace {

constexpr size_t kInitialBuckets = 16;
constexpr char kScriptNamespace[] = "Vn";

template <class Map>
void PrepareMap(Map& map)
{
    // One entry per bucket on average is allowed, so the first 16 entries go in without a rehash.
    map.max_load_factor(1.0f);
    map.rehash(kInitialBuckets);
}

// Splits an identifier as the tree does: at ".", then each part at "[", item pieces
// written "[" + piece.
std::vector<std::string> SplitIdentifier(const std::string& id)
{
    // "a.b[2].c" gives "a", "b", "[2]", "c": the part "b[2]" is cut into "b" and "2]", and the
    // second piece gets its bracket back. An empty identifier still gives one empty piece, so
    // callers may read the first piece without a check.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = id.find('.', start);
        const std::string part = id.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        size_t partStart = 0;
        bool first = true;
        for (;;)
        {
            const size_t bracket = part.find('[', partStart);
            std::string piece =
                part.substr(partStart, bracket == std::string::npos ? std::string::npos : bracket - partStart);
            pieces.push_back(first ? piece : "[" + piece);
            first = false;
            if (bracket == std::string::npos)
                break;
            partStart = bracket + 1;
        }
        if (dot == std::string::npos)
            return pieces;
        start = dot + 1;
    }
}

// The item index of a key "[n]", or -1.
int ReadItemIndex(const char* pKey)
{
    const size_t length = std::strlen(pKey);
    // The shortest valid key is "[0]", three characters; "[]" is refused here.
    if (length < 3 || pKey[0] != '[' || pKey[length - 1] != ']')
        return -1;
    char* pEnd = nullptr;
    const long value = std::strtol(pKey + 1, &pEnd, 10);
    // The number has to end exactly at the closing bracket: for "[12]" strtol stops at position 3,
    // which is length - 1, while "[1x]" stops at the x and gives -1. Values that do not fit an int
    // are refused before the cast.
    if (pEnd != pKey + length - 1 || value < 0 || value > 0x7FFFFFFF)
        return -1;
    return static_cast<int>(value);
}

// Registers the script type that belongs to a proxy kind under the given name. The element type
// matters to collections alone; kinds without a case of their own become plain objects.
bool RegisterKindType(asIScriptEngine* pEngine, EProxyKind kind, const char* pName, const char* pNamespace,
                      const char* pElementType)
{
    switch (kind)
    {
    case kProxyParam: return RegisterParamScriptType(pEngine, pName, pNamespace);
    case kProxyConstParam: return RegisterConstParamScriptType(pEngine, pName, pNamespace);
    case kProxyString: return RegisterStringScriptType(pEngine, pName, pNamespace);
    case kProxyConstString: return RegisterConstStringScriptType(pEngine, pName, pNamespace);
    case kProxyCurve: return RegisterCurveScriptType(pEngine, pName, pNamespace);
    case kProxyConstCurve: return RegisterConstCurveScriptType(pEngine, pName, pNamespace);
    case kProxySurface: return RegisterSurfaceScriptType(pEngine, pName, pNamespace);
    case kProxyConstSurface: return RegisterConstSurfaceScriptType(pEngine, pName, pNamespace);
    case kProxyProperty: return RegisterPropertyScriptType(pEngine, pName, pNamespace);
    case kProxyConstProperty: return RegisterConstPropertyScriptType(pEngine, pName, pNamespace);
    case kProxyGroup: return RegisterGroupScriptType(pEngine, pName, pNamespace);
    case kProxyConstGroup: return RegisterConstGroupScriptType(pEngine, pName, pNamespace);
    case kProxyAction: return RegisterActionScriptType(pEngine, pName, pNamespace);
    case kProxyCollection: return RegisterCollectionScriptType(pEngine, pName, pElementType, pNamespace);
    case kProxyEvent: return RegisterEventScriptType(pEngine, pName, pNamespace);
    default: return RegisterObjectScriptType(pEngine, pName, pNamespace);
    }
}

// A member of a class about to be registered. Its position in the vector is its slot number, so
// the vector has to keep the order of the node's members.
struct SMemberEntry
{
    int64_t count;
    std::string type;
    std::string name;
};

// Registers a class and its members' handle properties at their slots; 1 + the members' counts.
int64_t RegisterClass(asIScriptEngine* pEngine, const std::string& name, EProxyKind kind, const char* pNamespace,
                      const std::vector<SMemberEntry>& members, const std::string& elementType)
{
    RegisterKindType(pEngine, kind, name.c_str(), pNamespace, elementType.c_str());
    const std::string previous = pEngine->GetDefaultNamespace();
    // The engine looks the class name up in its default namespace, so that is switched for the
    // property registrations and put back afterwards; later registrations would otherwise land in
    // the wrong namespace.
    pEngine->SetDefaultNamespace(pNamespace);
    int64_t count = 1;
    const size_t proxySize = GetProxySize(kind);
    for (size_t i = 0; i < members.size(); ++i)
    {
        // The slots follow the proxy object directly, one pointer each. With a proxy of 24 bytes
        // and 8-byte pointers, the third member is at 24 + 2 * 8 = 40. Instantiate computes the
        // same places, so a change to the layout has to be made in both, and in Synchronize.
        pEngine->RegisterObjectProperty(name.c_str(), (members[i].type + "@ " + members[i].name).c_str(),
                                        static_cast<int>(proxySize + i * sizeof(void*)));
        count += members[i].count;
    }
    pEngine->SetDefaultNamespace(previous.c_str());
    return count;
}

// Stands in for the direct method call where the generic calling convention is used. The auxiliary
// pointer is the engine object given at registration, and the returned handle is copied by the
// script engine, so a local one is enough.
void GetObjectByIdGeneric(asIScriptGeneric* pGeneric)
{
    auto* pEngine = static_cast<CASAppScriptEngine*>(pGeneric->GetAuxiliary());
    const auto* pId = static_cast<const std::string*>(pGeneric->GetArgObject(0));
    CScriptHandle handle = pEngine->GetObjectById(*pId);
    pGeneric->SetReturnObject(&handle);
}

} // namespace

// The listeners and the two update commands are bound to this object, and collection proxies
// receive the addresses of the update commands, so the object has to stay where it was created.
CASAppScriptEngine::CASAppScriptEngine(AngelScriptEngine::CASEngine::EProfile profile)
    : m_engine(profile),
      m_addedListener(this, &CASAppScriptEngine::OnEntryAdded),
      m_removedListener(this, &CASAppScriptEngine::OnEntryRemoved),
      m_beginUpdate(this, &CASAppScriptEngine::OnBeginUpdate),
      m_endUpdate(this, &CASAppScriptEngine::OnEndUpdate)
{
    PrepareMap(m_topLevelTypes);
    PrepareMap(m_elementCounts);
    PrepareMap(m_objectClasses);
    PrepareMap(m_generatedClasses);
    PrepareMap(m_namedClasses);
}

CASAppScriptEngine::~CASAppScriptEngine()
{
    // Script handles can keep proxies alive past the release below, so the proxies are cut off
    // from their objects first.
    Disconnect();
    if (m_pProxyTree != nullptr)
        m_pProxyTree->Release();
    m_pProxyTree = nullptr;
    m_engine.Reset();
}

// Starts from nothing each time: a second call drops the pending commands, the proxies, the
// globals and all registered types before it sets the script engine up again.
bool CASAppScriptEngine::Init()
{
    Disconnect();
    if (m_pProxyTree != nullptr)
        m_pProxyTree->Release();
    m_pProxyTree = nullptr;
    m_pRootSlots = nullptr;
    m_nClassCounter = 0;
    // The script engine goes before the globals are cleared, because its global properties hold
    // the addresses of the pointers stored in those entries.
    m_engine.Reset();
    m_globals.clear();
    // Actions, triggers and canvases run all the time the skin is open: what they leave is
    // collected as they go.
    m_engine.SetCollectsAfterRuns(true);
    if (!m_engine.Init(nullptr) || m_engine.GetScriptEngine() == nullptr)
        return false;
    asIScriptEngine* pEngine = m_engine.GetScriptEngine();
    // With a null name each kind is registered under its own type name, which DeclareNode uses for
    // nodes without members or items. The call stands to the left of "&& result" so that the
    // remaining types are still registered after one has failed.
    bool result = RegisterObjectScriptType(pEngine, nullptr, kScriptNamespace);
    result = RegisterEventScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterConstParamScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterParamScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterConstCurveScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterCurveScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterConstSurfaceScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterSurfaceScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterConstPropertyScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterPropertyScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterConstGroupScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterGroupScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterConstStringScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterStringScriptType(pEngine, nullptr, kScriptNamespace) && result;
    result = RegisterActionScriptType(pEngine, nullptr, kScriptNamespace) && result;
    RegisterGetObjectById();
    return result;
}

bool CASAppScriptEngine::RegisterGetObjectById()
{
    asIScriptEngine* pEngine = m_engine.GetScriptEngine();
    if (pEngine == nullptr)
        return false;
    // The string and ref types in this declaration have to be registered already, so this runs
    // after the script engine's own initialization.
    const char* pDeclaration = "ref@ getObjectById(const string &in)";
    if (AngelScriptEngine::IsGenericCallingConvention())
        return pEngine->RegisterGlobalFunction(pDeclaration, asFUNCTION(GetObjectByIdGeneric), asCALL_GENERIC,
                                               this) >= 0;
    // ASGLOBAL makes this a global function for scripts while the call still goes to the method of
    // the object given as the last argument.
    return pEngine->RegisterGlobalFunction(pDeclaration, asMETHOD(CASAppScriptEngine, GetObjectById),
                                           asCALL_THISCALL_ASGLOBAL, this) >= 0;
}

// Cuts all ties to the exposed objects but keeps the script engine, its types and the globals. The
// proxy tree is disconnected and not released here; the destructor, Init or the next exposure
// gives up the reference.
void CASAppScriptEngine::Disconnect()
{
    // Lets the next Build compile the module again.
    m_bBuilt = false;
    // The commands belong to whoever asked for them, so they are emptied and forgotten, not
    // deleted.
    for (SPendingCommand& entry : m_pending)
        entry.pCommand->SetScript(nullptr, false);
    m_pending.clear();
    if (m_pProxyTree != nullptr)
        m_pProxyTree->DisconnectAll();
    m_nInstanceCount = 0;
    if (m_pExposed != nullptr)
    {
        // The dictionary would otherwise go on calling listeners that are members of this object.
        m_pExposed->GetAddedEvent().RemoveAllListeners(&m_addedListener);
        m_pExposed->GetRemovedEvent().RemoveAllListeners(&m_removedListener);
        m_pExposed = nullptr;
    }
    m_elementCounts.clear();
    ClearMaps();
}

void CASAppScriptEngine::ClearMaps()
{
    m_topLevelTypes.clear();
    m_objectClasses.clear();
    m_generatedClasses.clear();
    m_namedClasses.clear();
}

// Sources have to be added before the first Build: later calls of Build skip the module until
// Disconnect or Init clears the flag.
bool CASAppScriptEngine::AddScriptFile(const char* pPath, Core::IMessageLog* pLog)
{
    return m_engine.AddScriptFile(pPath, pLog);
}

bool CASAppScriptEngine::AddScriptText(const char* pSectionName, const char* pCode, Core::IMessageLog* pLog,
                                       int lineOffset)
{
    return m_engine.AddScriptText(pSectionName, pCode, pLog, lineOffset);
}

bool CASAppScriptEngine::RequireModule(const char* pName)
{
    return m_engine.LoadScriptAPIModule(pName);
}

// Puts the owner's identifier in place of each whole word "this". With the owner "knob", "this.x +
// thisValue" becomes "knob.x + thisValue". The replacement is textual and does not parse the
// script.
std::string CASAppScriptEngine::ReplaceThis(const std::string& code, const std::string& ownerId)
{
    static constexpr char kIdentifierCharacters[] =
        "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM_1234567890";
    // strchr also finds the terminating zero of its string, so a zero character has to be ruled
    // out first.
    auto isIdentifier = [](char c) { return c != '\0' && std::strchr(kIdentifierCharacters, c) != nullptr; };
    std::string result;
    result.reserve(code.size());
    size_t i = 0;
    while (i < code.size())
    {
        // The neighbours are read from the source and not from the result, so an inserted
        // identifier is never searched again. Near the end of the text compare sees fewer than
        // four characters and simply reports a difference.
        if (code.compare(i, 4, "this") == 0 && (i == 0 || !isIdentifier(code[i - 1])) &&
            (i + 4 >= code.size() || !isIdentifier(code[i + 4])))
        {
            result += ownerId;
            i += 4;
        }
        else
        {
            result += code[i++];
        }
    }
    return result;
}

// Returns a command that has no script until Build compiles its code. The queue keeps a plain
// pointer to it and this class never deletes it, so the caller has to keep the command alive until
// Build or Disconnect has emptied the queue.
Core::ICommand* CASAppScriptEngine::CreateCommand(const char* pCode, const char* pOwnerId, const char* pSectionName,
                                                  int lineOffset)
{
    auto* pCommand = new AngelScriptEngine::CASCommand(nullptr, false, nullptr);
    SPendingCommand entry;
    entry.ownerId = pOwnerId != nullptr ? pOwnerId : "";
    entry.code = pCode != nullptr ? pCode : "";
    // Without an owner there is nothing to put in place of "this", and the code stays as written.
    if (!entry.ownerId.empty())
        entry.code = ReplaceThis(entry.code, entry.ownerId);
    entry.sectionName = pSectionName != nullptr ? pSectionName : "";
    entry.lineOffset = lineOffset;
    entry.pCommand = pCommand;
    m_pending.push_back(std::move(entry));
    return pCommand;
}

// Compiles the module once and then the scripts of the commands queued since the last call, so it
// can be called again after more commands were created.
bool CASAppScriptEngine::Build(Core::IMessageLog* pLog)
{
    if (!m_bBuilt)
    {
        // Set before the attempt, so a module that failed is not compiled again until Disconnect
        // clears the flag. The queued commands stay in the queue when this returns early.
        m_bBuilt = true;
        if (!m_engine.Build(pLog))
            return false;
    }
    bool result = true;
    for (SPendingCommand& entry : m_pending)
    {
        if (entry.pCommand->GetScript().Get() != nullptr)
            continue;
        AngelScriptEngine::CASEngine::CASScript* pScript =
            m_engine.CreateScript(entry.code.c_str(), pLog, entry.sectionName.c_str(), entry.lineOffset);
        // A command whose code does not compile keeps no script and makes the result false, but
        // the ones after it are still compiled.
        if (pScript == nullptr)
            result = false;
        else
            entry.pCommand->SetScript(pScript, true);
        entry.code.clear();
        entry.ownerId.clear();
        entry.sectionName.clear();
    }
    // Failed commands leave the queue as well and are not tried again by the next call.
    m_pending.clear();
    return result;
}

// Names the script class for an object. The first name given for an identifier stays; a second one
// changes nothing and returns false. It takes effect in trees built afterwards, so it has to be
// set before DeclareObjects.
bool CASAppScriptEngine::SetObjectScriptClass(const char* pObjectId, const char* pClassName)
{
    if (pObjectId == nullptr || pClassName == nullptr)
        return false;
    return m_objectClasses.emplace(Core::CCharString(pObjectId), Core::CCharString(pClassName)).second;
}

std::unique_ptr<CASObjectTreeNode> CASAppScriptEngine::BuildTree(Runtime::IConstDynamicObjectsDictionary& objects) const
{
    auto root = CASObjectTreeNode::MakeRoot();
    // Captures nothing, so the class map has to come in through the context pointer. The returned
    // text lies inside the map and is valid only while its entry is.
    auto lookup = [](const void* pContext, const char* pPath) -> const char* {
        const auto& classes = *static_cast<const TypeMap*>(pContext);
        auto it = classes.find(Core::CCharString(pPath));
        return it != classes.end() ? it->second.GetString() : nullptr;
    };
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(objects.CreateNameIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> values(objects.CreateIterator());
    if (names == nullptr || values == nullptr)
        return root;
    names->Begin();
    values->Begin();
    // Name and object come from two separate iterators that are advanced together, so both have to
    // run over the dictionary in the same order. The shorter one ends the loop.
    for (; !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
        root->AddEntry(names->GetValue(), values->GetValue(), lookup, &m_objectClasses);
    return root;
}

// Registers the classes only; no proxies exist until ExposeObjects. The count kept here is passed
// to the proxy tree made there.
bool CASAppScriptEngine::DeclareObjects(AppEngine::IConstAppObjectsDictionary& objects, Core::IMessageLog* pLog)
{
    if (m_engine.GetScriptEngine() == nullptr)
        return true;
    const std::unique_ptr<CASObjectTreeNode> root = BuildTree(objects);
    m_nInstanceCount = DeclareNode(*root, pLog).count;
    return true;
}

// Works from the leaves up, because a class can only be registered once the types of its members
// are known to the script engine. Returns the type name for the parent to use, together with a
// count.
CASAppScriptEngine::SDeclaration CASAppScriptEngine::DeclareNode(const CASObjectTreeNode& node, Core::IMessageLog* pLog)
{
    asIScriptEngine* pEngine = m_engine.GetScriptEngine();
    std::vector<SMemberEntry> members;
    for (const auto& [name, child] : node.GetMembers())
    {
        SDeclaration member = DeclareNode(*child, pLog);
        if (member.count != 0 && !member.type.empty() && !name.IsEmpty())
            members.push_back({member.count, std::move(member.type), name.GetString()});
    }
    SDeclaration item;
    const bool hasItem = !node.GetItems().empty();
    // The first item speaks for the whole collection: its type becomes the element type, and the
    // other items are not looked at.
    if (hasItem)
        item = DeclareNode(*node.GetItems().begin()->second, pLog);

    SDeclaration result;
    if (node.IsRoot())
    {
        // The root has no class of its own. Its members become the globals, and their types are
        // kept by name until ExposeObjects binds them.
        for (const SMemberEntry& member : members)
        {
            m_topLevelTypes[Core::CCharString(member.name.c_str())] = member.type.c_str();
            result.count += member.count;
        }
        return result;
    }

    const EProxyKind kind = GetProxyKind(node.GetObject());
    const std::string kindName = GetProxyTypeName(kind);
    // Nothing to add to the plain type of the kind, so no class is generated.
    if (members.empty() && !hasItem)
        return {std::string(kScriptNamespace) + "::" + kindName, 1};
    // Kept by path because Instantiate needs it when it makes the proxy of the same collection.
    if (kind == kProxyCollection && !node.GetPath().IsEmpty() && hasItem)
        m_elementCounts[node.GetPath()] = item.count;

    // The signature spells out the kind, the element type and the members in slot order. A kind K
    // with items of type E and a member x of type T gives "K{E[];T x;}". Equal signatures
    // therefore mean equal layouts, and such nodes can share one class.
    std::string signature = kindName + "{";
    if (hasItem)
        signature += item.type + "[];";
    for (const SMemberEntry& member : members)
        signature += member.type + " " + member.name + ";";
    signature += "}";

    std::string className;
    const Core::CCharString signatureKey(signature.c_str());
    auto generated = m_generatedClasses.find(signatureKey);
    if (generated != m_generatedClasses.end())
    {
        className = generated->second.GetString();
        result.count = hasItem ? 1 : static_cast<int64_t>(members.size()) + 1;
    }
    else
    {
        // The first class of a kind K is "_KClass1". The counter restarts only in Init: Disconnect
        // forgets the signatures while the script engine keeps the types, so a restarted number
        // would clash with a registered name.
        ++m_nClassCounter;
        className = "_" + kindName + "Class" + std::to_string(m_nClassCounter);
        m_generatedClasses[signatureKey] = className.c_str();
        result.count = RegisterClass(pEngine, className, kind, kScriptNamespace, members, item.type);
    }
    result.type = std::string(kScriptNamespace) + "::" + className;

    // A class name chosen for the object takes the place of the generated type. Named classes are
    // registered in the global namespace, so scripts write them without a prefix.
    if (!node.GetClassName().IsEmpty())
    {
        auto named = m_namedClasses.find(node.GetClassName());
        if (named == m_namedClasses.end())
        {
            // This map leads from the class name to its signature, the reverse of the generated
            // classes, so that later uses of the name can be compared with the first.
            m_namedClasses[node.GetClassName()] = signature.c_str();
            result.count = RegisterClass(pEngine, node.GetClassName().GetString(), kind, "", members, item.type);
            result.type = node.GetClassName().GetString();
        }
        else if (named->second == signature.c_str())
        {
            result.type = node.GetClassName().GetString();
        }
        else if (pLog != nullptr)
        {
            // The first definition of the name stands. This node keeps its generated type, which
            // does fit its members.
            const std::string text = std::string(node.GetPath().GetString()) +
                                     " is incompatible with previous definition of " + node.GetClassName().GetString() +
                                     ":\n" + signature + "\nvs\n" + named->second.GetString();
            pLog->Log(Core::IMessageLog::kWarning, text.c_str(), 0);
        }
    }
    return result;
}

// Replaces the proxies with new ones for the current objects and points the globals at them.
// Scripts already compiled against a global see the new object without being compiled again, as
// long as its type is the same.
bool CASAppScriptEngine::ExposeObjects(AppEngine::IConstAppObjectsDictionary& objects, Core::IMessageLog* pLog)
{
    if (m_engine.GetScriptEngine() == nullptr)
        return true;
    // The listeners move from the dictionary exposed before to the new one, which may be the same
    // object.
    if (m_pExposed != nullptr)
    {
        m_pExposed->GetAddedEvent().RemoveAllListeners(&m_addedListener);
        m_pExposed->GetRemovedEvent().RemoveAllListeners(&m_removedListener);
    }
    m_pExposed = &objects;
    const std::unique_ptr<CASObjectTreeNode> root = BuildTree(objects);
    m_pExposed->GetAddedEvent().AddListener(&m_addedListener);
    m_pExposed->GetRemovedEvent().AddListener(&m_removedListener);

    // Scripts that still hold handles keep the previous tree alive, disconnected; the globals
    // let go of it.
    if (m_pProxyTree != nullptr)
    {
        m_pProxyTree->DisconnectAll();
        m_pProxyTree->Release();
    }
    // A registered global cannot follow its object out of the dictionary, so one that is not bound
    // again below reads as null.
    for (auto& entry : m_globals)
        entry.second.pInstance = nullptr;
    m_pProxyTree = new CASProxyTree(static_cast<int32_t>(m_nInstanceCount));
    m_pProxyTree->MarkInitialized();
    // For the root, Instantiate returns the slot array itself and not a proxy.
    m_pRootSlots = static_cast<void**>(Instantiate(*root, m_pProxyTree));
    size_t i = 0;
    for (const auto& entry : root->GetMembers())
    {
        // The index advances for each member, with or without a recorded type, to stay in step
        // with the order in which the slots were filled.
        void* pInstance = m_pRootSlots[i++];
        // Holds what the last DeclareObjects recorded. A member without a type gets its proxy but
        // no global.
        auto type = m_topLevelTypes.find(entry.first);
        if (type != m_topLevelTypes.end())
            BindGlobal(entry.first, type->second, pInstance, pLog);
    }
    // The classes stay recorded: a load exposes again when it ends (its model is built at the
    // end of its MODEL element and again at the end of the skin), and the same objects must get
    // the types of the globals the first exposure registered.
    m_topLevelTypes.clear();
    return true;
}

// The first exposure of a name registers the global, later ones only change the pointer behind it.
// The script engine keeps the address of that pointer, so the entry must not move or be erased
// while the global is registered.
void CASAppScriptEngine::BindGlobal(const Core::CCharString& name, const Core::CCharString& type, void* pInstance,
                                    Core::IMessageLog* pLog)
{
    auto [global, added] = m_globals.try_emplace(name);
    if (added)
    {
        global->second.type = type;
        // The const after the @ makes the handle read-only: scripts can use the object but not
        // point the global at another one.
        const std::string declaration = std::string(type.GetString()) + "@ const " + name.GetString();
        if (m_engine.GetScriptEngine()->RegisterGlobalProperty(declaration.c_str(), &global->second.pInstance) < 0)
        {
            // Without the entry a later exposure can try the registration again.
            m_globals.erase(global);
            return;
        }
    }
    if (global->second.type == type)
    {
        global->second.pInstance = pInstance;
        return;
    }
    // Compiled scripts rely on the type the global was registered with, so a proxy of another
    // class is not stored. The pointer was already set to null by ExposeObjects.
    if (pLog != nullptr)
    {
        const std::string text = std::string(name.GetString()) + " is exposed as " + type.GetString() +
                                 " but its global is " + global->second.type.GetString() + "; the global holds null.";
        pLog->Log(Core::IMessageLog::kWarning, text.c_str(), 0);
    }
}

// Builds the memory a script class describes: the proxy at the start of a block and behind it one
// pointer per member, filled by recursion. The blocks are handed to the tree and never freed here.
void* CASAppScriptEngine::Instantiate(const CASObjectTreeNode& node, CASProxyTree* pTree)
{
    const size_t slotCount = node.GetMembers().size();
    if (node.IsRoot())
    {
        // At least one slot is allocated, even for an empty root. The trailing parentheses zero
        // the memory, so slots read as null until they are filled.
        auto* pBlock = new unsigned char[std::max<size_t>(slotCount, 1) * sizeof(void*)]();
        pTree->AdoptBlock(pBlock);
        void** pSlots = reinterpret_cast<void**>(pBlock);
        size_t i = 0;
        for (const auto& entry : node.GetMembers())
            pSlots[i++] = Instantiate(*entry.second, pTree);
        return pSlots;
    }

    Runtime::IDynamicObject* pObject = node.GetObject();
    const EProxyKind kind = GetProxyKind(pObject);
    const size_t proxySize = GetProxySize(kind);
    auto* pBlock = new unsigned char[proxySize + slotCount * sizeof(void*)]();
    pTree->AdoptBlock(pBlock);
    // Plain objects are not queried, so their node's object pointer is not used here. For the
    // other kinds the interface asked for has to be the one the cast below names, since the result
    // is an untyped pointer.
    void* pInterface = kind != kProxyObject ? pObject->QueryInterface(GetProxyInterfaceId(kind)) : nullptr;
    CASProxyBase* pProxy = nullptr;
    namespace DO = DataModel::Objects;
    switch (kind)
    {
    case kProxyParam: pProxy = new (pBlock) CASCaptureParamProxy(pTree, static_cast<DO::ICaptureParam*>(pInterface)); break;
    case kProxyConstParam:
        pProxy = new (pBlock) CASConstCaptureParamProxy(pTree, static_cast<DO::IConstCaptureParam*>(pInterface));
        break;
    case kProxyString:
        pProxy = new (pBlock) CASCaptureStringProxy(pTree, static_cast<DO::ICaptureString*>(pInterface));
        break;
    case kProxyConstString:
        pProxy = new (pBlock) CASConstCaptureStringProxy(pTree, static_cast<DO::IConstCaptureString*>(pInterface));
        break;
    case kProxyCurve: pProxy = new (pBlock) CASCaptureCurveProxy(pTree, static_cast<DO::ICaptureCurve*>(pInterface)); break;
    case kProxyConstCurve:
        pProxy = new (pBlock) CASConstCaptureCurveProxy(pTree, static_cast<DO::IConstCaptureCurve*>(pInterface));
        break;
    case kProxySurface:
        pProxy = new (pBlock) CASCaptureSurfaceProxy(pTree, static_cast<DO::ICaptureSurface*>(pInterface));
        break;
    case kProxyConstSurface:
        pProxy = new (pBlock) CASConstCaptureSurfaceProxy(pTree, static_cast<DO::IConstCaptureSurface*>(pInterface));
        break;
    // Properties and groups take the object itself in place of the queried interface; groups also
    // get this engine.
    case kProxyProperty: pProxy = new (pBlock) CASCaptureCustomPropertyProxy(pTree, pObject); break;
    case kProxyConstProperty: pProxy = new (pBlock) CASConstCaptureCustomPropertyProxy(pTree, pObject); break;
    case kProxyGroup: pProxy = new (pBlock) CASObjectsGroupProxy(pTree, pObject, this); break;
    case kProxyConstGroup: pProxy = new (pBlock) CASConstObjectsGroupProxy(pTree, pObject, this); break;
    case kProxyAction: pProxy = new (pBlock) CASConstActionProxy(pTree, static_cast<DO::IConstAction*>(pInterface)); break;
    case kProxyCollection:
    {
        // A collection that had no items when it was declared has no entry and gets 0. The two
        // commands passed along are those that run OnBeginUpdate and OnEndUpdate.
        auto count = m_elementCounts.find(node.GetPath());
        auto* pCollection = new (pBlock) CASCollectionProxy(
            pTree, static_cast<DO::IConstCollection*>(pInterface),
            count != m_elementCounts.end() ? static_cast<int32_t>(count->second) : 0, &m_beginUpdate, &m_endUpdate);
        pProxy = pCollection;
        ExposeItems(node, pCollection, false);
        break;
    }
    case kProxyEvent: pProxy = new (pBlock) CASEventProviderProxy(pTree, static_cast<Core::IEventProvider*>(pInterface)); break;
    default: pProxy = new (pBlock) CASProxyBase(pTree); break;
    }
    void** pSlots = reinterpret_cast<void**>(pBlock + proxySize);
    size_t i = 0;
    // Same member order as in RegisterClass, so slot i holds the member whose property was
    // registered at proxySize + i * sizeof(void*).
    for (const auto& entry : node.GetMembers())
        pSlots[i++] = Instantiate(*entry.second, pTree);
    return pProxy;
}

// Makes the collection's elements match the node's items. With keepOld set, elements that exist
// already are synchronized instead of replaced, so handles held by scripts go on pointing at live
// proxies.
void CASAppScriptEngine::ExposeItems(const CASObjectTreeNode& node, CASProxyBase* pInstance, bool keepOld)
{
    auto* pCollection = static_cast<CASCollectionProxy*>(pInstance);
    // Read before the resize, to tell the elements that were there from the ones it adds.
    const int oldCount = pCollection->GetElementCount();
    pCollection->SetElementCount(static_cast<int>(node.GetItems().size()));
    for (const auto& [key, item] : node.GetItems())
    {
        const int index = ReadItemIndex(key.GetString());
        if (index < 0)
            continue;
        // Indexes may have gaps: items "[0]" and "[5]" first give a count of 2, and the second
        // item raises it to 6.
        if (index >= pCollection->GetElementCount())
            pCollection->SetElementCount(index + 1);
        CASProxyTree* pItemTree = pCollection->GetElementTree(index);
        if (keepOld && index < oldCount && pItemTree->IsInitialized())
        {
            Synchronize(*item, pItemTree->GetRoot());
            continue;
        }
        // The mark is what lets a later synchronization recognize this element and keep it.
        pItemTree->MarkInitialized();
        pItemTree->SetRoot(static_cast<CASProxyBase*>(Instantiate(*item, pItemTree)));
    }
}

// Walks existing proxies alongside a new tree and refreshes the collections found on the way;
// other proxies are left as they are. Members are paired by position, so the node needs the same
// members in the same order as the one the proxy was made from.
void CASAppScriptEngine::Synchronize(const CASObjectTreeNode& node, CASProxyBase* pInstance)
{
    if (pInstance == nullptr)
        return;
    // Both sides have to be collections: the cast in ExposeItems relies on the kind of the proxy,
    // the items on the object.
    if (pInstance->GetKind() == kProxyCollection &&
        Runtime::QueryInterfaceAs<DataModel::Objects::IConstCollection>(node.GetObject()) != nullptr)
        ExposeItems(node, pInstance, true);
    void** pSlots = reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(pInstance) + GetProxySize(pInstance->GetKind()));
    size_t i = 0;
    for (const auto& entry : node.GetMembers())
        Synchronize(*entry.second, static_cast<CASProxyBase*>(pSlots[i++]));
}

void CASAppScriptEngine::OnBeginUpdate()
{
    // Updates can nest, so they are counted and not flagged.
    ++m_nUpdateDepth;
}

void CASAppScriptEngine::OnEndUpdate()
{
    --m_nUpdateDepth;
    // Only the outermost end does the work: after two begins the first end leaves a depth of 1 and
    // returns, the second reaches 0 and refreshes everything once.
    if (m_nUpdateDepth != 0 || m_pExposed == nullptr || m_pRootSlots == nullptr)
        return;
    const std::unique_ptr<CASObjectTreeNode> root = BuildTree(*m_pExposed);
    size_t i = 0;
    for (const auto& entry : root->GetMembers())
        Synchronize(*entry.second, static_cast<CASProxyBase*>(m_pRootSlots[i++]));
}

void CASAppScriptEngine::OnEntryAdded(Runtime::IConstDynamicObjectsDictionary::Entry&)
{
}

void CASAppScriptEngine::OnEntryRemoved(Runtime::IConstDynamicObjectsDictionary::Entry&)
{
}

// Follows an identifier through the script types: the first piece names a global, each further
// piece a property of the object reached so far. Any piece that cannot be resolved, or a null on
// the way, gives an empty handle.
CScriptHandle CASAppScriptEngine::GetObjectById(const std::string& id)
{
    asIScriptEngine* pEngine = m_engine.GetScriptEngine();
    if (pEngine == nullptr || m_engine.GetModule() == nullptr)
        return CScriptHandle();
    const std::vector<std::string> pieces = SplitIdentifier(id);
    const std::string previous = pEngine->GetDefaultNamespace();
    // The lookup searches the default namespace, and the exposed globals are in the global one.
    pEngine->SetDefaultNamespace("");
    const int index = pEngine->GetGlobalPropertyIndexByName(pieces[0].c_str());
    pEngine->SetDefaultNamespace(previous.c_str());
    if (index < 0)
        return CScriptHandle();
    int typeId = 0;
    void* pCurrent = nullptr;
    if (pEngine->GetGlobalPropertyByIndex(static_cast<asUINT>(index), nullptr, nullptr, &typeId, nullptr, nullptr,
                                          &pCurrent) < 0)
        return CScriptHandle();
    // An exposed global is a handle: its address is that of the slot.
    if ((typeId & asTYPEID_OBJHANDLE) != 0 && pCurrent != nullptr)
        pCurrent = *static_cast<void**>(pCurrent);
    for (size_t p = 1; p < pieces.size(); ++p)
    {
        asITypeInfo* pType = pEngine->GetTypeInfoById(typeId);
        if (pType == nullptr || pCurrent == nullptr)
            return CScriptHandle();
        bool found = false;
        for (asUINT i = 0; i < pType->GetPropertyCount() && !found; ++i)
        {
            const char* pName = nullptr;
            int propertyTypeId = 0;
            int offset = 0;
            if (pType->GetProperty(i, &pName, &propertyTypeId, nullptr, nullptr, &offset) < 0 || pName == nullptr ||
                pieces[p] != pName)
                continue;
            // A member is a handle stored in a slot, so the pointer at the registered offset is
            // the next object itself.
            pCurrent = *reinterpret_cast<void**>(static_cast<unsigned char*>(pCurrent) + offset);
            typeId = propertyTypeId;
            found = true;
        }
        if (!found)
            return CScriptHandle();
    }
    // Simple values such as numbers cannot be held by a handle.
    if ((typeId & (asTYPEID_MASK_OBJECT | asTYPEID_OBJHANDLE)) == 0 || pCurrent == nullptr)
        return CScriptHandle();
    return CScriptHandle(pCurrent, pEngine->GetTypeInfoById(typeId));
}

// Finds the object by identity in the exposed dictionary and then resolves its name. An object
// listed under several names is reached through the first one.
CScriptHandle CASAppScriptEngine::GetScriptObject(Runtime::IDynamicObject* pObject)
{
    if (m_pExposed == nullptr || pObject == nullptr)
        return CScriptHandle();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_pExposed->CreateNameIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> values(m_pExposed->CreateIterator());
    if (names == nullptr || values == nullptr)
        return CScriptHandle();
    names->Begin();
    values->Begin();
    for (; !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
        if (values->GetValue() == pObject)
            return GetObjectById(names->GetValue());
    return CScriptHandle();
}

// The caller receives the new engine and has to dispose of it; null means that the initialization
// failed.
AppEngine::IAppScriptEngine* CASAppScriptEngineFactory::CreateScriptEngine()
{
    auto* pEngine = new CASAppScriptEngine(m_eProfile);
    if (!pEngine->Init())
    {
        delete pEngine;
        return nullptr;
    }
    // Has to follow Init, which resets the script engine and would discard a module loaded
    // earlier.
    pEngine->RequireModule("Vn::GUI");
    return pEngine;
}

// Created on the first call and shared by all callers until the program ends, so the reference
// must not be deleted.
CASAppScriptEngineFactory& CASAppScriptEngineFactory::GetFullFactory()
{
    static CASAppScriptEngineFactory factory(AngelScriptEngine::CASEngine::EProfile::kFull);
    return factory;
}

// Same lifetime as the full factory, but a separate object: the profile is fixed when a factory is
// constructed and goes into each engine it creates.
CASAppScriptEngineFactory& CASAppScriptEngineFactory::GetSandboxedFactory()
{
    static CASAppScriptEngineFactory factory(AngelScriptEngine::CASEngine::EProfile::kSandboxed);
    return factory;
}

} // namespace Vantry::AppEngineAngelScript

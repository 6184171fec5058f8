#pragma once

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Runtime/IConstDynamicObjectsDictionary.h"

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace AngelScript {
class CScriptHandle;
}

namespace Vantry::AngelScriptEngine {
class CASCommand;
}

namespace Vantry::AppEngineAngelScript {

class CASObjectTreeNode;
class CASProxyBase;
class CASProxyTree;

// The script engine of one skin model: the model's objects become script globals named by
// their identifiers, made of proxies that one proxy tree owns. A global is a read-only handle
// that each exposure points at the instance of the new tree, so scripts built before it follow.
class CASAppScriptEngine : public virtual AppEngine::IAppScriptEngine
{
public:
    // An engine to be initialised with Init.
    explicit CASAppScriptEngine(
        AngelScriptEngine::CASEngine::EProfile profile = AngelScriptEngine::CASEngine::EProfile::kSandboxed);
    ~CASAppScriptEngine() override;
    CASAppScriptEngine(const CASAppScriptEngine&) = delete;
    CASAppScriptEngine& operator=(const CASAppScriptEngine&) = delete;

    // Starts over: the engine wrapper initialised, the base "Vn" types and
    // "ref@ getObjectById(const string &in)" registered.
    bool Init();

    // Core::IDisconnect
    void Disconnect() override;

    // The code with every stand-alone word "this" replaced by the owner id (string literals and
    // comments included).
    static std::string ReplaceThis(const std::string& code, const std::string& ownerId);

    // AppEngine::IScriptLoader
    bool AddScriptFile(const char* pPath, Core::IMessageLog* pLog) override;
    bool AddScriptText(const char* pSectionName, const char* pCode, Core::IMessageLog* pLog,
                       int lineOffset) override;
    bool RequireModule(const char* pName) override;
    Core::ICommand* CreateCommand(const char* pCode, const char* pOwnerId, const char* pSectionName,
                                  int lineOffset) override;
    bool Build(Core::IMessageLog* pLog) override;

    // AppEngine::IAppScriptEngine
    bool SetObjectScriptClass(const char* pObjectId, const char* pClassName) override;
    bool DeclareObjects(AppEngine::IConstAppObjectsDictionary& objects, Core::IMessageLog* pLog) override;
    bool ExposeObjects(AppEngine::IConstAppObjectsDictionary& objects, Core::IMessageLog* pLog) override;
    void SetRefusalLog(Core::IMessageLog* pLog) override { m_engine.SetRefusalLog(pLog); }

    // The exposed object under the identifier as a script handle; null when it names none.
    AngelScript::CScriptHandle GetObjectById(const std::string& id);
    // The handle of the first exposed entry holding the object; null when there is none.
    AngelScript::CScriptHandle GetScriptObject(Runtime::IDynamicObject* pObject);
    Runtime::IConstDynamicObjectsDictionary* GetExposedDictionary() const { return m_pExposed; }

    AngelScriptEngine::CASEngine& GetEngine() { return m_engine; }
    CASProxyTree* GetProxyTree() const { return m_pProxyTree; }
    int64_t GetInstanceCount() const { return m_nInstanceCount; }
    int32_t GetClassCounter() const { return m_nClassCounter; }
    int32_t GetUpdateDepth() const { return m_nUpdateDepth; }

private:
    using TypeMap = boost::unordered_map<Core::CCharString, Core::CCharString, CoreUtilities::CCharStringHash>;
    using CountMap = boost::unordered_map<Core::CCharString, int64_t, CoreUtilities::CCharStringHash>;
    struct SDeclaration
    {
        std::string type;
        int64_t count = 0;
    };

    std::unique_ptr<CASObjectTreeNode> BuildTree(Runtime::IConstDynamicObjectsDictionary& objects) const;
    SDeclaration DeclareNode(const CASObjectTreeNode& node, Core::IMessageLog* pLog);
    void* Instantiate(const CASObjectTreeNode& node, CASProxyTree* pTree);
    void Synchronize(const CASObjectTreeNode& node, CASProxyBase* pInstance);
    void ExposeItems(const CASObjectTreeNode& node, CASProxyBase* pInstance, bool keepOld);
    void OnBeginUpdate();
    void OnEndUpdate();
    void OnEntryAdded(Runtime::IConstDynamicObjectsDictionary::Entry& entry);
    void OnEntryRemoved(Runtime::IConstDynamicObjectsDictionary::Entry& entry);
    void BindGlobal(const Core::CCharString& name, const Core::CCharString& type, void* pInstance,
                    Core::IMessageLog* pLog);
    void ClearMaps();
    bool RegisterGetObjectById();

    int32_t m_nClassCounter = 0;
    TypeMap m_topLevelTypes;
    CountMap m_elementCounts;
    TypeMap m_objectClasses;
    TypeMap m_generatedClasses;
    TypeMap m_namedClasses;
    AngelScriptEngine::CASEngine m_engine;
    CASProxyTree* m_pProxyTree = nullptr;
    // The root's instance: one handle slot per top-level member.
    void** m_pRootSlots = nullptr;
    int64_t m_nInstanceCount = 0;
    // The globals registered in the script engine, by name: each one's handle slot (registered
    // by address: the map's nodes never move) and declared type. They live as long as the script
    // engine; a global whose name the last exposure lacks, or gave another type, holds null.
    struct SGlobal
    {
        void* pInstance = nullptr;
        Core::CCharString type;
    };
    boost::unordered_map<Core::CCharString, SGlobal, CoreUtilities::CCharStringHash> m_globals;
    Runtime::IConstDynamicObjectsDictionary* m_pExposed = nullptr;
    Core::TArgCommand<CASAppScriptEngine, Runtime::IConstDynamicObjectsDictionary::Entry&> m_addedListener;
    Core::TArgCommand<CASAppScriptEngine, Runtime::IConstDynamicObjectsDictionary::Entry&> m_removedListener;
    Core::TCommand<CASAppScriptEngine> m_beginUpdate;
    Core::TCommand<CASAppScriptEngine> m_endUpdate;
    int32_t m_nUpdateDepth = 0;
    // Commands made before the next Build, which gives them their scripts.
    struct SPendingCommand
    {
        std::string ownerId;
        std::string code;
        std::string sectionName;
        int32_t lineOffset = 0;
        AngelScriptEngine::CASCommand* pCommand = nullptr;
    };
    std::list<SPendingCommand> m_pending;
    bool m_bBuilt = false;
};

// Makes initialised engines with "Vn::GUI" loaded, in one profile. Skin models get sandboxed
// engines unless their document is trusted (the plug-in's factory data, the user's installed
// skins): the command and file functions are for trusted documents only.
class CASAppScriptEngineFactory : public virtual AppEngine::IAppScriptEngineFactory
{
public:
    explicit CASAppScriptEngineFactory(AngelScriptEngine::CASEngine::EProfile profile) : m_eProfile(profile) {}
    AppEngine::IAppScriptEngine* CreateScriptEngine() override;
    AngelScriptEngine::CASEngine::EProfile GetProfile() const { return m_eProfile; }

    // The process-wide factories of both profiles.
    static CASAppScriptEngineFactory& GetFullFactory();
    static CASAppScriptEngineFactory& GetSandboxedFactory();

private:
    AngelScriptEngine::CASEngine::EProfile m_eProfile;
};

} // namespace Vantry::AppEngineAngelScript

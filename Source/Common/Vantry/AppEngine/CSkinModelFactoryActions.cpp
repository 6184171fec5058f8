// The behaviour elements of a model: function actions, script and custom actions, action
// triggers and timers.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CActionTrigger.h"
#include "Vantry/AppEngine/CAppEngineTimer.h"
#include "Vantry/AppEngine/COpenUrlFunctionWrapperCommand.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/Formula/TParametrizedFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/TParametrizedCaptureObject.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"

#include <cstring>
#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CAction;

namespace {

// A null pointer and a zero-length text count as the same, so callers can test an attribute
// without a null check of their own before the first character is read.
bool IsEmpty(const char* pText)
{
    return !pText || !*pText;
}

} // namespace

// Returns null during a template build. The script action and the action trigger below both pass
// the result straight into a new CAction, so in that mode the action still exists and can be
// registered, but its command is null.
Core::ICommand* CSkinModelFactory::CreateScriptCommand(IAppScriptEngine& engine, const char* pScript,
                                                       const char* pName)
{
    if (m_bTemplateBuild)
        return nullptr;
    return engine.CreateCommand(pScript ? pScript : "", pName, m_pParser ? m_pParser->GetCurrentFilePath() : nullptr,
                                m_pParser ? m_pParser->GetCurrentLineNumber() - 1 : 0);
}

// Checks run from cheap to specific: id, reference, function name, then URL. Because the reference
// test comes second, a wrong function or a missing URL in an action that nothing refers to is not
// reported.
bool CSkinModelFactory::OnFunctionInvokeActionStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create action, id field is empty.");
    if (!pId)
        return false;
    // Nothing refers to this id, so leaving the action out counts as success, not as an error.
    if (!m_pReferencedIds->Contains(pId))
        return true;
    const char* pFunction = attributes.GetValue("function");
    if (IsEmpty(pFunction))
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create action, 'function' field is empty.");
        return false;
    }
    // The match is exact and case-sensitive, and any other function name is refused.
    if (std::strcmp(pFunction, "OpenUrl") != 0)
    {
        LogMessage(Core::IMessageLog::kError, (std::string(pFunction) + ": unkown function").c_str());
        return false;
    }
    const char* pUrl = attributes.GetValue("arg_url");
    if (!pUrl)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create action, 'arg_url' field is empty.");
        return false;
    }
    auto* pCommand = new COpenUrlFunctionWrapperCommand;
    m_pModel->AddDisconnectable(pCommand, 0);
    const size_t length = std::strlen(pUrl);
    // Text in single quotes is a literal, anything else is an object id. The length test keeps out
    // a lone quote, which would match as both first and last character and make length - 2 wrap
    // around. For 'abc' the length is 5, so 3 characters are taken from index 1, giving abc.
    if (length >= 2 && pUrl[0] == '\'' && pUrl[length - 1] == '\'')
    {
        auto* pText = new DataModel::Objects::CCaptureString(std::string(pUrl + 1, length - 2).c_str());
        // The command is connected to this string by reference, so the model takes it over through
        // the adapter instead of leaving it without an owner.
        m_pModel->TakeOwnership(new Core::TDestroyAdapter<DataModel::Objects::CCaptureString>(pText));
        pCommand->Connect(*pText);
    }
    else
    {
        // The URL comes from another object here. The id goes into a connect command rather than
        // being looked up at this point, so the object need not be registered yet.
        AddConnectByRefCommand<COpenUrlFunctionWrapperCommand, DataModel::Objects::IConstCaptureString>(
            pCommand, &COpenUrlFunctionWrapperCommand::Connect, pUrl);
    }
    return m_pModel->AddAction(pId, new CAction(pCommand, true), m_pReferencedIds, 1);
}

// Script actions have their own path because they need the script engine. Every other type is
// looked up among the registered factories; a missing type goes to that lookup as null and is
// reported with an empty type name if nothing is found.
bool CSkinModelFactory::OnActionStart(const IConstNamedAttributes& attributes)
{
    const char* pType = attributes.GetValue("type");
    if (pType && std::strcmp(pType, "Script") == 0)
        return OnScriptActionStart(attributes);
    CustomActionFactoryEntry* pEntry = FindFactory(pType);
    if (!pEntry)
    {
        LogMessage(Core::IMessageLog::kError, (std::string(pType ? pType : "") + ": unkown action type").c_str());
        return false;
    }
    const bool result = CreateCustomActionByType(*pEntry, attributes);
    const char* pId = attributes.GetValue("id");
    // The id is optional at this point, and its sets are noted even if the factory reported a
    // failure.
    if (!IsEmpty(pId))
        NoteIdSets(attributes, pId);
    return result;
}

// The engine is checked before the id and the reference test, so without an engine even an
// unreferenced script action fails.
bool CSkinModelFactory::OnScriptActionStart(const IConstNamedAttributes& attributes)
{
    IAppScriptEngine* pEngine = GetScriptEngine();
    if (!pEngine)
    {
        LogMessage(Core::IMessageLog::kError, "no script engine available, cannot use script actions.");
        return false;
    }
    const char* pId = ReadElementId(attributes, "cannot create script action, id field is empty");
    if (!pId)
        return false;
    // The required ids are exposed before the reference test, so they are added even when this
    // action itself is then left out.
    AddIdList(attributes.GetValue("requires"), m_pScriptExposedIds);
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pAction = new CAction(CreateScriptCommand(*pEngine, attributes.GetValue("script"), pId), true);
    // A bad attribute does not stop the build: the action is still registered and the failure is
    // carried in result. The next read stands to the left of && so that it runs even after this
    // one failed.
    bool result = ReadEnabledAttribute(*pAction, attributes, nullptr);
    result = ReadObjectInfoAttributes(pAction->GetDescription(), attributes, nullptr) && result;
    if (!m_pModel->AddDisconnectableAction(pId, pAction, m_pReferencedIds, 1))
        return false;
    NoteIdSets(attributes, pId);
    return result;
}

// Builds one trigger per event id. All triggers of the element share one script action and one
// condition object, so these are made once, before the loop. Something to run and at least one
// event are required.
bool CSkinModelFactory::OnActionTriggerStart(const IConstNamedAttributes& attributes)
{
    const char* pActionId = attributes.GetValue("action_id");
    const char* pScript = attributes.GetValue("script");
    const char* pEventId = attributes.GetValue("event_id");
    const char* pEventIds = attributes.GetValue("event_ids");
    if (IsEmpty(pActionId) && IsEmpty(pScript))
    {
        LogMessage(Core::IMessageLog::kError,
                   "Cannot create action trigger: empty 'action_id' and 'script' attributes.");
        return false;
    }
    if (IsEmpty(pEventId) && IsEmpty(pEventIds))
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create action trigger: 'event_id' field is empty.");
        return false;
    }

    CAction* pScriptAction = nullptr;
    if (pScript)
    {
        if (IAppScriptEngine* pEngine = GetScriptEngine())
        {
            AddIdList(attributes.GetValue("requires"), m_pScriptExposedIds);
            pScriptAction = new CAction(CreateScriptCommand(*pEngine, pScript, nullptr), true);
            m_pModel->AddDisconnectable(pScriptAction, 1);
        }
        else
        {
            LogMessage(Core::IMessageLog::kError, "no script engine available, cannot use script actions.");
        }
    }

    bool result = true;
    CParametrizedCaptureParam* pCondition = nullptr;
    if (const char* pFormula = attributes.GetValue("condition_formula"))
    {
        // The compiled formula stays in the unique_ptr until the capture parameter takes it by
        // release, so a null result needs no cleanup.
        std::unique_ptr<Math::TIParametrizedFunction<Math::IConstant>> pCompiled(
            CreateParametrizedConstantFromFormula(pFormula));
        if (pCompiled)
        {
            pCondition = new CParametrizedCaptureParam(pCompiled.release());
            AddFormulaBindings(pCondition);
            m_pModel->AddDisconnectable(pCondition, 1);
        }
        else
        {
            LogMessage(Core::IMessageLog::kError, "Cannot create action trigger, invalid condition formula.");
            result = false;
        }
    }

    // The list in event_ids wins over event_id. The check at the top guarantees that one of them
    // is non-empty, so the string is not built from a null pointer.
    const std::string events(!IsEmpty(pEventIds) ? pEventIds : pEventId);
    size_t start = 0;
    for (;;)
    {
        const size_t end = events.find(';', start);
        // For "a;b" the first round finds the separator at 1 and takes "a", then start moves to 2;
        // the second round finds none, takes the rest "b" and ends the loop.
        const std::string eventId = events.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto* pTrigger = new CActionTrigger(m_pModel->GetThreadInvoker(), m_pSkinUI);
        m_pModel->AddPausable(pTrigger, 1);
        pTrigger->SetAsynchronous(IsAttributeTrue(attributes, "async"));
        pTrigger->SetCondition(pCondition);
        // The script action is at hand and can be set directly. An action_id is just a name, so a
        // connect command has to resolve it.
        if (pScriptAction)
            pTrigger->SetAction(pScriptAction);
        else
            AddConnectCommand<CActionTrigger, DataModel::Objects::IConstAction>(pTrigger, &CActionTrigger::SetAction,
                                                                                pActionId);
        AddConnectCommand<CActionTrigger, Core::IEventProvider>(pTrigger, &CActionTrigger::SetEventProvider,
                                                                eventId.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

// Unlike the actions above, a timer is built without asking whether its id is referenced. What
// gets registered is its event, not the timer: the id "blink" yields "blink.elapsed".
bool CSkinModelFactory::OnTimerStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create timer, id field is empty.");
    if (!pId)
        return false;
    auto* pTimer = new CAppEngineTimer(m_pModel->GetRefreshTimer());
    bool result = ReadEnabledAttribute(*pTimer, attributes, nullptr);
    result = ReadRefreshTimeAttribute(*pTimer, attributes, nullptr) && result;
    result = m_pModel->AddEventProvider((std::string(pId) + ".elapsed").c_str(), &pTimer->GetElapsedEvent(),
                                        m_pReferencedIds, 0) &&
             result;
    // There is no early return above, so the model takes over the timer even when an attribute was
    // bad or the event could not be registered.
    m_pModel->TakeOwnership(new Core::TDestroyAdapter<CAppEngineTimer>(pTimer));
    return result;
}

} // namespace Vantry::AppEngine

#include "Vantry/AppEngine/ConnectCommands.h"

namespace Vantry::AppEngine {

void LogLookupError(const IAppObjectsDictionary& registry, const char* pId, const char* pKind)
{
    Core::IMessageLog* pLog = registry.GetMessageLog();
    if (!pLog)
        return;
    Core::CCharString text(pId ? pId : "");
    if (pKind)
    {
        text.Append(": Unknown ");
        text.Append(pKind);
        text.Append(" identifier (wrong object type).");
    }
    else
    {
        text.Append(": Unknown identifier (object does not exist).");
    }
    pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

CConnectionGuard::CConnectionGuard(IAppObjectsDictionary& registry, const char* pId, std::function<void()> undo)
    : m_pRegistry(&registry), m_id(pId), m_undo(std::move(undo)), m_listener(this, &CConnectionGuard::OnRemoved)
{
    m_pRegistry->GetRemovedEvent().AddListener(&m_listener);
}

CConnectionGuard::~CConnectionGuard()
{
    Disconnect();
}

void CConnectionGuard::Disconnect()
{
    if (!m_pRegistry)
        return;
    m_pRegistry->GetRemovedEvent().RemoveAllListeners(&m_listener);
    m_pRegistry = nullptr;
}

void CConnectionGuard::OnRemoved(Runtime::IConstDynamicObjectsDictionary::Entry& entry)
{
    if (!m_pRegistry || !entry.pName || m_id != entry.pName)
        return;
    Disconnect();
    if (m_undo)
        m_undo();
}

} // namespace Vantry::AppEngine

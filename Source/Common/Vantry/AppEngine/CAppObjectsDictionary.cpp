#include "Vantry/AppEngine/CAppObjectsDictionary.h"

#include "Vantry/Core/IMessageLog.h"

#include <string>

namespace Vantry::AppEngine {

CAppObjectsDictionary::CAppObjectsDictionary(Core::IMessageLog* pLog) : m_pLog(pLog)
{
}

CAppObjectsDictionary::~CAppObjectsDictionary()
{
    m_entries.Clear();
}

Runtime::IDynamicObject* CAppObjectsDictionary::FindObject(const char* pName) const
{
    return m_entries.FindObject(pName);
}

Containers::IIterator<Runtime::IDynamicObject>* CAppObjectsDictionary::CreateIterator() const
{
    return m_entries.CreateIterator();
}

Containers::IConstIterator<Runtime::IDynamicObject>* CAppObjectsDictionary::CreateConstIterator() const
{
    return m_entries.CreateConstIterator();
}

Containers::IConstValueIterator<const char*>* CAppObjectsDictionary::CreateNameIterator() const
{
    return m_entries.CreateNameIterator();
}

CAppObjectsDictionary::EventProvider& CAppObjectsDictionary::GetAddedEvent()
{
    return m_entries.GetAddedEvent();
}

CAppObjectsDictionary::EventProvider& CAppObjectsDictionary::GetRemovedEvent()
{
    return m_entries.GetRemovedEvent();
}

Core::IMessageLog* CAppObjectsDictionary::SetMessageLog(Core::IMessageLog* pLog)
{
    Core::IMessageLog* pPrevious = m_pLog;
    m_pLog = pLog;
    return pPrevious;
}

Core::IMessageLog* CAppObjectsDictionary::GetMessageLog() const
{
    return m_pLog;
}

void CAppObjectsDictionary::Clear()
{
    m_entries.Clear();
}

bool CAppObjectsDictionary::Add(const char* pName, Runtime::IDynamicObject* pObject, bool owned)
{
    if (m_entries.Add(pName, pObject, owned))
        return true;
    if (m_pLog)
    {
        std::string text("'");
        text += pName ? pName : "";
        text += "' : this object identifier already exists, use another identifier.";
        m_pLog->Log(Core::IMessageLog::kError, text.c_str(), 0);
    }
    return false;
}

Runtime::IDynamicObject* CAppObjectsDictionary::Detach(const char* pName, int& owned)
{
    return m_entries.Detach(pName, owned);
}

void CAppObjectsDictionary::Remove(const char* pName)
{
    m_entries.Remove(pName);
}

} // namespace Vantry::AppEngine

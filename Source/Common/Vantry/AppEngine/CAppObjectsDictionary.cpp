/*
 * Stores objects under dotted ids in m_entries and lets a deferred source hold some back until
 * they matter. Lookups, listings and changes to a single id first ask that source to enter what
 * they concern, so even const methods can make entries appear. Add also records the id's prefixes
 * in m_parents, which answers the questions about entries under an id without a search. Only Clear
 * empties that record; Detach and Remove leave it as it is.
 */
#include "Vantry/AppEngine/CAppObjectsDictionary.h"

#include "Vantry/Core/IMessageLog.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Vantry::AppEngine {

CAppObjectsDictionary::CAppObjectsDictionary(Core::IMessageLog* pLog) : m_pLog(pLog)
{
}

CAppObjectsDictionary::~CAppObjectsDictionary()
{
    m_entries.Clear();
}

void CAppObjectsDictionary::MakeDeferredAt(const char* pName) const
{
    // A null name is stopped here because a string_view cannot be built from a null pointer.
    if (m_pDeferred && pName)
        m_pDeferred->MakeObjectsAt(pName);
}

void CAppObjectsDictionary::MakeAllDeferred() const
{
    if (m_pDeferred)
        m_pDeferred->MakeAllObjects();
}

void CAppObjectsDictionary::SetReservedHeads(const std::string_view* pHeads, std::size_t count)
{
    m_pReservedHeads = pHeads;
    // Null heads force a count of 0, which makes the search range in NoteParents empty.
    m_reservedCount = pHeads ? count : 0;
}

// Visits each dot of the id: "a.b.c" records "a", followed by the segment "b", and "a.b", followed
// by "c". An id without a dot records nothing.
void CAppObjectsDictionary::NoteParents(std::string_view name)
{
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1))
    {
        const std::string_view rest = name.substr(dot + 1);
        const std::string_view head = rest.substr(0, rest.find('.'));
        const bool reserved =
            std::find(m_pReservedHeads, m_pReservedHeads + m_reservedCount, head) != m_pReservedHeads + m_reservedCount;
        const std::string_view parent = name.substr(0, dot);
        // The flag only ever goes from false to true. With "b" reserved, entering "a.b" and then
        // "a.c" leaves "a" marked.
        const auto found = m_parents.find(parent);
        if (found == m_parents.end())
            m_parents.emplace(parent, reserved);
        else if (reserved)
            found->second = true;
    }
}

Runtime::IDynamicObject* CAppObjectsDictionary::FindObject(const char* pName) const
{
    Runtime::IDynamicObject* pObject = m_entries.FindObject(pName);
    // The source is asked only after a miss, so an object already entered is found without it. The
    // second search can still give null, since what was made may lie under a prefix of the id.
    if (!pObject && m_pDeferred && pName && m_pDeferred->MakeObjectsAt(pName))
        pObject = m_entries.FindObject(pName);
    return pObject;
}

Containers::IIterator<Runtime::IDynamicObject>* CAppObjectsDictionary::CreateIterator() const
{
    // Made before the iterator exists, so that the walk starts on the complete set.
    MakeAllDeferred();
    return m_entries.CreateIterator();
}

Containers::IConstIterator<Runtime::IDynamicObject>* CAppObjectsDictionary::CreateConstIterator() const
{
    MakeAllDeferred();
    return m_entries.CreateConstIterator();
}

Containers::IConstValueIterator<const char*>* CAppObjectsDictionary::CreateNameIterator() const
{
    MakeAllDeferred();
    return m_entries.CreateNameIterator();
}

void CAppObjectsDictionary::ForEachEntry(const std::function<bool(std::string_view)>& wanted,
                                         const std::function<void(const char*, Runtime::IDynamicObject*)>& f) const
{
    // Comes before the two iterators are created, so that they do not start on a set about to
    // grow.
    if (m_pDeferred)
        m_pDeferred->MakeObjectsUnder(wanted);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_entries.CreateNameIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(m_entries.CreateIterator());
    if (!names || !objects)
        return;
    names->Begin();
    objects->Begin();
    // Names and objects come from separate iterators advanced together; the pairing relies on both
    // giving the entries in the same order.
    for (; !names->IsEnd() && !objects->IsEnd(); names->Next(), objects->Next())
        f(names->GetValue(), objects->GetValue());
}

int CAppObjectsDictionary::GetCount() const
{
    MakeAllDeferred();
    return m_entries.GetCount();
}

CAppObjectsDictionary::EventProvider& CAppObjectsDictionary::GetAddedEvent()
{
    // A listener is announced what was entered from now on, as if nothing had been held back.
    MakeAllDeferred();
    // Stays true for the life of the dictionary, even after Clear.
    m_bAdditionsWatched = true;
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
    // The deferred source stays attached and is not asked for anything here.
    m_entries.Clear();
    m_parents.clear();
}

bool CAppObjectsDictionary::Add(const char* pName, Runtime::IDynamicObject* pObject, bool owned)
{
    // An object held back under this id is entered first, so that it keeps the id and the newcomer
    // is refused.
    MakeDeferredAt(pName);
    if (m_entries.Add(pName, pObject, owned))
    {
        // Reached only for an accepted id, so the name is not null here.
        NoteParents(pName);
        return true;
    }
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
    // Without this, an object still held back would be missed here and could appear under the id
    // later.
    MakeDeferredAt(pName);
    return m_entries.Detach(pName, owned);
}

void CAppObjectsDictionary::Remove(const char* pName)
{
    MakeDeferredAt(pName);
    m_entries.Remove(pName);
}

} // namespace Vantry::AppEngine

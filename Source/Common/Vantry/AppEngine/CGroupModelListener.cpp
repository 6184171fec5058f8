#include "Vantry/AppEngine/CGroupModelListener.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Vantry::AppEngine {

CGroupModelListener::CGroupModelListener(Runtime::IConstDynamicObjectsDictionary* pRegistry,
                                         DataModel::Objects::IObjectsGroup* pGroup, const char* pPattern,
                                         const char* pAliasPattern)
    : m_AddedCommand(this, &CGroupModelListener::OnEntryAdded)
    , m_RemovedCommand(this, &CGroupModelListener::OnEntryRemoved)
    , m_pRegistry(pRegistry)
    , m_pGroup(pGroup)
    , m_Pattern(pPattern)
    , m_Translator(pPattern, pAliasPattern, '*')
    , m_Literal(m_Pattern.GetString(), std::strcspn(m_Pattern.GetString(), "*?"))
{
}

bool CGroupModelListener::Matches(const char* pName) const
{
    if (!pName)
        return false;
    // Most names of a registry fail within the first characters of the literal.
    for (const char c : m_Literal)
    {
        if (*pName != c)
            return false;
        ++pName;
    }
    return Core::WildcardMatch(pName, m_Pattern.GetString() + m_Literal.size(), true);
}

CGroupModelListener::~CGroupModelListener()
{
    Disconnect();
}

void CGroupModelListener::Disconnect()
{
    if (m_pRegistry && m_bConnected)
    {
        m_pRegistry->GetAddedEvent().RemoveAllListeners(&m_AddedCommand);
        m_pRegistry->GetRemovedEvent().RemoveAllListeners(&m_RemovedCommand);
    }
    m_bConnected = false;
    m_pRegistry = nullptr;
    m_pGroup = nullptr;
}

bool CGroupModelListener::Connect()
{
    if (!m_pRegistry)
        return false;
    if (m_bConnected)
        return true;
    // Names first: adding to the group must not run across the registry's iteration.
    std::vector<Core::CCharString> names;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> pNames(m_pRegistry->CreateNameIterator());
    if (pNames)
        for (pNames->Begin(); !pNames->IsEnd(); pNames->Next())
            names.emplace_back(pNames->GetValue());
    for (const Core::CCharString& name : names)
    {
        Entry entry{name.GetString(), m_pRegistry->FindObject(name.GetString())};
        OnEntryAdded(entry);
    }
    m_pRegistry->GetAddedEvent().AddListener(&m_AddedCommand);
    m_pRegistry->GetRemovedEvent().AddListener(&m_RemovedCommand);
    m_bConnected = true;
    return true;
}

void CGroupModelListener::OnEntryAdded(Entry& entry)
{
    if (!m_pGroup || !entry.pObject || !Matches(entry.pName))
        return;
    m_Translator.Translate(entry.pName, m_Name);
    m_pGroup->Add(m_Name.c_str(), entry.pObject);
}

void CGroupModelListener::OnEntryRemoved(Entry& entry)
{
    if (!m_pGroup || !Matches(entry.pName))
        return;
    m_Translator.Translate(entry.pName, m_Name);
    // Only the object this listener added: an explicit member may hold the name.
    if (m_pGroup->GetObjects().FindObject(m_Name.c_str()) == entry.pObject)
        m_pGroup->Remove(m_Name.c_str());
}

} // namespace Vantry::AppEngine

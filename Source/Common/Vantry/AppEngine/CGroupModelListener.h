#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Runtime/IConstDynamicObjectsDictionary.h"

#include <string>

namespace Vantry::DataModel::Objects {
class IObjectsGroup;
}

namespace Vantry::AppEngine {

// Keeps a group in step with a registry for the names matching a wildcard pattern: every
// matching object present at Connect, or added later, joins the group under its name
// translated into the alias pattern; a matching object leaves it when it is removed. Reacts in
// the thread that changes the registry. Neither the registry nor the group is owned.
class CGroupModelListener : public virtual Core::IDisconnect
{
public:
    // A null alias pattern keeps the names as they are.
    CGroupModelListener(Runtime::IConstDynamicObjectsDictionary* pRegistry, DataModel::Objects::IObjectsGroup* pGroup,
                        const char* pPattern, const char* pAliasPattern);
    CGroupModelListener(const CGroupModelListener&) = delete;
    CGroupModelListener& operator=(const CGroupModelListener&) = delete;

    // Stops following the registry and forgets it and the group.
    void Disconnect() override;
    ~CGroupModelListener() override;
    // Adds the matching objects present and follows the registry; false without a registry.
    virtual bool Connect();

private:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    void OnEntryAdded(Entry& entry);
    void OnEntryRemoved(Entry& entry);
    // WildcardMatch behind a cheap test of the pattern's leading literal.
    bool Matches(const char* pName) const;

    Core::TArgCommand<CGroupModelListener, Entry&> m_AddedCommand;
    Core::TArgCommand<CGroupModelListener, Entry&> m_RemovedCommand;
    Runtime::IConstDynamicObjectsDictionary* m_pRegistry;
    DataModel::Objects::IObjectsGroup* m_pGroup;
    Core::CCharString m_Pattern;
    Core::CWildcardTranslator m_Translator;
    // The pattern's leading literal, tested before the whole pattern.
    std::string m_Literal;
    // The translated name of the entry being handled.
    std::string m_Name;
    bool m_bConnected = false;
};

} // namespace Vantry::AppEngine

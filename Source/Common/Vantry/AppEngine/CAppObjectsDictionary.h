#pragma once

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vantry::AppEngine {

// Objects held back from a dictionary until they are asked for: an id held back is found,
// listed and refused to a new entry exactly as if it had been entered.
class IDeferredObjects
{
public:
    virtual ~IDeferredObjects() = default;
    // Enters the objects held back that the id may name (held back under the id itself or
    // under one of its prefixes ending before a '.'); true when any was entered.
    virtual bool MakeObjectsAt(std::string_view id) = 0;
    // Enters every object held back.
    virtual void MakeAllObjects() = 0;
    // Enters the objects held back under every id for which wanted(id) is true.
    virtual void MakeObjectsUnder(const std::function<bool(std::string_view)>& wanted) = 0;
};

// A dictionary of named dynamic objects that refuses an id already taken and writes the
// refusal to its message log, when it has one. Used on one thread.
class CAppObjectsDictionary : public virtual IAppObjectsDictionary
{
public:
    // The log (not owned) may be null.
    explicit CAppObjectsDictionary(Core::IMessageLog* pLog = nullptr);
    // Clears first, so every entry is announced while the dictionary is whole.
    ~CAppObjectsDictionary() override;

    CAppObjectsDictionary(const CAppObjectsDictionary&) = delete;
    CAppObjectsDictionary& operator=(const CAppObjectsDictionary&) = delete;

    Runtime::IDynamicObject* FindObject(const char* pName) const override;
    Containers::IIterator<Runtime::IDynamicObject>* CreateIterator() const override;
    Containers::IConstIterator<Runtime::IDynamicObject>* CreateConstIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateNameIterator() const override;
    // Makes the held-back objects first: a listener meets only what is entered later.
    EventProvider& GetAddedEvent() override;
    EventProvider& GetRemovedEvent() override;

    Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) override;
    Core::IMessageLog* GetMessageLog() const override;

    void Clear() override;
    // A refused id (taken, null or empty) is logged as an error; an object offered as owned
    // is then deleted.
    bool Add(const char* pName, Runtime::IDynamicObject* pObject, bool owned) override;
    Runtime::IDynamicObject* Detach(const char* pName, int& owned) override;
    void Remove(const char* pName) override;

    // Every entry, the held-back ones made first.
    int GetCount() const;

    // The source (not owned, may be null) of the objects held back from this dictionary;
    // looking up, listing, adding, detaching or removing makes those concerned first.
    void SetDeferredObjects(IDeferredObjects* pDeferred) { m_pDeferred = pDeferred; }
    // Calls f(name, object) for every entry, after making the held-back objects under the ids
    // for which wanted(id) is true: f has no use for the others.
    void ForEachEntry(const std::function<bool(std::string_view)>& wanted,
                      const std::function<void(const char*, Runtime::IDynamicObject*)>& f) const;
    // True once the added event was asked for: from then on nothing should be held back, so
    // that every entry is announced when it is registered.
    bool AreAdditionsWatched() const { return m_bAdditionsWatched; }
    // True when the id was entered (held-back objects are not made).
    bool HasEntry(const char* pName) const { return m_entries.FindObject(pName) != nullptr; }
    // True when an id ever entered (and not cleared since) starts with the id followed by '.'.
    bool HasEntriesUnder(std::string_view id) const { return m_parents.find(id) != m_parents.end(); }
    // The segments that HasReservedEntriesUnder looks for; the texts (not copied) must outlive
    // the dictionary. Set before the first entry.
    void SetReservedHeads(const std::string_view* pHeads, std::size_t count);
    // True when an id ever entered starts with the id, '.' and a reserved segment, followed
    // by '.' or the end.
    bool HasReservedEntriesUnder(std::string_view id) const
    {
        const auto found = m_parents.find(id);
        return found != m_parents.end() && found->second;
    }

private:
    struct SHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    void MakeDeferredAt(const char* pName) const;
    void MakeAllDeferred() const;
    void NoteParents(std::string_view name);

    Runtime::CDynamicObjectsDictionary m_entries;
    Core::IMessageLog* m_pLog;
    IDeferredObjects* m_pDeferred = nullptr;
    // Every prefix ending before a '.' of the ids entered, and whether a reserved segment
    // follows it in one of them.
    std::unordered_map<std::string, bool, SHash, std::equal_to<>> m_parents;
    const std::string_view* m_pReservedHeads = nullptr;
    std::size_t m_reservedCount = 0;
    bool m_bAdditionsWatched = false;
};

} // namespace Vantry::AppEngine

#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Runtime/IConstDynamicObjectsDictionary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vantry::DataModel::Objects {
class IObjectsGroup;
}

namespace Vantry::AppEngine {

class CGroupModelListener;

// Hands the additions to and removals from one registry to the group listeners connected to
// it, each name only to the listeners whose pattern can match it: patterns without wildcard by
// hash, the others by their leading literal or, when they start with a wildcard, by their
// trailing literal; patterns with neither are offered every name. The listeners concerned run
// in the order they connected. Follows the registry while a listener is connected. Belongs to
// the registry's thread; the registry is not owned.
class CGroupModelDispatcher
{
public:
    explicit CGroupModelDispatcher(Runtime::IConstDynamicObjectsDictionary* pRegistry);
    ~CGroupModelDispatcher();
    CGroupModelDispatcher(const CGroupModelDispatcher&) = delete;
    CGroupModelDispatcher& operator=(const CGroupModelDispatcher&) = delete;

    Runtime::IConstDynamicObjectsDictionary* GetRegistry() const { return m_pRegistry; }
    // The listener (not owned) follows the registry from now on; the first one starts the
    // dispatcher following it.
    void Add(CGroupModelListener& listener);
    // The listener is no longer called, from this moment on also within a notification under
    // way; the last one stops the dispatcher following the registry.
    void Remove(CGroupModelListener& listener);

private:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    struct SSlot
    {
        CGroupModelListener* pListener;
        std::uint64_t order;
        std::string key;
        // The CLiteralIndex::EPart of the index holding the slot, or kOther.
        int index;
        // A name holding the key matches the whole pattern (the rest of it is only '*').
        bool bKeyMatches;
    };

    // Slots by the literal they are keyed by: the whole id, or the leading or trailing text of
    // a pattern. One pass over a name finds the keys of every length it can hold: the hash of
    // its first (or last) characters grows as the walk reaches each key length.
    class CLiteralIndex
    {
    public:
        enum EPart
        {
            kWhole,
            kLeading,
            kTrailing
        };

        explicit CLiteralIndex(EPart part) : m_Part(part) {}
        void Insert(SSlot* pSlot);
        void Erase(SSlot* pSlot);
        bool IsEmpty() const { return m_Keys.empty(); }
        // Appends the slots of the keys the name holds in the index's part.
        void Collect(std::string_view name, std::vector<SSlot*>& hits) const;

    private:
        struct SKey
        {
            std::size_t length;
            std::uint64_t hash;
            std::string text;
            std::vector<SSlot*> slots;
        };
        // A place of a length's table: a key's hash and position plus one (0: free), and its
        // slot when it has only one.
        struct SPlace
        {
            std::uint64_t hash;
            std::uint32_t key;
            SSlot* pOnly;
        };
        // The keys of one length, in an open-addressed table at least twice as large as their
        // number.
        struct SLength
        {
            std::size_t length;
            std::vector<SPlace> table;
        };

        std::uint64_t Hash(std::string_view text) const;
        // The key of the text, or the place for it.
        std::vector<SKey>::iterator Find(std::string_view text, std::uint64_t hash, bool& found);
        void CollectKeys(const SLength& length, std::uint64_t hash, const char* pText,
                         std::vector<SSlot*>& hits) const;
        void UpdateLengths();

        EPart m_Part;
        // By length.
        std::vector<SKey> m_Keys;
        std::vector<SLength> m_Lengths;
        // The characters the keys start with (end with, for trailing keys), as bits.
        std::uint64_t m_Firsts[4] = {};
    };

    enum : int
    {
        kOther = -1
    };

    void OnEntryAdded(Entry& entry);
    void OnEntryRemoved(Entry& entry);
    void Dispatch(Entry& entry, bool added);

    Core::TArgCommand<CGroupModelDispatcher, Entry&> m_AddedCommand;
    Core::TArgCommand<CGroupModelDispatcher, Entry&> m_RemovedCommand;
    Runtime::IConstDynamicObjectsDictionary* m_pRegistry;
    std::vector<std::unique_ptr<SSlot>> m_Slots;
    // Slots removed during a notification, freed when the last one ends.
    std::vector<std::unique_ptr<SSlot>> m_Retired;
    CLiteralIndex m_Exact{CLiteralIndex::kWhole};
    CLiteralIndex m_Prefixed{CLiteralIndex::kLeading};
    CLiteralIndex m_Suffixed{CLiteralIndex::kTrailing};
    std::vector<SSlot*> m_Others;
    // The listeners concerned by the notifications under way, the nested ones after the outer.
    std::vector<SSlot*> m_Hits;
    std::uint64_t m_NextOrder = 0;
    int m_nWalks = 0;
};

// Keeps a group in step with a registry for the names matching a wildcard pattern: every
// matching object present at Connect, or added later, joins the group under its name
// translated into the alias pattern; a matching object leaves it when it is removed. Reacts in
// the thread that changes the registry. Neither the registry nor the group is owned.
class CGroupModelListener : public virtual Core::IDisconnect
{
public:
    // Follows the dispatcher's registry through the dispatcher, which the listeners of one
    // registry share. A null alias pattern keeps the names as they are.
    CGroupModelListener(std::shared_ptr<CGroupModelDispatcher> pDispatcher, DataModel::Objects::IObjectsGroup* pGroup,
                        const char* pPattern, const char* pAliasPattern);
    // With a dispatcher of its own over the registry (none for a null registry).
    CGroupModelListener(Runtime::IConstDynamicObjectsDictionary* pRegistry, DataModel::Objects::IObjectsGroup* pGroup,
                        const char* pPattern, const char* pAliasPattern);
    CGroupModelListener(const CGroupModelListener&) = delete;
    CGroupModelListener& operator=(const CGroupModelListener&) = delete;

    // Stops following the registry and forgets it and the group.
    void Disconnect() override;
    ~CGroupModelListener() override;
    // Adds the matching objects present and follows the registry; false without a registry.
    virtual bool Connect();

    const char* GetPattern() const { return m_Pattern.GetString(); }

private:
    friend class CGroupModelDispatcher;
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    // The entry joins (leaves) the group when its name matches.
    void OnEntryAdded(Entry& entry);
    void OnEntryRemoved(Entry& entry);
    // The same for a name known to match (the entry's name).
    void Join(Entry& entry, std::string_view name);
    void Leave(Entry& entry, std::string_view name);
    // WildcardMatch behind a cheap test of the pattern's leading literal.
    bool Matches(const char* pName) const;

    std::shared_ptr<CGroupModelDispatcher> m_pDispatcher;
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

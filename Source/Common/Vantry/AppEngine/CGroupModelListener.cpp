/*
 * Keeps object groups in step with a registry by adding and removing the entries whose names match
 * a pattern. One dispatcher subscribes to the registry for many listeners and files their patterns
 * by the literal text at the start or end, so an event looks its name up in hash tables instead of
 * testing all patterns. A listener's Connect first joins the entries already there, then enters
 * the dispatcher. From then on Dispatch collects the candidate slots, sorts them into the order
 * they were added and calls their listeners, which translate the name and change the group.
 * Disconnect is final, as it gives up dispatcher and group.
 */
#include "Vantry/AppEngine/CGroupModelListener.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Vantry::AppEngine {

// Dispatcher.

namespace {

constexpr std::uint64_t kGroupHashBasis = 0x9E3779B97F4A7C15ull;
// Odd, so multiplying modulo 2^64 maps different values to different products.
constexpr std::uint64_t kGroupHashFactor = 0xFF51AFD7ED558CCDull;

// Every bit of the value reaches the low bits the tables are indexed by.
inline std::uint64_t GroupHashMix(std::uint64_t value)
{
    // A multiplication carries bits upwards only, so the shifts bring the upper ones down: bits 33
    // to 63 land on bits 0 to 30. Each step can be undone, so the mixing itself adds no
    // collisions.
    value ^= value >> 33;
    value *= kGroupHashFactor;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    return value ^ (value >> 33);
}

// The first count characters of both texts are the same; inline for the short literals of
// patterns.
inline bool GroupSameText(const char* pLeft, const char* pRight, std::size_t count)
{
    // Copied with memcpy because the texts may start at any address. Nothing past count is read: a
    // count of 11 takes one word and three single characters, and a count of 0 gives true.
    for (; count >= 8; count -= 8, pLeft += 8, pRight += 8)
    {
        std::uint64_t left;
        std::uint64_t right;
        std::memcpy(&left, pLeft, 8);
        std::memcpy(&right, pRight, 8);
        if (left != right)
            return false;
    }
    for (std::size_t k = 0; k < count; ++k)
        if (pLeft[k] != pRight[k])
            return false;
    return true;
}

// Hashes the first (or last) characters of a text for growing counts of characters, eight at a
// time: the hash of a count depends only on those characters, whatever text holds them.
class CGroupPartHasher
{
public:
    CGroupPartHasher(std::string_view text, bool trailing) : m_Text(text), m_bTrailing(trailing) {}

    // The hash of the first (last) length characters; lengths asked for do not decrease.
    std::uint64_t At(std::size_t length)
    {
        const char* pText = m_Text.data();
        const std::size_t size = m_Text.size();
        // Adds the whole words not yet taken; a trailing part is taken from the end of the text
        // inwards. For lengths 3, 10 and 20, m_Words becomes 0, 1 and 2, with 3, 2 and 4
        // characters left over. A smaller length than before would make rest wrap around, and
        // length must not exceed the text.
        for (; (m_Words + 1) * 8 <= length; ++m_Words)
            m_Hash = (m_Hash ^ Word(m_bTrailing ? pText + size - 8 * (m_Words + 1) : pText + 8 * m_Words)) *
                     kGroupHashFactor;
        const std::size_t rest = length - 8 * m_Words;
        std::uint64_t tail = 0;
        // Here rest is 1 to 7, which keeps the shifts below 64, where they would be undefined.
        // With length 10, rest is 2: the leading word holds characters 2 to 9, and shifting by 48
        // leaves 8 and 9. The trailing word starts 10 from the end, and the mask 0xFFFF keeps its
        // first two characters. Both rely on the first character being the low byte.
        if (rest > 0 && length >= 8)
        {
            // Read as one word: the eight characters at the inner end of the part, less those
            // already taken.
            if (m_bTrailing)
                tail = Word(pText + size - length) & (~std::uint64_t(0) >> (64 - 8 * rest));
            else
                tail = Word(pText + length - 8) >> (64 - 8 * rest);
        }
        else
        {
            // Reached with fewer than eight characters in all, where a word would read outside the
            // part, or with rest 0, where tail stays 0.
            const char* pRest = m_bTrailing ? pText + size - length : pText + 8 * m_Words;
            for (std::size_t k = 0; k < rest; ++k)
                tail |= std::uint64_t(static_cast<unsigned char>(pRest[k])) << (8 * k);
        }
        // m_Hash is left unmixed so that a longer length can continue from it. The length is not
        // part of the hash, since lookups compare hashes among keys of one length.
        return GroupHashMix(m_Hash ^ tail);
    }

private:
    static std::uint64_t Word(const char* pText)
    {
        std::uint64_t word;
        std::memcpy(&word, pText, 8);
        return word;
    }

    std::string_view m_Text;
    bool m_bTrailing;
    std::uint64_t m_Hash = kGroupHashBasis;
    std::size_t m_Words = 0;
};

} // namespace

std::uint64_t CGroupModelDispatcher::CLiteralIndex::Hash(std::string_view text) const
{
    // Must run in the same direction as the hasher in Collect, or a stored key and the equal part
    // of a name would get different hashes.
    return CGroupPartHasher(text, m_Part == kTrailing).At(text.size());
}

std::vector<CGroupModelDispatcher::CLiteralIndex::SKey>::iterator
CGroupModelDispatcher::CLiteralIndex::Find(std::string_view text, std::uint64_t hash, bool& found)
{
    // m_Keys is sorted by length, so the search goes to the first key of that length and walks its
    // run. Without a match it returns the start of the run, where an insert keeps the sorting.
    auto at = std::lower_bound(m_Keys.begin(), m_Keys.end(), text.size(),
                               [](const SKey& key, std::size_t length) { return key.length < length; });
    for (auto it = at; it != m_Keys.end() && it->length == text.size(); ++it)
        if (it->hash == hash && it->text == text)
        {
            found = true;
            return it;
        }
    found = false;
    return at;
}

void CGroupModelDispatcher::CLiteralIndex::Insert(SSlot* pSlot)
{
    bool found = false;
    const std::uint64_t hash = Hash(pSlot->key);
    auto at = Find(pSlot->key, hash, found);
    // Patterns with the same literal share one key: "Gain*" and "Gain?" are both filed under
    // "Gain".
    if (found)
        at->slots.push_back(pSlot);
    else
        m_Keys.insert(at, SKey{pSlot->key.size(), hash, pSlot->key, {pSlot}});
    // The tables hold positions in m_Keys and a shortcut to a sole slot. Either can be out of date
    // after a change, so they are rebuilt as a whole.
    UpdateLengths();
}

void CGroupModelDispatcher::CLiteralIndex::Erase(SSlot* pSlot)
{
    bool found = false;
    // Relies on the slot's key being unchanged since Insert; otherwise the slot is not found and
    // stays listed.
    auto at = Find(pSlot->key, Hash(pSlot->key), found);
    if (!found)
        return;
    at->slots.erase(std::remove(at->slots.begin(), at->slots.end(), pSlot), at->slots.end());
    if (at->slots.empty())
        m_Keys.erase(at);
    UpdateLengths();
}

void CGroupModelDispatcher::CLiteralIndex::UpdateLengths()
{
    m_Lengths.clear();
    std::fill(std::begin(m_Firsts), std::end(m_Firsts), 0);
    for (const SKey& key : m_Keys)
        if (!key.text.empty())
        {
            const auto c = static_cast<unsigned char>(m_Part == kTrailing ? key.text.back() : key.text.front());
            // One bit for each of the 256 character values, in four words: 'G' is 71, so it sets
            // bit 7 of word 1.
            m_Firsts[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
    for (std::size_t k = 0; k < m_Keys.size();)
    {
        std::size_t end = k;
        while (end < m_Keys.size() && m_Keys[end].length == m_Keys[k].length)
            ++end;
        // A power of two, so that masking replaces the modulo, and at least twice the number of
        // keys, so that empty places remain to end a search. One key gives 4 places, three give 8
        // and five give 16.
        std::size_t size = 4;
        while (size < 2 * (end - k))
            size *= 2;
        SLength length{m_Keys[k].length, std::vector<SPlace>(size, SPlace{0, 0, nullptr})};
        for (; k < end; ++k)
        {
            // A taken place sends the key on to the next one, wrapping at the end; CollectKeys
            // follows the same path.
            std::size_t at = static_cast<std::size_t>(m_Keys[k].hash) & (size - 1);
            while (length.table[at].key != 0)
                at = (at + 1) & (size - 1);
            SSlot* pOnly = m_Keys[k].slots.size() == 1 ? m_Keys[k].slots.front() : nullptr;
            // The position is stored plus one because 0 marks an empty place.
            length.table[at] = SPlace{m_Keys[k].hash, static_cast<std::uint32_t>(k + 1), pOnly};
        }
        m_Lengths.push_back(std::move(length));
    }
}

void CGroupModelDispatcher::CLiteralIndex::CollectKeys(const SLength& length, std::uint64_t hash, const char* pText,
                                                       std::vector<SSlot*>& hits) const
{
    const std::size_t mask = length.table.size() - 1;
    // The walk stops at the first empty place: a key with this hash would have been put there or
    // earlier.
    for (std::size_t at = static_cast<std::size_t>(hash) & mask; length.table[at].key != 0; at = (at + 1) & mask)
    {
        if (length.table[at].hash != hash)
            continue;
        const SKey& key = m_Keys[length.table[at].key - 1];
        // Equal hashes do not prove equal texts, so the characters decide. A text occurs in one
        // key at most, hence the return after a match.
        if (GroupSameText(key.text.data(), pText, length.length))
        {
            if (length.table[at].pOnly)
                hits.push_back(length.table[at].pOnly);
            else
                hits.insert(hits.end(), key.slots.begin(), key.slots.end());
            return;
        }
    }
}

void CGroupModelDispatcher::CLiteralIndex::Collect(std::string_view name, std::vector<SSlot*>& hits) const
{
    const std::size_t size = name.size();
    if (size == 0)
        return;
    // Most names of a registry are told apart by their first (or last) character already.
    const auto c = static_cast<unsigned char>(m_Part == kTrailing ? name.back() : name.front());
    // Needs an index with at least one key, because front() is read; Dispatch asks IsEmpty first.
    // Empty keys set no bit, so the filter is not used when the shortest length is 0.
    if ((m_Firsts[c >> 6] & (std::uint64_t(1) << (c & 63))) == 0 && m_Lengths.front().length > 0)
        return;
    // A whole name can match keys of its own length only, so one table is searched.
    if (m_Part == kWhole)
    {
        const auto length = std::lower_bound(m_Lengths.begin(), m_Lengths.end(), size,
                                             [](const SLength& l, std::size_t wanted) { return l.length < wanted; });
        if (length != m_Lengths.end() && length->length == size)
            CollectKeys(*length, Hash(name), name.data(), hits);
        return;
    }
    const bool trailing = m_Part == kTrailing;
    CGroupPartHasher hasher(name, trailing);
    // The lengths ascend, as the hasher requires, and the first one longer than the name ends the
    // loop. For a name of 7 characters and keys of lengths 3 and 9, only the first table is
    // searched.
    for (const SLength& length : m_Lengths)
    {
        if (length.length > size)
            break;
        const char* pPart = trailing ? name.data() + size - length.length : name.data();
        CollectKeys(length, hasher.At(length.length), pPart, hits);
    }
}

CGroupModelDispatcher::CGroupModelDispatcher(Runtime::IConstDynamicObjectsDictionary* pRegistry)
    : m_AddedCommand(this, &CGroupModelDispatcher::OnEntryAdded)
    , m_RemovedCommand(this, &CGroupModelDispatcher::OnEntryRemoved)
    , m_pRegistry(pRegistry)
{
}

CGroupModelDispatcher::~CGroupModelDispatcher()
{
    // The commands are registered with the registry exactly while there are slots, so without
    // slots there is nothing to take back.
    if (m_pRegistry && !m_Slots.empty())
    {
        m_pRegistry->GetAddedEvent().RemoveAllListeners(&m_AddedCommand);
        m_pRegistry->GetRemovedEvent().RemoveAllListeners(&m_RemovedCommand);
    }
}

void CGroupModelDispatcher::Add(CGroupModelListener& listener)
{
    if (!m_pRegistry)
        return;
    const std::string_view pattern(listener.GetPattern());
    // The first wildcard decides the index. "Gain" goes to m_Exact, "Gain*" and "Ga*in" to
    // m_Prefixed under "Gain" and "Ga", "*Gain" to m_Suffixed, and "*a*" to m_Others, whose slots
    // are candidates for all names.
    const std::size_t first = pattern.find_first_of("*?");
    // Held by pointer so that its address, which the indexes keep, stays the same when m_Slots
    // grows.
    auto pSlot = std::make_unique<SSlot>(SSlot{&listener, m_NextOrder++, std::string(), kOther, false});
    if (first == std::string_view::npos)
    {
        pSlot->key.assign(pattern);
        pSlot->index = CLiteralIndex::kWhole;
        pSlot->bKeyMatches = true;
        m_Exact.Insert(pSlot.get());
    }
    else if (first > 0)
    {
        pSlot->key.assign(pattern.substr(0, first));
        pSlot->index = CLiteralIndex::kLeading;
        // True when nothing but stars follows the literal: finding the key then proves the match.
        // "Gain?" gives false and still needs the full test.
        pSlot->bKeyMatches = pattern.find_first_not_of('*', first) == std::string_view::npos;
        m_Prefixed.Insert(pSlot.get());
    }
    else if (const std::size_t last = pattern.find_last_of("*?"); last + 1 < pattern.size())
    {
        pSlot->key.assign(pattern.substr(last + 1));
        pSlot->index = CLiteralIndex::kTrailing;
        // True when nothing but stars precedes the literal. For "**Gain" both sides are 2; for
        // "*?Gain" they are 1 and 2, so the full test stays.
        pSlot->bKeyMatches = pattern.find_first_not_of('*') == last + 1;
        m_Suffixed.Insert(pSlot.get());
    }
    else
    {
        // A pattern of stars alone accepts any name; one such as "*?" is still tested.
        pSlot->bKeyMatches = pattern.find_first_not_of('*') == std::string_view::npos;
        m_Others.push_back(pSlot.get());
    }
    m_Slots.push_back(std::move(pSlot));
    if (m_Slots.size() == 1)
    {
        m_pRegistry->GetAddedEvent().AddListener(&m_AddedCommand);
        m_pRegistry->GetRemovedEvent().AddListener(&m_RemovedCommand);
    }
}

void CGroupModelDispatcher::Remove(CGroupModelListener& listener)
{
    const auto found = std::find_if(m_Slots.begin(), m_Slots.end(), [&listener](const std::unique_ptr<SSlot>& pSlot)
                                    { return pSlot->pListener == &listener; });
    if (found == m_Slots.end())
        return;
    SSlot* pSlot = found->get();
    switch (pSlot->index)
    {
    case CLiteralIndex::kWhole:
        m_Exact.Erase(pSlot);
        break;
    case CLiteralIndex::kLeading:
        m_Prefixed.Erase(pSlot);
        break;
    case CLiteralIndex::kTrailing:
        m_Suffixed.Erase(pSlot);
        break;
    default:
        m_Others.erase(std::remove(m_Others.begin(), m_Others.end(), pSlot), m_Others.end());
        break;
    }
    // A notification under way may still hold the slot: it finds it without listener.
    pSlot->pListener = nullptr;
    // m_Hits may hold the plain pointer until the running walks end, so the slot is kept alive in
    // m_Retired. Outside a walk the erase below destroys it at once.
    if (m_nWalks > 0)
        m_Retired.push_back(std::move(*found));
    m_Slots.erase(found);
    if (m_Slots.empty() && m_pRegistry)
    {
        m_pRegistry->GetAddedEvent().RemoveAllListeners(&m_AddedCommand);
        m_pRegistry->GetRemovedEvent().RemoveAllListeners(&m_RemovedCommand);
    }
}

void CGroupModelDispatcher::OnEntryAdded(Entry& entry)
{
    Dispatch(entry, true);
}

void CGroupModelDispatcher::OnEntryRemoved(Entry& entry)
{
    Dispatch(entry, false);
}

void CGroupModelDispatcher::Dispatch(Entry& entry, bool added)
{
    if (!entry.pName)
        return;
    const std::string_view name(entry.pName);
    // Hits by index, not by iterator: a nested notification appends its own and drops them.
    const std::size_t begin = m_Hits.size();
    if (!m_Exact.IsEmpty())
        m_Exact.Collect(name, m_Hits);
    if (!m_Prefixed.IsEmpty())
        m_Prefixed.Collect(name, m_Hits);
    if (!m_Suffixed.IsEmpty())
        m_Suffixed.Collect(name, m_Hits);
    if (!m_Others.empty())
        m_Hits.insert(m_Hits.end(), m_Others.begin(), m_Others.end());
    const std::size_t end = m_Hits.size();
    if (end == begin)
        return;
    // The hits arrive grouped by index; sorting brings back the order in which the listeners were
    // added. A slot lies in one index, so it cannot appear twice.
    if (end - begin > 1)
        std::sort(m_Hits.begin() + static_cast<std::ptrdiff_t>(begin), m_Hits.end(),
                  [](const SSlot* a, const SSlot* b) { return a->order < b->order; });
    ++m_nWalks;
    // The end is fixed before the first call, so a listener added during the walk is not told of
    // this entry by it.
    for (std::size_t k = begin; k < end; ++k)
    {
        // Fetched anew on each turn, since a nested Dispatch may reallocate m_Hits; the slot
        // itself does not move.
        const SSlot& slot = *m_Hits[k];
        if (!slot.pListener)
            continue;
        // When the key proves the match, Join or Leave is called directly; otherwise the call goes
        // through OnEntryAdded or OnEntryRemoved, which test the whole pattern.
        if (slot.bKeyMatches && added)
            slot.pListener->Join(entry, name);
        else if (slot.bKeyMatches)
            slot.pListener->Leave(entry, name);
        else if (added)
            slot.pListener->OnEntryAdded(entry);
        else
            slot.pListener->OnEntryRemoved(entry);
    }
    // Cuts off this walk's hits and leaves those of an outer walk in place.
    m_Hits.resize(begin);
    // Retired slots are freed when the outermost walk ends, as an outer one may still point to
    // them.
    if (--m_nWalks == 0)
        m_Retired.clear();
}

// Listener.

CGroupModelListener::CGroupModelListener(std::shared_ptr<CGroupModelDispatcher> pDispatcher,
                                         DataModel::Objects::IObjectsGroup* pGroup, const char* pPattern,
                                         const char* pAliasPattern)
    : m_pDispatcher(std::move(pDispatcher))
    , m_pGroup(pGroup)
    , m_Pattern(pPattern)
    , m_Translator(pPattern, pAliasPattern, '*')
    , m_Literal(m_Pattern.GetString(), std::strcspn(m_Pattern.GetString(), "*?"))
{
}

// Gives the listener a dispatcher of its own. With a null registry there is none, and Connect
// returns false.
CGroupModelListener::CGroupModelListener(Runtime::IConstDynamicObjectsDictionary* pRegistry,
                                         DataModel::Objects::IObjectsGroup* pGroup, const char* pPattern,
                                         const char* pAliasPattern)
    : CGroupModelListener(pRegistry ? std::make_shared<CGroupModelDispatcher>(pRegistry) : nullptr, pGroup, pPattern,
                          pAliasPattern)
{
}

bool CGroupModelListener::Matches(const char* pName) const
{
    if (!pName)
        return false;
    // Most names of a registry fail within the first characters of the literal.
    for (const char c : m_Literal)
    {
        // A name shorter than the literal fails here at its closing zero, which no literal
        // character equals, so the loop does not run past its end.
        if (*pName != c)
            return false;
        ++pName;
    }
    return Core::WildcardMatch(pName, m_Pattern.GetString() + m_Literal.size(), true);
}

CGroupModelListener::~CGroupModelListener()
{
    // The dispatcher's slot holds a plain pointer to this listener, so it has to go before the
    // listener does.
    Disconnect();
}

void CGroupModelListener::Disconnect()
{
    if (m_pDispatcher && m_bConnected)
        m_pDispatcher->Remove(*this);
    // Objects already joined stay in the group. Without the dispatcher a later Connect returns
    // false.
    m_bConnected = false;
    m_pDispatcher.reset();
    m_pGroup = nullptr;
}

bool CGroupModelListener::Connect()
{
    Runtime::IConstDynamicObjectsDictionary* pRegistry = m_pDispatcher ? m_pDispatcher->GetRegistry() : nullptr;
    if (!pRegistry)
        return false;
    // A repeated call does not join the existing entries a second time.
    if (m_bConnected)
        return true;
    // Names first: adding to the group must not run across the registry's iteration.
    std::vector<Core::CCharString> names;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> pNames(pRegistry->CreateNameIterator());
    if (pNames)
        for (pNames->Begin(); !pNames->IsEnd(); pNames->Next())
            names.emplace_back(pNames->GetValue());
    for (const Core::CCharString& name : names)
    {
        // Looked up only now, so an entry that has left since the names were read gives a null
        // object, which Join ignores.
        Entry entry{name.GetString(), pRegistry->FindObject(name.GetString())};
        OnEntryAdded(entry);
    }
    m_pDispatcher->Add(*this);
    m_bConnected = true;
    return true;
}

void CGroupModelListener::OnEntryAdded(Entry& entry)
{
    if (Matches(entry.pName))
        Join(entry, entry.pName);
}

void CGroupModelListener::OnEntryRemoved(Entry& entry)
{
    if (Matches(entry.pName))
        Leave(entry, entry.pName);
}

void CGroupModelListener::Join(Entry& entry, std::string_view name)
{
    if (!m_pGroup || !entry.pObject)
        return;
    // The name must already match the pattern: callers come here after Matches or a key that
    // proves it.
    m_Translator.Translate(name, m_Name);
    m_pGroup->Add(m_Name.c_str(), entry.pObject);
}

void CGroupModelListener::Leave(Entry& entry, std::string_view name)
{
    if (!m_pGroup)
        return;
    // The same translation as in Join, so it yields the name under which the object was added.
    m_Translator.Translate(name, m_Name);
    // Only the object this listener added: an explicit member may hold the name.
    if (m_pGroup->GetObjects().FindObject(m_Name.c_str()) == entry.pObject)
        m_pGroup->Remove(m_Name.c_str());
}

} // namespace Vantry::AppEngine

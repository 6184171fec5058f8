/*
 * Reports failed identifier lookups and runs undo actions when a named object leaves a registry. A
 * CConnectionGuard enrols itself under its id with the one CRegistryGuards kept for its registry,
 * which listens to the removed event. On a removal OnRemoved fires the guards of that id, and each
 * disarms itself before its undo runs. The CRegistryGuards is created for the first guard and
 * destroyed once it holds none, so the registry must outlive its armed guards.
 */
#include "Vantry/AppEngine/ConnectCommands.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantry::AppEngine {

void LogLookupError(const IAppObjectsDictionary& registry, const char* pId, const char* pKind)
{
    Core::IMessageLog* pLog = registry.GetMessageLog();
    if (!pLog)
        return;
    Core::CCharString text(pId ? pId : "");
    // The kind selects the message: with one, the object exists but has the wrong type; without
    // one, there is no such object.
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

namespace {

// Together with equal_to<>, this lets the map be searched by string_view, so a removal needs no
// temporary string.
struct SGuardIdHash
{
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>()(id); }
};

// The armed guards over one registry, by id in arming order, under one listener on the
// registry's removed event. Lives while it holds guards; belongs to the registry's thread.
class CRegistryGuards
{
public:
    explicit CRegistryGuards(IAppObjectsDictionary& registry)
        : m_pRegistry(&registry), m_listener(this, &CRegistryGuards::OnRemoved)
    {
        registry.GetRemovedEvent().AddListener(&m_listener);
    }
    // The event holds the address of m_listener, which must be taken off before the member is
    // destroyed.
    ~CRegistryGuards() { m_pRegistry->GetRemovedEvent().RemoveAllListeners(&m_listener); }

    CRegistryGuards(const CRegistryGuards&) = delete;
    CRegistryGuards& operator=(const CRegistryGuards&) = delete;

    void Add(const std::string& id, CConnectionGuard* pGuard) { m_Guards[id].push_back(pGuard); }
    void Remove(const std::string& id, CConnectionGuard* pGuard);

private:
    void OnRemoved(Runtime::IConstDynamicObjectsDictionary::Entry& entry);
    bool Holds(std::string_view id, const CConnectionGuard* pGuard) const;
    // Forgets the registry's guards when none is left and no removal is being announced.
    void ReleaseIfEmpty();

    IAppObjectsDictionary* m_pRegistry;
    Core::TArgCommand<CRegistryGuards, Runtime::IConstDynamicObjectsDictionary::Entry&> m_listener;
    std::unordered_map<std::string, std::vector<CConnectionGuard*>, SGuardIdHash, std::equal_to<>> m_Guards;
    int m_nWalks = 0;
};

std::mutex g_RegistryGuardsLock;
std::unordered_map<const IAppObjectsDictionary*, std::unique_ptr<CRegistryGuards>> g_RegistryGuards;

CRegistryGuards& GuardsOf(IAppObjectsDictionary& registry)
{
    // The lock covers only the map of registries. The returned object is used after it is
    // released, which relies on the calls for one registry staying on its thread.
    std::lock_guard<std::mutex> lock(g_RegistryGuardsLock);
    std::unique_ptr<CRegistryGuards>& pGuards = g_RegistryGuards[&registry];
    if (!pGuards)
        pGuards = std::make_unique<CRegistryGuards>(registry);
    return *pGuards;
}

CRegistryGuards* FindGuardsOf(const IAppObjectsDictionary& registry)
{
    std::lock_guard<std::mutex> lock(g_RegistryGuardsLock);
    auto found = g_RegistryGuards.find(&registry);
    return found == g_RegistryGuards.end() ? nullptr : found->second.get();
}

void CRegistryGuards::Remove(const std::string& id, CConnectionGuard* pGuard)
{
    auto found = m_Guards.find(id);
    if (found == m_Guards.end())
        return;
    std::vector<CConnectionGuard*>& guards = found->second;
    auto guard = std::find(guards.begin(), guards.end(), pGuard);
    if (guard != guards.end())
        guards.erase(guard);
    if (guards.empty())
        m_Guards.erase(found);
    // Must stay last, since it may destroy this object.
    ReleaseIfEmpty();
}

bool CRegistryGuards::Holds(std::string_view id, const CConnectionGuard* pGuard) const
{
    auto found = m_Guards.find(id);
    return found != m_Guards.end() &&
           std::find(found->second.begin(), found->second.end(), pGuard) != found->second.end();
}

void CRegistryGuards::OnRemoved(Runtime::IConstDynamicObjectsDictionary::Entry& entry)
{
    if (!entry.pName)
        return;
    const std::string_view id(entry.pName);
    auto found = m_Guards.find(id);
    if (found == m_Guards.end())
        return;
    // An undo may disarm or arm guards: each one is looked up again before it fires.
    const std::vector<CConnectionGuard*> guards = found->second;
    // Keeps this object alive during the loop: Fire leads through Disconnect to Remove and
    // ReleaseIfEmpty, which would delete it after the last guard. It is a count because an undo
    // may remove another object and enter here again, making it 2; only the outermost walk brings
    // it back to 0.
    ++m_nWalks;
    // Holds compares addresses without following them, so a guard destroyed by an earlier undo is
    // passed over.
    for (CConnectionGuard* pGuard : guards)
        if (Holds(id, pGuard))
            pGuard->Fire();
    --m_nWalks;
    ReleaseIfEmpty();
}

void CRegistryGuards::ReleaseIfEmpty()
{
    if (m_nWalks > 0 || !m_Guards.empty())
        return;
    // Declared outside the inner block so that the object outlives the lock; returning from here
    // destroys it, and callers must not touch members afterwards.
    std::unique_ptr<CRegistryGuards> self;
    {
        std::lock_guard<std::mutex> lock(g_RegistryGuardsLock);
        auto found = g_RegistryGuards.find(m_pRegistry);
        if (found == g_RegistryGuards.end() || found->second.get() != this)
            return;
        self = std::move(found->second);
        g_RegistryGuards.erase(found);
    }
    // Destroyed last, outside the lock: a listener may go while its event runs it.
}

} // namespace

CConnectionGuard::CConnectionGuard(IAppObjectsDictionary& registry, const char* pId, std::function<void()> undo)
    : m_pRegistry(&registry), m_id(pId ? pId : ""), m_undo(std::move(undo))
{
    // The bare address is stored, so the guard has to stay where it is until it disconnects.
    GuardsOf(registry).Add(m_id, this);
}

CConnectionGuard::~CConnectionGuard()
{
    Disconnect();
}

void CConnectionGuard::Disconnect()
{
    if (!m_pRegistry)
        return;
    IAppObjectsDictionary& registry = *m_pRegistry;
    // Cleared first, which makes a second call, such as the destructor's after Fire, return at
    // once.
    m_pRegistry = nullptr;
    if (CRegistryGuards* pGuards = FindGuardsOf(registry))
        pGuards->Remove(m_id, this);
}

void CConnectionGuard::Fire()
{
    if (!m_pRegistry)
        return;
    // Disarmed before the undo, so a removal announced from within the undo cannot fire this guard
    // a second time.
    Disconnect();
    if (m_undo)
        m_undo();
}

} // namespace Vantry::AppEngine

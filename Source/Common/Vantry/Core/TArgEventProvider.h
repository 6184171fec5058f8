#pragma once

#include "Vantry/Core/TIArgEventProvider.h"
#include "Vantry/Core/TIArgNotify.h"

namespace Vantry::Core {

// Listener list of commands taking one argument. Listeners run in registration order;
// a running listener is not re-entered; listeners may add or remove listeners during a
// walk (a removed listener not yet reached is not called). No disabled state.
// Not thread-safe: it belongs to the thread of its owner.
template <class A>
class TArgEventProvider : public virtual TIArgEventProvider<A>, public virtual TIArgNotify<A>
{
public:
    using Command = TIArgCommand<A>;

    TArgEventProvider() = default;
    ~TArgEventProvider() override
    {
        SEntry* pEntry = m_pFirst;
        while (pEntry) {
            SEntry* pNext = pEntry->pNext;
            delete pEntry;
            pEntry = pNext;
        }
    }

    TArgEventProvider(const TArgEventProvider&) = delete;
    TArgEventProvider& operator=(const TArgEventProvider&) = delete;

    void AddListener(Command* pCommand) override { Append(pCommand); }
    void AddListener(Command* pCommand) const override { Append(pCommand); }

    void RemoveListener(Command*& pCommand, bool destroy) override
    {
        if (!pCommand)
            return;
        RemoveAllListeners(pCommand);
        if (destroy) {
            delete pCommand;
            pCommand = nullptr;
        }
    }

    void RemoveAllListeners(Command* pCommand) override
    {
        SEntry* pEntry = m_pFirst;
        while (pEntry) {
            SEntry* pNext = pEntry->pNext;
            if (pEntry->pCommand == pCommand && !pEntry->bRemoved) {
                // Entries are only marked during a walk, so that no walk holds a freed entry.
                if (m_nWalks > 0) {
                    pEntry->bRemoved = true;
                    m_bSweep = true;
                } else
                    Unlink(pEntry);
            }
            pEntry = pNext;
        }
    }

    // Runs every listener with the argument, in registration order; allocates nothing.
    void Notify(A argument) override
    {
        ++m_nWalks;
        for (SEntry* pEntry = m_pFirst; pEntry; pEntry = pEntry->pNext) {
            if (pEntry->bRunning || pEntry->bRemoved)
                continue;
            pEntry->bRunning = true;
            pEntry->pCommand->Execute(static_cast<A>(argument));
            pEntry->bRunning = false;
        }
        if (--m_nWalks == 0 && m_bSweep)
            Sweep();
    }

    // Registrations currently in the list (0: nobody listens).
    int GetListenersCount() const
    {
        int count = 0;
        for (const SEntry* pEntry = m_pFirst; pEntry; pEntry = pEntry->pNext)
            if (!pEntry->bRemoved)
                ++count;
        return count;
    }

private:
    struct SEntry
    {
        Command* pCommand;
        SEntry* pPrevious;
        SEntry* pNext;
        bool bRunning;
        bool bRemoved;
    };

    void Append(Command* pCommand) const
    {
        SEntry* pEntry = new SEntry{pCommand, m_pLast, nullptr, false, false};
        if (m_pLast)
            m_pLast->pNext = pEntry;
        else
            m_pFirst = pEntry;
        m_pLast = pEntry;
    }

    void Unlink(SEntry* pEntry)
    {
        if (pEntry->pPrevious)
            pEntry->pPrevious->pNext = pEntry->pNext;
        else
            m_pFirst = pEntry->pNext;
        if (pEntry->pNext)
            pEntry->pNext->pPrevious = pEntry->pPrevious;
        else
            m_pLast = pEntry->pPrevious;
        delete pEntry;
    }

    void Sweep()
    {
        m_bSweep = false;
        SEntry* pEntry = m_pFirst;
        while (pEntry) {
            SEntry* pNext = pEntry->pNext;
            if (pEntry->bRemoved)
                Unlink(pEntry);
            pEntry = pNext;
        }
    }

    // Const AddListener appends too: the list itself is not part of the provider's value.
    mutable SEntry* m_pFirst = nullptr;
    mutable SEntry* m_pLast = nullptr;
    // Walks in progress (nested notifications); removals during a walk only mark entries.
    int m_nWalks = 0;
    bool m_bSweep = false;
};

} // namespace Vantry::Core

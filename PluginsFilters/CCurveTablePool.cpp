/*
 * Recycles the memory of published spectra, so that a steady stream of publications of one size
 * stops allocating. Publish takes an entry from the free list, or makes one, fills its table and
 * returns the proxy inside it; dropping the last reference leads through CEntry::Release to
 * Recycle, which puts the entry back. m_Lock guards the list, the entry count and the closed flag,
 * while tables are filled outside it. After Close, m_nEntries counts the entries still in use, and
 * whoever brings it to zero deletes the pool.
 */
#include "PluginsFilters/CCurveTablePool.h"

#include "Vantry/Core/CAutoLock.h"

#include <cstring>

namespace PluginsFilters {

using Vantry::Math::CFunctionMTRefCountProxy;
using Vantry::Math::IFunction;

class CCurveTablePool::CEntry final : public Vantry::Core::IRefCountItem<const IFunction&>
{
public:
    explicit CEntry(CCurveTablePool* pPool) : m_pPool(pPool) {}
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;
    ~CEntry() override = default;

    int AddRef() override { return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Acquire-release ordering makes the reads of every former holder happen before the entry's
    // table is written again. Recycle may delete this entry, so the result comes from the local
    // count and no member is touched afterwards.
    int Release() override
    {
        const int count = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            m_pPool->Recycle(this);
        return count;
    }
    int GetRefCount() const override { return m_nRefs.load(std::memory_order_acquire); }
    const IFunction& GetValue() const override { return m_Function; }
    const IFunction& Get() const override { return m_Function; }
    const IFunction& GetConstValue() const override { return m_Function; }
    const IFunction& GetObject() const override { return m_Function; }

    // Free entry only: takes the spectrum's table (storage reused when the count is the
    // same) and publishes through the entry's proxy.
    CFunctionMTRefCountProxy* Publish(const Spectrum& spectrum)
    {
        const auto& source = spectrum.GetTable();
        auto& table = m_Function.GetTable();
        const int count = source.GetCount();
        if (table.GetCount() != count)
            table.SetCount(count);
        table.SetRange(source.GetMin(), source.GetMax());
        if (count > 0)
        {
            std::memcpy(table.GetPoints(), source.GetPoints(), static_cast<size_t>(count) * sizeof(double));
            // The copy covers just the count points, so the guards have to be restored after it,
            // from the new values.
            table.RestoreGuards();
        }
        m_Proxy.Share(this);
        return &m_Proxy;
    }

private:
    CCurveTablePool* m_pPool;
    Spectrum m_Function;
    CFunctionMTRefCountProxy m_Proxy;
    std::atomic<int> m_nRefs{0};
};

CFunctionMTRefCountProxy* CCurveTablePool::Publish(const Spectrum& spectrum)
{
    CEntry* pEntry = nullptr;
    {
        // Popping under the lock gives this thread sole use of the entry, so the slow table copy
        // can run after the lock is released.
        Vantry::Core::CAutoLock lock(m_Lock);
        if (!m_Free.empty())
        {
            pEntry = m_Free.back();
            m_Free.pop_back();
        }
        else
        {
            // Counting here keeps the list's capacity at or above m_nEntries, so push_back in
            // Recycle does not allocate. The first entry reserves 2 places, the second fits, and
            // the third reserves 6.
            ++m_nEntries;
            // Room for every entry to come back without growing the list later.
            if (m_Free.capacity() < static_cast<size_t>(m_nEntries))
                m_Free.reserve(static_cast<size_t>(2 * m_nEntries));
        }
    }
    if (pEntry == nullptr)
        pEntry = new CEntry(this);
    return pEntry->Publish(spectrum);
}

void CCurveTablePool::Release(void* pProxy)
{
    // The entry (and the proxy in it) may be gone once the reference is dropped.
    static_cast<CFunctionMTRefCountProxy*>(pProxy)->Reset();
}

void CCurveTablePool::Recycle(CEntry* pEntry)
{
    bool deletePool = false;
    {
        Vantry::Core::CAutoLock lock(m_Lock);
        if (!m_bClosed)
        {
            m_Free.push_back(pEntry);
            return;
        }
        --m_nEntries;
        deletePool = m_nEntries == 0;
    }
    // Deleting waits until the lock's scope has ended, because m_Lock is a member of the pool that
    // may go next.
    delete pEntry;
    if (deletePool)
        delete this;
}

void CCurveTablePool::Close()
{
    std::vector<CEntry*> free;
    bool deletePool = false;
    {
        Vantry::Core::CAutoLock lock(m_Lock);
        m_bClosed = true;
        free.swap(m_Free);
        // Free entries leave the count now; those in use stay in it and are taken off one by one
        // in Recycle.
        m_nEntries -= static_cast<int>(free.size());
        deletePool = m_nEntries == 0;
    }
    for (CEntry* pEntry : free)
        delete pEntry;
    if (deletePool)
        delete this;
}

int CCurveTablePool::GetEntryCount() const
{
    Vantry::Core::CAutoLock lock(m_Lock);
    return m_nEntries;
}

int CCurveTablePool::GetFreeCount() const
{
    Vantry::Core::CAutoLock lock(m_Lock);
    return static_cast<int>(m_Free.size());
}

} // namespace PluginsFilters

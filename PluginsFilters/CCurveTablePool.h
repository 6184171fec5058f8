#pragma once

#include "Vantry/Core/IRefCountItem.h"
#include "Vantry/Core/TLookupTable.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/System/CCriticalSection.h"

#include <atomic>
#include <vector>

namespace PluginsFilters {

// Published spectra, recycled. Each entry holds a table function shared by reference count
// and the proxy that publishes it; when the last reference goes (the proxy's, or a reader's
// clone of it, on any thread but the audio thread) the entry returns to the pool's free list
// instead of being freed, and its table is overwritten by a later publication of the same
// size without a new allocation. A shared table is never written while anyone refers to it.
// The filter closes the pool when it goes; entries still referred to then free themselves,
// and the pool with the last of them.
class CCurveTablePool
{
public:
    using Spectrum = Vantry::Math::TLUTFunction<Vantry::Core::CDoubleSplineLookupTable>;

    CCurveTablePool() = default;
    CCurveTablePool(const CCurveTablePool&) = delete;
    CCurveTablePool& operator=(const CCurveTablePool&) = delete;

    // A proxy sharing a copy of the spectrum, taken from a free entry (a new one when none is
    // free). The proxy holds its entry's only reference; hand it back with Release.
    Vantry::Math::CFunctionMTRefCountProxy* Publish(const Spectrum& spectrum);
    // Drops the reference of a proxy made by Publish (a release function of the deferred
    // list): its entry is recycled once readers' clones are gone too.
    static void Release(void* pProxy);
    // The owner lets go: free entries are freed now, the others when their last reference
    // goes, the pool with the last entry (at once when none is in use).
    void Close();

    // Entries made, and those free now; any thread.
    int GetEntryCount() const;
    int GetFreeCount() const;

private:
    class CEntry;

    ~CCurveTablePool() = default;
    // The entry's last reference went.
    void Recycle(CEntry* pEntry);

    mutable Vantry::System::CCriticalSection m_Lock;
    std::vector<CEntry*> m_Free;
    int m_nEntries = 0;
    bool m_bClosed = false;
};

} // namespace PluginsFilters

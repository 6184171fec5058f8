#pragma once

#include <unordered_map>

#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TIArgNotify.h"
#include "Vantry/GUI/IKeyEventFilter.h"

namespace Vantry::GUI {

// A widget's key-event table: a provider of key events per filter (null: every key), made on
// first request and owned here. An entry is live while its provider has listeners; walks skip
// dead entries without asking their filters and drop them when the outermost walk ends, so
// listeners may subscribe and unsubscribe while they are notified. Filters are not owned:
// their owners remove their listeners before destroying them.
class CKeyEventsManager : public virtual IKeyEventFilter, public virtual Core::TIArgNotify<const IKeyEvent&>
{
public:
    using Provider = Core::TArgEventProvider<const IKeyEvent&>;

    CKeyEventsManager() = default;
    ~CKeyEventsManager() override;

    CKeyEventsManager(const CKeyEventsManager&) = delete;
    CKeyEventsManager& operator=(const CKeyEventsManager&) = delete;

    // True when some live entry's filter accepts the event (stops there); notifies nobody.
    bool Accepts(const IKeyEvent& event) override;
    // The provider of the filter, made when needed.
    virtual Core::TIArgEventProvider<const IKeyEvent&>& GetEventProvider(IKeyEventFilter* pFilter);
    // Notifies every live entry whose filter accepts the event.
    void Notify(const IKeyEvent& event) override;

private:
    // Visits the live entries of a snapshot; stops at the first acceptor when asked to.
    bool Walk(const IKeyEvent& event, bool notify);
    void PurgeDeadEntries();

    std::unordered_map<IKeyEventFilter*, Provider*> m_Entries;
    int m_nWalks = 0;
    bool m_bDeadMet = false;
};

} // namespace Vantry::GUI

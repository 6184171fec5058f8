/*
 * Answers the collection interface from one stored number, so that code asking for a size can run
 * without real items; an item lookup gives null whatever the count says.
 */
#pragma once

// A collection that holds only a count: no items, events nobody notifies.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/Objects/ICollection.h"

namespace VantryTest {

class CCountOnlyCollection : public virtual Vantry::DataModel::Objects::ICollection
{
public:
    explicit CCountOnlyCollection(int count = 0) : m_count(count) {}
    int GetCount() const override { return m_count; }
    // Takes the number unchecked and raises neither event, so a listener has to ask GetCount to
    // see the change.
    void SetCount(int count) override { m_count = count; }
    Vantry::Core::TIArgEventProvider<int>& GetCountChangingEvent() override { return m_countChanging; }
    Vantry::Core::IEventProvider& GetChangedEvent() override { return m_changed; }
    Vantry::DataModel::Objects::ICollectionItem* GetItem(int) const override { return nullptr; }
    bool PreCompile() override { return true; }
    void Disconnect() override {}

private:
    int m_count;
    Vantry::Core::TArgEventProvider<int> m_countChanging;
    Vantry::Core::CEventProvider m_changed;
};

} // namespace VantryTest

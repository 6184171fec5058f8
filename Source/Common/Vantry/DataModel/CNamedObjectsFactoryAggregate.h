#pragma once

#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"

#include <memory>
#include <vector>

namespace Vantry::DataModel {

// Several named-objects factories seen as one: a lookup asks the members in the order they
// were added and takes the first answer; the names are every member's names in that order.
// Members are owned; copies hold clones of them.
class CNamedObjectsFactoryAggregate : public virtual Runtime::IClonableNamedObjectsFactory
{
public:
    CNamedObjectsFactoryAggregate() = default;
    CNamedObjectsFactoryAggregate(const CNamedObjectsFactoryAggregate& other);
    CNamedObjectsFactoryAggregate& operator=(const CNamedObjectsFactoryAggregate&) = delete;
    ~CNamedObjectsFactoryAggregate() override;

    // Null for a null name or id, or when no member makes the object.
    void* Create(const char* pName, const char* pInterfaceId, void* pContext) const override;
    // False for a null id; otherwise whether a member took the object back.
    bool Release(void* pObject, const char* pInterfaceId) const override;
    // A new iterator over the members' names (members without an iterator left out).
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;
    IClonableNamedObjectsFactory* Clone() const override;

    // Takes ownership of the factory (null is ignored).
    void Add(IClonableNamedObjectsFactory* pFactory);
    int GetCount() const { return static_cast<int>(m_Members.size()); }

private:
    std::vector<std::unique_ptr<IClonableNamedObjectsFactory>> m_Members;
};

} // namespace Vantry::DataModel

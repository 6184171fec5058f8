#pragma once

#include "Vantry/Containers/IConstCount.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::DataModel::Objects {
class ICollectionItem;
}

namespace Vantry::AppEngine {

class ISkinModel;

// Builds the items of a skin collection from its recorded body, one per item place. GetCount
// is the number of item places.
class ISkinCollectionItemFactory : public virtual Containers::IConstCount
{
public:
    ~ISkinCollectionItemFactory() override = default;
    // Opens a batch of item changes.
    virtual void BeginUpdate() = 0;
    // Adds that many empty places at the end when the difference is positive.
    virtual void GrowItems(int difference) = 0;
    // Builds the item into its place; false when the build reported an error.
    virtual bool CreateItem(int index, const char* itemId, const Containers::IConstNamedAttributes& parameters) = 0;
    // The same for the prototype item, built as a pre-build.
    virtual bool CreatePrototypeItem(int index, const char* itemId,
                                     const Containers::IConstNamedAttributes& parameters) = 0;
    // The item (the caller deletes it), its place left empty; null when the index is no place.
    virtual DataModel::Objects::ICollectionItem* DetachItem(int index) = 0;
    // The item in the place, or null.
    virtual DataModel::Objects::ICollectionItem* GetItem(int index) const = 0;
    // Drops that many places at the end when the difference is negative.
    virtual void ShrinkItems(int difference) = 0;
    // Closes the batch; relayout lets a user-interface container lay itself out.
    virtual void EndUpdate(bool relayout) = 0;
    // The skin model the items belong to.
    virtual ISkinModel* GetParentModel() const = 0;
};

} // namespace Vantry::AppEngine

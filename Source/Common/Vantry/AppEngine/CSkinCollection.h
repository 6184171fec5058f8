#pragma once

#include "Vantry/AppEngine/CSkinCollectionBase.h"

namespace Vantry::AppEngine {

// The collection of a COLLECTION element: its count is set from the model param id + ".count".
class CSkinCollection : public CSkinCollectionBase, public virtual DataModel::Objects::ICollection
{
public:
    explicit CSkinCollection(const char* id);
    ~CSkinCollection() override = default;

    // Builds or destroys items to the count, kept between 0 and kMaxCount.
    void SetCount(int count) override;
};

} // namespace Vantry::AppEngine

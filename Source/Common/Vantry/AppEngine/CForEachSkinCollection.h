#pragma once

#include "Vantry/AppEngine/CSkinCollectionBase.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TCommand.h"

#include <vector>

namespace Vantry::AppEngine {

// The collection of a FOREACH element: one item for every index that all its sources have.
// Its items get, for every source, the parameter source id + "_" + item name + "_id". Before a
// source changes its items, the items that follow the source's removed ones are disconnected;
// they are destroyed once the source has changed.
class CForEachSkinCollection : public CSkinCollectionBase
{
public:
    explicit CForEachSkinCollection(const char* pId);
    // Disconnects, then destroys the items.
    ~CForEachSkinCollection() override;

    // Follows the source (not owned; null for an id that names no collection) from now on.
    void ConnectSource(const char* id, DataModel::Objects::IConstCollection* pSource);
    void AddSource(const char* id, DataModel::Objects::IConstCollection& source) { ConnectSource(id, &source); }
    // Disconnects the items and stops following the sources.
    void Disconnect() override;
    void AddItemAttributes(Containers::CNamedAttributes& parameters, int index) const override;
    // Pre-compiles every source.
    bool PreCompileSources() override;

private:
    struct SSource
    {
        Core::CCharString id;
        DataModel::Objects::IConstCollection* pCollection;
    };

    void OnSourceCountChanging(int count);
    void OnSourceChanged();
    // The smallest count of the known sources, 0 without any.
    int GetSourcesCount() const;

    std::vector<SSource> m_sources;
    Core::TArgCommand<CForEachSkinCollection, int> m_countChangingListener;
    Core::TCommand<CForEachSkinCollection> m_changedListener;
};

} // namespace Vantry::AppEngine

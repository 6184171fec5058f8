#pragma once

#include "Vantry/AppEngine/ISkinWidgetOpenList.h"

#include <cstddef>
#include <vector>

namespace Vantry::AppEngine {

// The widget-open list: entries in the order added, each an owned open command or a nested list
// (not owned) with its opened flag. Made open. Entries added while the list runs are run in the
// same pass.
class CWidgetOpenList : public virtual ISkinWidgetOpenList
{
public:
    CWidgetOpenList() = default;
    // Deletes the commands.
    ~CWidgetOpenList() override;

    CWidgetOpenList(const CWidgetOpenList&) = delete;
    CWidgetOpenList& operator=(const CWidgetOpenList&) = delete;

    // False when closed; otherwise runs every waiting entry, each keeping its result as its
    // opened flag, and answers whether all of them succeeded.
    bool Execute() override;
    void Add(Core::TIReturnCommand<bool>* pCommand) override;
    void AddList(ISkinWidgetOpenList* pList) override;
    void RemoveList(ISkinWidgetOpenList* pList) override;
    void ResetOpened() override;
    bool IsOpen() const override { return m_bOpen; }
    void SetOpen(bool open) override;

    // False when closed; otherwise runs the first waiting entry and answers its result (true
    // when none waits).
    bool OpenNext();
    // Deletes every command and empties the list.
    void Clear();

    int GetCount() const { return static_cast<int>(m_Entries.size()); }

private:
    struct SEntry
    {
        Core::TIReturnCommand<bool>* pCommand;
        ISkinWidgetOpenList* pList;
        bool bOpened;
    };

    // Runs the entry at the index (which may be gone afterwards) and stores its result.
    bool Run(std::size_t index);

    std::vector<SEntry> m_Entries;
    bool m_bOpen = true;
};

} // namespace Vantry::AppEngine

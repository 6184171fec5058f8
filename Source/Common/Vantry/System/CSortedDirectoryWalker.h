#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Core/CCharString.h"

#include <vector>

namespace Vantry::System {

// Lists the entry names of one folder, "." and ".." included, read whole and sorted when the
// walk begins. The sort is stable: entries that compare equal keep the listing's order.
class CSortedDirectoryWalker : public virtual Containers::IConstValueIterator<const char*>
{
public:
    enum
    {
        // Byte-wise by whole name.
        kSortByName = 0,
        // Byte-wise by stem, the name before its last '.' (the whole name when it has none); a
        // stem sorts before a longer one that begins with it.
        kSortByStem = 1
    };

    // Any mode other than kSortByStem sorts by name. The list is empty until Begin.
    CSortedDirectoryWalker(const char* folderPath, int sortMode);

    bool IsEnd() const override;
    void Close() override;
    // Reads and sorts the folder's entries; an unreadable folder gives none.
    void Begin() override;
    void Next() override;
    const char* GetValue() const override;
    ~CSortedDirectoryWalker() override;

    // The current entry is a folder (as the plain walker tells it).
    bool IsFolder() const;

    // The order of the given mode: a sorts before b.
    static bool IsBefore(const char* a, const char* b, int sortMode);

private:
    struct CEntry
    {
        Core::CCharString m_Name;
        bool m_bFolder = false;
    };

    std::vector<CEntry> m_Entries;
    std::size_t m_Cursor = 0;
    Core::CCharString m_FolderPath;
    int m_SortMode;
};

} // namespace Vantry::System

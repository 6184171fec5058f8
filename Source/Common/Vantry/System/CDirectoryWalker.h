#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Core/CCharString.h"

#include <dirent.h>

namespace Vantry::System {

// Lists the entry names of one folder in the order the file system returns them, reading as
// it goes; "." and ".." included. Nothing is opened until Begin.
class CDirectoryWalker : public virtual Containers::IConstValueIterator<const char*>
{
public:
    explicit CDirectoryWalker(const char* folderPath);
    CDirectoryWalker(const CDirectoryWalker&) = delete;
    CDirectoryWalker& operator=(const CDirectoryWalker&) = delete;

    // No directory is open.
    bool IsEnd() const override;
    void Close() override;
    // Closes, opens the folder and reads its first entry; an unreadable folder stays at the end.
    void Begin() override;
    // Reads the next entry; closes after the last one.
    void Next() override;
    // The current entry's name; null when there is none.
    const char* GetValue() const override;
    // Closes the directory left open by a walk that stopped early.
    ~CDirectoryWalker() override;
    // The current entry is a folder; a symbolic link never is. Entries whose type the listing
    // does not give are looked up without following links.
    virtual bool IsFolder() const;

    // Whether an entry is a folder, from the type the listing gives (DT_*); with DT_UNKNOWN the
    // entry is looked up without following links.
    static bool IsFolderEntry(const char* folderPath, const char* name, unsigned char type);

private:
    Core::CCharString m_FolderPath;
    DIR* m_pDirectory = nullptr;
    dirent* m_pEntry = nullptr;
};

} // namespace Vantry::System

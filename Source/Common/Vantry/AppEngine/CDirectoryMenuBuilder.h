#pragma once

// Fills a menu with the files of folder trees: every subfolder becomes a sub-menu, every file
// of an allowed type an item named after the file without its extension. Choosing an item
// writes the file's path, name, root index and entry index into the connected model objects
// and checks the item; a change of the connected path elsewhere checks the matching item.

#include <set>
#include <vector>

#include <sys/types.h>

#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/RootPaths.h"

namespace Vantry::GUI {

class CMenu;
class IMenu;

} // namespace Vantry::GUI

namespace Vantry::DataModel::Objects {

class CCaptureParam;

} // namespace Vantry::DataModel::Objects

namespace Vantry::AppEngine {

class CDirectoryMenuBuilder : public virtual Core::IDisconnect
{
public:
    // One listed file.
    struct Entry
    {
        Core::CCharString path;    // full, normalised
        Core::CCharString name;    // without its extension
        int itemIndex = -1;        // in its menu
        GUI::IMenu* pMenu = nullptr;
        int rootIndex = -1;        // the first root path holding the file, or -1
    };

    // The menu (not owned) must outlive the builder's use of it.
    explicit CDirectoryMenuBuilder(GUI::IMenu* pMenu);
    // Leaves the connected objects' events; the menu is not touched.
    ~CDirectoryMenuBuilder() override;
    CDirectoryMenuBuilder(const CDirectoryMenuBuilder&) = delete;
    CDirectoryMenuBuilder& operator=(const CDirectoryMenuBuilder&) = delete;

    // Reads "directories", "file_types" and "root_path", each a ';'-separated list, and adds
    // them to what is configured. File types are patterns such as "*.wav"; "*.*" or "*" allows
    // every file; empty tokens are ignored.
    void Configure(const Containers::IConstNamedAttributes& attributes);
    // The same key for two configurations that list the same files.
    static Core::CCharString GetCacheKey(const Containers::IConstNamedAttributes& attributes);
    // Without check marks no item is ever checked and no current entry is kept.
    void SetCheckMarks(bool on) { m_bCheckMarks = on; }

    // Scans the folders again and refills the menu, keeping the chosen file checked.
    void Rebuild();

    // The path string is followed: its changes check the matching entry.
    void ConnectPathString(DataModel::Objects::ICaptureString* pPathString);
    void SetNameString(DataModel::Objects::ICaptureString* pNameString);
    void SetRootIndexParam(DataModel::Objects::ICaptureParam* pRootIndexParam);
    // The index param is followed: a valid index selects its entry as a choice would.
    void ConnectIndexParam(DataModel::Objects::CCaptureParam* pIndexParam);
    void Disconnect() override;

    // Writes the entry's values into the connected objects and moves the check mark; an
    // index outside the entries writes nothing and removes the check mark.
    void SelectEntry(int index);
    void OnPathChanged();
    void OnIndexChanged();

private:
    // The device and inode of a folder on the path being walked.
    struct FolderId
    {
        dev_t device;
        ino_t inode;
    };

    void AddFolder(const Core::CCharString& folderPath, GUI::IMenu& menu, std::vector<FolderId>& walked);
    int FindEntry(const Core::CCharString& path) const;
    bool IsEntry(int index) const { return index >= 0 && index < static_cast<int>(m_Entries.size()); }
    void SetEntryChecked(int index, bool checked);

    std::vector<Core::CCharString> m_Folders;
    std::set<Core::CCharString> m_FileTypes;
    System::CRootPathList m_RootPaths;
    GUI::IMenu* m_pMenu;
    bool m_bCheckMarks = true;
    Core::TCommand<CDirectoryMenuBuilder> m_IndexCommand;
    Core::TCommand<CDirectoryMenuBuilder> m_PathCommand;
    std::vector<Entry> m_Entries;
    DataModel::Objects::ICaptureString* m_pPathString = nullptr;
    DataModel::Objects::ICaptureString* m_pNameString = nullptr;
    DataModel::Objects::CCaptureParam* m_pIndexParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pRootIndexParam = nullptr;
    int m_CurrentIndex = -1;
    // Set while the builder writes the path or the index, whose echoes it ignores.
    bool m_bWritingPath = false;
    bool m_bWritingIndex = false;
};

} // namespace Vantry::AppEngine

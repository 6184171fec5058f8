/*
 * Turns a folder of skin files into menu entries in two separate steps. ScanSkinFolder walks the
 * disk and fills a SkinFolder tree, and AddSkinFilesToMenu turns that tree into sub-menus and
 * actions without touching the disk again. Both call themselves for sub-folders and return the
 * number of skins, not of folders. An action carries its work as a function inside a command
 * object.
 */
#include "Vantry/Audio/Plugin/SkinFileMenu.h"

#include <cctype>
#include <string>
#include <utility>

#include "Vantry/Core/ICommand.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/System/CSortedDirectoryWalker.h"

namespace Vantry::Audio::Plugin {

namespace {

class CMenuWorkCommand : public Core::ICommand
{
public:
    explicit CMenuWorkCommand(std::function<void()> work) : m_Work(std::move(work)) {}
    void Execute() override
    {
        if (m_Work)
            m_Work();
    }

private:
    std::function<void()> m_Work;
};

// The name without its extension, first character upper-cased.
std::string DisplayName(const std::string& name)
{
    // The last dot decides and a leading dot is not an extension: "dark.v2.xml" gives "Dark.v2",
    // while ".hidden" stays whole.
    const std::string::size_type dot = name.rfind('.');
    std::string shown = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast to unsigned char.
    if (!shown.empty())
        shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
    return shown;
}

bool HasSkinExtension(const std::string& name)
{
    static const std::string kExtension = ".xml";
    // The strict comparison rejects a name that is nothing but the extension.
    return name.size() > kExtension.size() &&
           name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

template <class C, class V>
void Append(V& vector, const C& value)
{
    // The old count is also the index of the new last slot, so it is read before the resize.
    const int count = vector.GetCount();
    vector.SetSize(count + 1, false);
    vector[count] = value;
}

} // namespace

DataModel::Objects::CAction* NewMenuAction(const char* pTitle, std::function<void()> work)
{
    auto* pAction = new DataModel::Objects::CAction(new CMenuWorkCommand(std::move(work)), true);
    pAction->GetDescription().SetName(pTitle);
    return pAction;
}

int ScanSkinFolder(const char* pFolderPath, SkinFolder& destination, bool descend)
{
    if (pFolderPath == nullptr || *pFolderPath == '\0')
        return 0;
    int total = 0;
    System::CSortedDirectoryWalker walker(pFolderPath, System::CSortedDirectoryWalker::kSortByName);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const std::string name = walker.GetValue();
        // With descend, these two would be scanned like sub-folders and bring in this folder's own
        // skins again and its parent's.
        if (name == "." || name == "..")
            continue;
        const std::string path = std::string(pFolderPath) + "/" + name;
        const std::string shown = DisplayName(name);
        if (descend && walker.IsFolder())
        {
            SkinFolder sub(shown.c_str());
            // Passing false ends the recursion after one level and puts all that is found into
            // sub's items, so GetAt(0) is the single skin when found is 1. A folder "blue" holding
            // just "main.xml" becomes the item "Blue" with the path of main.xml; a folder without
            // skins leaves no entry.
            const int found = ScanSkinFolder(path.c_str(), sub, false);
            if (found >= 2)
                Append(destination.GetSubFolderVector(), sub);
            else if (found == 1)
                Append(destination.GetItemVector(),
                       SkinFile{Core::CCharString(shown.c_str()), sub.GetItems().GetAt(0).path});
            total += found;
        }
        else if (HasSkinExtension(name))
        {
            Append(destination.GetItemVector(), SkinFile{Core::CCharString(shown.c_str()), Core::CCharString(path.c_str())});
            ++total;
        }
    }
    walker.Close();
    return total;
}

int AddSkinFilesToMenu(GUI::IMenu& menu, const SkinFolder& folder, const std::function<void(const char*)>& choose)
{
    int added = 0;
    const auto& subFolders = folder.GetSubFolders();
    for (int i = 0; i < subFolders.GetCount(); ++i)
    {
        // A cast to a reference throws std::bad_cast on a mismatch, so the tree may hold nothing
        // but SkinFolder nodes.
        const auto& sub = dynamic_cast<const SkinFolder&>(subFolders.GetAt(i));
        auto* pSubMenu = new GUI::CMenu(sub.GetName());
        added += AddSkinFilesToMenu(*pSubMenu, sub, choose);
        menu.AddSubMenu(pSubMenu, 1);
    }
    const auto& files = folder.GetItems();
    for (int i = 0; i < files.GetCount(); ++i)
    {
        const SkinFile& file = files.GetAt(i);
        const std::string path = file.path.GetString();
        // The lambda keeps its own copies of choose and path, so the action still works after the
        // folder tree and the caller's function are gone.
        menu.AddActionItem(NewMenuAction(file.displayName.GetString(), [choose, path] { choose(path.c_str()); }), 1,
                           nullptr);
        ++added;
    }
    return added;
}

} // namespace Vantry::Audio::Plugin

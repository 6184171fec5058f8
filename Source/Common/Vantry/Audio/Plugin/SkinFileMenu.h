#pragma once

#include <functional>

#include "Vantry/Containers/Folder.h"
#include "Vantry/Core/CCharString.h"

namespace Vantry::GUI {
class IMenu;
}
namespace Vantry::DataModel::Objects {
class CAction;
}

namespace Vantry::Audio::Plugin {

// One skin file of the skin menu.
struct SkinFile
{
    Core::CCharString displayName;
    Core::CCharString path;
};

using SkinFolder = Containers::Folder<SkinFile, SkinFile>;

// A new action (owned by the caller) labelled with the title that runs the work.
DataModel::Objects::CAction* NewMenuAction(const char* pTitle, std::function<void()> work);

// Scans the folder's entries sorted by name into the destination: files ending exactly in
// ".xml" become skins shown by their name without extension, first character upper-cased.
// With descend, each sub-folder is scanned one level deep: one skin becomes one skin named
// after the folder, two or more a sub-folder. A missing folder gives nothing. The number of
// skin files found.
int ScanSkinFolder(const char* pFolderPath, SkinFolder& destination, bool descend);

// Adds a sub-menu per sub-folder, then an item per skin that runs the choice with its path.
// The number of items added.
int AddSkinFilesToMenu(GUI::IMenu& menu, const SkinFolder& folder,
                       const std::function<void(const char*)>& choose);

} // namespace Vantry::Audio::Plugin

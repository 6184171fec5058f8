#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"

#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/StandardFolders.h"

namespace Vantry::Audio::PluginHost {

CHostedPresetFile::CHostedPresetFile(const char* pFileFilter)
    : m_pFileFilter(pFileFilter)
    , m_DefaultFolder(FindDefaultPresetFolder())
{
}

CHostedPresetFile::~CHostedPresetFile() = default;

Core::CCharString CHostedPresetFile::FindDefaultPresetFolder()
{
    char* pLibrary = nullptr;
    if (!System::GetUserLibraryFolder(pLibrary))
        return Core::CCharString();
    Core::CCharString folder(pLibrary, true);
    System::AppendPathComponent(folder, "Audio");
    System::AppendPathComponent(folder, "Presets");
    if (!System::PathExists(folder.GetString()))
        System::GetParentFolder(folder);
    return folder;
}

} // namespace Vantry::Audio::PluginHost

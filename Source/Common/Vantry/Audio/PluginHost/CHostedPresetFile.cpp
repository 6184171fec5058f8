/*
 * Finds the default folder for hosted presets and puts a failed load or save into words for the
 * user. ReportPresetFileFailure gets its reason from DescribePresetFileFailure, which prefers the
 * text the format gave and otherwise examines the file system at the time of the call.
 * LastPresetFileError supplies that format text from a loader or saver, so it has to be asked
 * before the same object is used again.
 */
#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"

#include "Vantry/Core/IMessageLog.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/StandardFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string DescribePresetFileFailure(const char* pFormatReason, const char* pPath, bool saving)
{
    if (pFormatReason != nullptr && pFormatReason[0] != '\0')
        return pFormatReason;
    const std::string path = pPath != nullptr ? pPath : "";
    struct stat info = {};
    // The target of a save need not exist yet, so its folder is examined and not the file.
    if (saving)
    {
        const std::size_t slash = path.rfind('/');
        // "/x/y/a.preset" gives "/x/y", "/a.preset" gives "/" and "a.preset" gives ".", the
        // current folder.
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        if (::stat(folder.c_str(), &info) != 0)
            return "Its folder \"" + folder + "\" cannot be used: " + std::strerror(errno) + ".";
        if (!S_ISDIR(info.st_mode))
            return "\"" + folder + "\" is not a folder.";
        if (::access(folder.c_str(), W_OK) != 0)
            return "Its folder \"" + folder + "\" cannot be written to: " + std::strerror(errno) + ".";
        // Reached when the folder exists and is writable; the causes that remain cannot be told
        // apart here.
        return "The plug-in gave no state to save, or the file could not be written.";
    }
    // The || stops at the first call that fails, so errno belongs to that call. A null path has
    // become an empty one, for which stat fails.
    if (::stat(path.c_str(), &info) != 0 || ::access(path.c_str(), R_OK) != 0)
        return std::string("The file cannot be read: ") + std::strerror(errno) + ".";
    // A readable folder passes both calls above and is caught here.
    if (!S_ISREG(info.st_mode))
        return "It is not a file.";
    return "It is not a preset file this plug-in can read: it is of another format, cut short or damaged.";
}

const char* LastPresetFileError(const System::IFileLoader& loader)
{
    // The interface is a virtual base, from which static_cast cannot go down to the derived class.
    const auto* pFile = dynamic_cast<const CHostedPresetFile*>(&loader);
    return pFile ? pFile->GetLastError() : nullptr;
}

const char* LastPresetFileError(const System::IFileSaver& saver)
{
    const auto* pFile = dynamic_cast<const CHostedPresetFile*>(&saver);
    return pFile ? pFile->GetLastError() : nullptr;
}

void ReportPresetFileFailure(NSView* pParent, Core::IMessageLog* pLog, const char* pFormatReason, const char* pPath,
                             bool saving)
{
    const std::string text = std::string("Could not ") + (saving ? "save" : "load") + " the preset file \"" +
                             (pPath ? pPath : "") + "\".\n\n" + DescribePresetFileFailure(pFormatReason, pPath, saving);
    // The log is optional; the alert is shown in either case.
    if (pLog)
        pLog->Log(Core::IMessageLog::kError, text.c_str(), 0);
    GUI::ShowErrorMessageBox(pParent, text.c_str(), saving ? "Error Saving the Preset" : "Error Loading the Preset");
}

} // namespace Vantry::Audio::PluginHost

#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/IFileLoader.h"
#include "Vantry/System/IFileSaver.h"

#include <AppKit/NSView.h>

#include <string>

namespace Vantry::Core {
class IMessageLog;
} // namespace Vantry::Core

namespace Vantry::Audio::PluginHost {

// What the preset files of every hosted format share: one object reads and writes them (both
// interfaces), with one file filter and one default folder for both. The default folder is
// worked out once, when the object is made.
class CHostedPresetFile : public virtual System::IFileLoader, public virtual System::IFileSaver
{
public:
    // The filter text is kept as given (a literal).
    explicit CHostedPresetFile(const char* pFileFilter);
    CHostedPresetFile(const CHostedPresetFile&) = delete;
    CHostedPresetFile& operator=(const CHostedPresetFile&) = delete;
    ~CHostedPresetFile() override;

    const char* GetFileFilter() const override { return m_pFileFilter; }
    const char* GetDefaultFolder() const override { return m_DefaultFolder.GetString(); }

    // The user's Library folder + "Audio/Presets"; when that does not exist, the Library's
    // "Audio" folder, whether that exists or not. Empty when there is no Library folder.
    static Core::CCharString FindDefaultPresetFolder();

    // Why the last Load or Save failed, where the format tells more than false; empty
    // otherwise (and after a success).
    const char* GetLastError() const { return m_LastError.GetString(); }

protected:
    void SetLastError(const char* pText) { m_LastError = pText ? pText : ""; }

private:
    const char* m_pFileFilter;
    Core::CCharString m_LastError;
    Core::CCharString m_DefaultFolder;
};

// Why loading (or saving) the preset file at the path failed, in words for the user: the
// format's own reason where it gave one (may be null or empty), else what the file system
// tells of the file (or, when saving, of its folder).
std::string DescribePresetFileFailure(const char* pFormatReason, const char* pPath, bool saving);

// The reason a hosted preset file object gives for its last failure; null for other objects.
const char* LastPresetFileError(const System::IFileLoader& loader);
const char* LastPresetFileError(const System::IFileSaver& saver);

// Tells the user that loading (or saving) the preset file failed and why, in an alert over the
// view (may be null), and logs it as an error when there is a log.
void ReportPresetFileFailure(NSView* pParent, Core::IMessageLog* pLog, const char* pFormatReason, const char* pPath,
                             bool saving);

} // namespace Vantry::Audio::PluginHost

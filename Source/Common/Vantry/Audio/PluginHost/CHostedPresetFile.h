#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/IFileLoader.h"
#include "Vantry/System/IFileSaver.h"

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

} // namespace Vantry::Audio::PluginHost

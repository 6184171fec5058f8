#pragma once

// Asks the user for a file to open or to save through the system's panels. Made on the
// stack, configured, run modally; settings persist between runs.

#include <AppKit/AppKit.h>

#include "Vantry/Core/CCharString.h"

namespace Vantry::GUI {

class IWidget;

} // namespace Vantry::GUI

namespace Vantry::GUI::Dialogs {

class CFileDialog
{
public:
    virtual ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // UTF-8; null gives no title.
    void SetTitle(const char* title);
    // Normalised; null empties it.
    void SetInitialDirectory(const char* path);
    // A bare name or a full path, normalised; a full path also chooses the folder.
    void SetInitialFileName(const char* path);
    // The description is not shown. Patterns such as "*.wav;*.aif" add the types "wav" and
    // "aif"; a "*" or an empty pattern allows every type again and ends the list.
    void SetFileTypes(const char* description, const char* patterns);
    // Accepted; the panels have no such option.
    void SetUnusedOption(bool option);
    // Without the dot; appended to a chosen name that has none.
    void SetDefaultExtension(const char* extension);
    void SetTreatPackagesAsDirectories(bool treat);

    // The parent is not used by the panels. On success the path is a new[] text the caller
    // frees with delete[]; otherwise it is null.
    bool Run(IWidget* pParent, char** ppPath);

protected:
    explicit CFileDialog(NSSavePanel* panel);

    // Shows the panel modally; true when the user confirmed.
    virtual bool RunPanel() = 0;
    // The folder and the file the panel opens with (autoreleased, nil when empty).
    void GetPanelFolderAndFile(NSString*& folder, NSString*& file) const;

    NSSavePanel* GetPanel() const { return m_Panel; }
    NSArray* GetAllowedTypes() const { return m_AllowedTypes; }

private:
    NSSavePanel* m_Panel;
    NSMutableArray* m_AllowedTypes = nullptr;
    Core::CCharString m_InitialFolder;
    Core::CCharString m_InitialFile;
    Core::CCharString m_DefaultExtension;
    bool m_bTreatPackagesAsDirectories = true;
};

// A file to open, through NSOpenPanel.
class CFileOpenDialog : public CFileDialog
{
public:
    CFileOpenDialog();
    ~CFileOpenDialog() override;

protected:
    bool RunPanel() override;
};

// A file to save, through NSSavePanel.
class CFileSaveDialog : public CFileDialog
{
public:
    CFileSaveDialog();
    ~CFileSaveDialog() override;

protected:
    bool RunPanel() override;
};

} // namespace Vantry::GUI::Dialogs

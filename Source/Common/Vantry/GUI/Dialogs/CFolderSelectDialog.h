#pragma once

// Asks the user for a folder through an NSOpenPanel that chooses folders only.

#include <AppKit/AppKit.h>

#include "Vantry/Core/CCharString.h"

namespace Vantry::GUI {

class IWidget;

} // namespace Vantry::GUI

namespace Vantry::GUI::Dialogs {

class CFolderSelectDialog
{
public:
    CFolderSelectDialog();
    virtual ~CFolderSelectDialog();
    CFolderSelectDialog(const CFolderSelectDialog&) = delete;
    CFolderSelectDialog& operator=(const CFolderSelectDialog&) = delete;

    // Normalised; null empties it.
    void SetInitialDirectory(const char* path);
    // The parent is not used by the panel. On success the path is a new[] text the caller
    // frees with delete[]; otherwise the output is left as it was.
    bool Run(IWidget* pParent, char** ppPath);

private:
    NSOpenPanel* m_Panel;
    Core::CCharString m_InitialFolder;
};

} // namespace Vantry::GUI::Dialogs

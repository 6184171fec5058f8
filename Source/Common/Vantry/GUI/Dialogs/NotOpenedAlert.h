#pragma once

namespace Vantry::GUI::Dialogs {

// Tells the user that a link, file or folder was not opened, and why, in one warning alert
// titled "Not opened": the target's text, then the reason. GUI thread only.
void ShowNotOpenedAlert(const char* pTarget, const char* pReason);

// System::OpenWithApplication; when it answers false, the alert with the target (the
// application when the path is empty) and "The system could not open it."; with neither, no
// alert. True when opened.
bool OpenOrShowNotOpened(const char* pPath, const char* pApplication);

} // namespace Vantry::GUI::Dialogs

/*
 * Asks the system to open a target and, when that fails, names the target in a warning box.
 */
#include "Vantry/GUI/Dialogs/NotOpenedAlert.h"

#include "Vantry/GUI/GUIServices.h"
#include "Vantry/System/OpenWithApplication.h"

#include <string>

namespace Vantry::GUI::Dialogs {

void ShowNotOpenedAlert(const char* pTarget, const char* pReason)
{
    // Appended piece by piece: GCC 12 misreads a chain of temporaries here (-Wrestrict).
    std::string text = "\"";
    // A null target shows as an empty pair of quotes, since a std::string cannot be built from a
    // null pointer.
    text.append(pTarget ? pTarget : "").append("\"");
    if (pReason && *pReason)
        text.append("\n\n").append(pReason);
    ShowWarningMessageBox(nullptr, text.c_str(), "Not opened");
}

bool OpenOrShowNotOpened(const char* pPath, const char* pApplication)
{
    if (System::OpenWithApplication(pPath, pApplication))
        return true;
    // Null and empty both count as absent.
    const bool hasPath = pPath && *pPath;
    if (!hasPath && !(pApplication && *pApplication))
        return false;
    ShowNotOpenedAlert(hasPath ? pPath : pApplication, "The system could not open it.");
    return false;
}

} // namespace Vantry::GUI::Dialogs

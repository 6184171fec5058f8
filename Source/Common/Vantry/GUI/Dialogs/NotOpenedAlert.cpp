#include "Vantry/GUI/Dialogs/NotOpenedAlert.h"

#include "Vantry/GUI/GUIServices.h"
#include "Vantry/System/OpenWithApplication.h"

#include <string>

namespace Vantry::GUI::Dialogs {

void ShowNotOpenedAlert(const char* pTarget, const char* pReason)
{
    std::string text = "\"" + std::string(pTarget ? pTarget : "") + "\"";
    if (pReason && *pReason)
        text += "\n\n" + std::string(pReason);
    ShowWarningMessageBox(nullptr, text.c_str(), "Not opened");
}

bool OpenOrShowNotOpened(const char* pPath, const char* pApplication)
{
    if (System::OpenWithApplication(pPath, pApplication))
        return true;
    const bool hasPath = pPath && *pPath;
    if (!hasPath && !(pApplication && *pApplication))
        return false;
    ShowNotOpenedAlert(hasPath ? pPath : pApplication, "The system could not open it.");
    return false;
}

} // namespace Vantry::GUI::Dialogs

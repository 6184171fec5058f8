#pragma once

struct NSView;

namespace Vantry::CoreUtilities {
class CMemMessageLog;
}

namespace Vantry::AppEngine {

// Shows what a skin load logged in at most one message box (the parent is passed on): the
// errors when there are any, titled "ORBIX Loading Error"; else, with showWarnings, the
// warnings, titled "ORBIX Warning"; else "Skin loading successful" is logged as information
// and, with showInfo, the information lines are shown, titled "ORBIX Info". Lines follow the
// log's order; the box names the last component of the path, "the skin" when it is empty.
void ShowLoadReport(CoreUtilities::CMemMessageLog& log, NSView* pParent, bool showWarnings, bool showInfo,
                    const char* pSkinPath);

} // namespace Vantry::AppEngine

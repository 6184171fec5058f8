/*
 * Turns the messages collected during a skin load into the text of one message box. ShowLoadReport
 * picks the gravest case that applies and describes it with three flags indexed by message type;
 * ReportText walks the log once and keeps the entries whose flag is set. The log is also written
 * to: a load without reportable problems gains a line.
 */
#include "Vantry/AppEngine/LoadReport.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/System/PathUtilities.h"

namespace Vantry::AppEngine {

namespace {

using Core::CCharString;
using Core::IMessageLog;

// The heading followed, for each entry of a listed type in log order, by "\n- ", the
// type's prefix when prefixed, and the entry's text.
CCharString ReportText(const CoreUtilities::CMemMessageLog& log, const char* pHeading, const CCharString& name,
                       const bool (&listed)[3], bool prefixed)
{
    static const char* const kPrefixes[3] = {"error: ", "warning: ", "info: "};
    CCharString text(pHeading);
    text.AppendString(name);
    text.Append(":");
    for (const CoreUtilities::CMemMessageLog::SMessage& entry : log.GetEntries())
    {
        // The range test comes first because the type indexes both listed and kPrefixes; entries
        // of other types are dropped.
        if (entry.type < 0 || entry.type > 2 || !listed[entry.type])
            continue;
        // One error "bad id" under the name "Demo" gives "There were errors while loading Demo:"
        // and, on a new line, "- error: bad id".
        text.Append("\n- ");
        if (prefixed)
            text.Append(kPrefixes[entry.type]);
        text.AppendString(entry.text);
    }
    return text;
}

} // namespace

void ShowLoadReport(CoreUtilities::CMemMessageLog& log, NSView* pParent, bool showWarnings, bool showInfo,
                    const char* pSkinPath)
{
    CCharString name(System::GetLastPathComponent(pSkinPath), true);
    if (name.IsEmpty())
        name = "the skin";
    if (log.GetCountOfType(IMessageLog::kError) > 0)
    {
        const bool listed[3] = {true, showWarnings, showInfo};
        const CCharString text = ReportText(log, "There were errors while loading ", name, listed, true);
        GUI::ShowErrorMessageBox(pParent, text.GetString(), "ORBIX Loading Error");
    }
    else if (showWarnings && log.GetCountOfType(IMessageLog::kWarning) > 0)
    {
        const bool listed[3] = {false, true, showInfo};
        const CCharString text = ReportText(log, "There were warnings while loading ", name, listed, true);
        GUI::ShowWarningMessageBox(pParent, text.GetString(), "ORBIX Warning");
    }
    else
    {
        // Logged before the text is built, so the information box contains it too. Warnings held
        // back by showWarnings also end up here.
        log.Log(IMessageLog::kInfo, "Skin loading successful", 0);
        if (!showInfo)
            return;
        const bool listed[3] = {false, false, true};
        const CCharString text = ReportText(log, "Information logged while loading ", name, listed, false);
        GUI::ShowInfoMessageBox(pParent, text.GetString(), "ORBIX Info");
    }
}

} // namespace Vantry::AppEngine

/*
 * Checks how the messages of a skin load and two display flags become at most one alert box, plus
 * a success entry in the log when the load counts as successful. One table drives it: each row
 * fills a new log, calls ShowLoadReport, then compares the boxes recorded by the AppKit hooks and
 * the entries the log holds afterwards.
 */
#include "Support/FontTestSupport.h"

#include "Vantry/AppEngine/LoadReport.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <AppKit/AppKitTestHooks.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Vantry::AppEngine::ShowLoadReport;
using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CMemMessageLog;

namespace {

constexpr const char* kSkin = "/Skins/dark/main.xml";
constexpr const char* kSuccess = "Skin loading successful";

// The recorded boxes outlive a single test, so they are cleared on both sides: none come in from
// an earlier test and none are left for a later one.
class LoadReport : public ::testing::Test
{
protected:
    void SetUp() override { AppKitTestResetModal(); }
    void TearDown() override { AppKitTestResetModal(); }
};

} // namespace

TEST_F(LoadReport, OneBoxPerLogAndFlags)
{
    using Entries = std::vector<std::pair<int, const char*>>;
    const Entries errorAndWarning{{IMessageLog::kError, "e1"}, {IMessageLog::kWarning, "w1"}};
    // The types are interleaved so that a report grouped by type would differ from one in log
    // order.
    const Entries mixed{{IMessageLog::kWarning, "w1"}, {IMessageLog::kInfo, "i1"}, {IMessageLog::kError, "e1"},
                        {IMessageLog::kWarning, "w2"}};
    const Entries warningAndInfo{{IMessageLog::kInfo, "i1"}, {IMessageLog::kWarning, "w1"}};
    struct SCase
    {
        const char* pName;
        Entries entries;
        bool showWarnings;
        bool showInfo;
        // The box names the last part of the path: "/Skins/dark/main.xml" gives "main.xml" and
        // "/Skins/dark/" gives "dark", the closing slash being ignored. An empty path gives "the
        // skin".
        const char* pPath;
        NSInteger style; // -1: no box
        const char* pTitle;
        const char* pText;
        // Expected when there is neither an error nor a warning that is shown; a warning whose
        // flag is off does not prevent it.
        bool success; // "Skin loading successful" logged
    };
    // The most serious kind that may be shown picks the box. Errors need no flag, warnings and
    // information need theirs, and the flags also decide which lines are listed. In the
    // information box the success line is listed too, so it has to be logged before the text is
    // put together.
    const SCase cases[] = {
        {"error hides the warning", errorAndWarning, false, false, kSkin, NSAlertStyleCritical, "ORBIX Loading Error",
         "There were errors while loading main.xml:\n- error: e1", false},
        {"errors list every type in log order", mixed, true, true, kSkin, NSAlertStyleCritical, "ORBIX Loading Error",
         "There were errors while loading main.xml:\n- warning: w1\n- info: i1\n- error: e1\n- warning: w2", false},
        {"an empty path names the skin", {{IMessageLog::kError, "e1"}}, false, false, "", NSAlertStyleCritical,
         "ORBIX Loading Error", "There were errors while loading the skin:\n- error: e1", false},
        {"warnings without their flag", {{IMessageLog::kWarning, "w1"}}, false, false, kSkin, -1, nullptr, nullptr,
         true},
        {"warnings", warningAndInfo, true, false, kSkin, NSAlertStyleWarning, "ORBIX Warning",
         "There were warnings while loading main.xml:\n- warning: w1", false},
        {"warnings with information", warningAndInfo, true, true, kSkin, NSAlertStyleWarning, "ORBIX Warning",
         "There were warnings while loading main.xml:\n- info: i1\n- warning: w1", false},
        {"information when warnings are off", warningAndInfo, false, true, "/Skins/dark/", NSAlertStyleInformational,
         "ORBIX Info", "Information logged while loading dark:\n- i1\n- Skin loading successful", true},
        {"an empty log with information", {}, false, true, kSkin, NSAlertStyleInformational, "ORBIX Info",
         "Information logged while loading main.xml:\n- Skin loading successful", true},
        {"an empty log", {}, true, false, nullptr, -1, nullptr, nullptr, true},
    };
    for (const SCase& c : cases)
    {
        // Needed for each row, so that the first record belongs to the row being checked.
        AppKitTestResetModal();
        CMemMessageLog log;
        for (const auto& [type, pText] : c.entries)
            log.Log(type, pText, 1);
        ShowLoadReport(log, nullptr, c.showWarnings, c.showInfo, c.pPath);
        const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        if (c.style < 0)
        {
            EXPECT_TRUE(records.empty()) << c.pName;
        }
        else if (records.size() != 1)
        {
            // Reported without leaving the loop, and records[0] is not touched when there is no
            // record.
            ADD_FAILURE() << c.pName << ": " << records.size() << " boxes";
        }
        else
        {
            EXPECT_EQ(records[0].kind, AppKitModalKind::Alert) << c.pName;
            EXPECT_EQ(records[0].style, c.style) << c.pName;
            EXPECT_EQ(records[0].messageText, c.pTitle) << c.pName;
            EXPECT_EQ(records[0].informativeText, c.pText) << c.pName;
        }
        const int count = log.GetEntriesCount();
        // Fatal, because the last entry is read by index below. The exact count also catches a
        // success line logged where none is expected.
        ASSERT_EQ(count, static_cast<int>(c.entries.size()) + (c.success ? 1 : 0)) << c.pName;
        if (c.success)
        {
            const CMemMessageLog::SMessage& last = log.GetEntry(count - 1);
            EXPECT_EQ(last.type, IMessageLog::kInfo) << c.pName;
            // The row's own entries were logged at level 1, so level 0 sets the success line
            // apart.
            EXPECT_EQ(last.level, 0u) << c.pName;
            EXPECT_STREQ(last.text.GetString(), kSuccess) << c.pName;
        }
    }
}

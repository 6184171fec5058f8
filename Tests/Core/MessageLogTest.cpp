/*
 * Checks what the in-memory message log stores and what it counts, which are two different things.
 * Messages go in with a type, a text and an unsigned level, some through the IMessageLog interface
 * and some directly. The threshold acts twice: on arrival it decides whether a message is stored,
 * and later it decides which stored entries are counted.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Vantry/CoreUtilities/CMemMessageLog.h"

using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CMemMessageLog;

namespace {

TEST(MessageLogTest, NewLogKeepsEveryLevelInOrder)
{
    CMemMessageLog log;
    IMessageLog& sink = log;
    sink.Log(IMessageLog::kInfo, "info", 0);
    // UINT_MAX is the highest level there is, so storing it shows that a new log has no effective
    // threshold.
    sink.Log(IMessageLog::kError, nullptr, UINT_MAX);
    sink.Log(IMessageLog::kWarning, "warning", 7);

    ASSERT_EQ(log.GetEntriesCount(), 3);
    EXPECT_EQ(sink.GetCount(), 3);
    EXPECT_STREQ(log.GetEntry(0).text.GetString(), "info");
    EXPECT_STREQ(log.GetEntry(1).text.GetString(), ""); // a null text is empty
    EXPECT_EQ(log.GetEntry(1).level, UINT_MAX);
    EXPECT_EQ(log.GetEntry(2).type, IMessageLog::kWarning);
}

TEST(MessageLogTest, ThresholdDropsAndCountsByUnsignedLevel)
{
    CMemMessageLog log;
    // Logged before the threshold is set, so it is stored although 5 is above 2.
    log.Log(IMessageLog::kError, "kept before", 5);
    log.SetThreshold(2);
    log.Log(IMessageLog::kError, "dropped", 3);
    // A level equal to the threshold is kept; only higher ones are dropped.
    log.Log(IMessageLog::kError, "kept", 2);
    log.Log(IMessageLog::kWarning, "kept", 0);

    EXPECT_EQ(log.GetEntriesCount(), 3);
    // The entry of level 5 stays stored but no longer counts.
    EXPECT_EQ(log.GetCount(), 2);
    // Two errors are stored, of levels 5 and 2, and only the second is within the threshold.
    EXPECT_EQ(log.GetCountOfType(IMessageLog::kError), 1);
    // Lifting the threshold makes the level 5 entry count again, but the message dropped at level
    // 3 was not stored and stays lost.
    log.SetThreshold(CMemMessageLog::kKeepAllLevels);
    EXPECT_EQ(log.GetCountOfType(IMessageLog::kError), 2);
}

TEST(MessageLogTest, RemoveTypeKeepsTheOthersInOrderAndClearEmpties)
{
    CMemMessageLog log;
    log.Clear(); // empty: nothing happens
    log.Log(IMessageLog::kError, "e1", 0);
    log.Log(IMessageLog::kWarning, "w1", 0);
    log.Log(IMessageLog::kError, "e2", 0);
    log.Log(IMessageLog::kInfo, "i1", 0);
    log.Log(IMessageLog::kWarning, "w2", 0);
    EXPECT_EQ(log.GetCountOfType(IMessageLog::kError), 2);

    log.RemoveType(IMessageLog::kError);
    std::string texts;
    for (const auto& entry : log.GetEntries())
        texts += std::string(entry.text.GetString()) + ";";
    EXPECT_EQ(texts, "w1;i1;w2;");
    EXPECT_EQ(log.GetCountOfType(IMessageLog::kError), 0);

    log.Clear();
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_EQ(log.GetEntriesCount(), 0);
}

} // namespace

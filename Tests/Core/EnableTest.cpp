/*
 * Checks that CEnable starts enabled and raises its changed event for real changes only. An
 * observer, subscribed through a command and a callback helper, counts the notifications and reads
 * the state back while each one runs.
 */
#include <gtest/gtest.h>

#include "Vantry/Core/CEnable.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CCallbackHelper.h"

using namespace Vantry::Core;
using Vantry::CoreUtilities::CCallbackHelper;

namespace {

// Records the notifications and the state each one saw.
struct SEnableObserver
{
    void OnChanged()
    {
        ++changes;
        // Reading the state here, inside the callback, shows that the new value is stored before
        // listeners are told.
        lastSeen = enable.IsEnabled();
    }
    const IConstEnable& enable;
    int changes = 0;
    bool lastSeen = true;
};

TEST(EnableTest, EnabledAtFirstAndNotifiesOnlyChanges)
{
    CEnable enable;
    EXPECT_TRUE(enable.IsEnabled());
    SEnableObserver observer{enable};
    TCommand<SEnableObserver> command(&observer, &SEnableObserver::OnChanged);
    // Declared last and so destroyed first, while the command and the event it was given still
    // exist.
    const CCallbackHelper subscription(enable.GetEnableChangedEvent(), &command);
    // The rows run in order on one object, each starting from the state the row before left. The
    // first sets true on an enabled object, so nothing changes.
    const struct
    {
        bool set;
        int changes;
    } rows[] = {{true, 0}, {false, 1}, {false, 0}, {true, 1}};
    for (const auto& row : rows)
    {
        observer.changes = 0;
        enable.SetEnabled(row.set);
        EXPECT_EQ(enable.IsEnabled(), row.set);
        EXPECT_EQ(observer.changes, row.changes) << row.set;
        if (row.changes != 0)
        {
            EXPECT_EQ(observer.lastSeen, row.set);
        }
    }
}

} // namespace

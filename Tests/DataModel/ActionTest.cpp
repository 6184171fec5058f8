/*
 * Checks actions, their descriptions and the control that follows an action. An action runs a
 * command it owns or borrows and reports changes of its running and enabled state; the control
 * passes on the enabled state and description of whichever action it is connected to. Event
 * counters are attached before the step under test, and their Take returns the events since the
 * last call and starts again from zero. Ownership is checked with flags that the destructors of
 * commands and icons set.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Controls/CActionControl.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CActionInfo.h"
#include "Vantry/Graphics/I2DGraphics.h"

using namespace Vantry::DataModel::Objects;
using Vantry::DataModel::Controls::CActionControl;
using TestSupport::CFunctionCommand;
using VantryTest::CNotificationCounter;

namespace {

// A drawable that draws nothing and records its deletion.
class CFakeGraphics : public virtual Vantry::Graphics::I2DGraphics
{
public:
    // The destructor writes through the pointer, so the flag has to outlive the object.
    explicit CFakeGraphics(bool* pDeleted) : m_pDeleted(pDeleted) {}
    ~CFakeGraphics() override { *m_pDeleted = true; }
    CFakeGraphics(const CFakeGraphics&) = delete;
    CFakeGraphics& operator=(const CFakeGraphics&) = delete;

    void Draw(Vantry::Graphics::IDrawSurface&) const override {}
    bool HitTest(const Vantry::Core::C2DPoint&) const override { return false; }
    bool SetOpacity(double) override { return false; }
    Vantry::Core::TArgEventProvider<const Vantry::Core::C2DRectangle&>& GetRedrawEvent() const override
    {
        return m_RedrawEvent;
    }
    bool IsTransparent() const override { return true; }
    void SetSize(const Vantry::Core::C2DSize& size) override { m_size = size; }
    Vantry::Core::C2DSize GetSize() const override { return m_size; }
    Vantry::Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }

private:
    bool* m_pDeleted;
    Vantry::Core::C2DSize m_size;
    // Both events are mutable because the const getters hand them out as writable references.
    mutable Vantry::Core::TArgEventProvider<const Vantry::Core::C2DRectangle&> m_RedrawEvent;
    mutable Vantry::Core::CEventProvider m_SizeEvent;
};

TEST(ActionTest, DisabledActionRunsNothingAndFiresNothing)
{
    // The action owns the command through the true below; this pointer only watches it and is
    // valid while the action keeps it.
    auto* pCommand = new CFunctionCommand();
    CAction action(pCommand, true);
    CNotificationCounter running(action.GetRunningChangedEvent());
    CNotificationCounter enable(action.GetEnableChangedEvent());
    EXPECT_TRUE(action.IsEnabled());
    // The action is already enabled, and setting the same state fires no event.
    action.SetEnabled(true);
    EXPECT_EQ(enable.Take(), 0);
    action.SetEnabled(false);
    EXPECT_EQ(enable.Take(), 1);
    action.Execute();
    EXPECT_EQ(pCommand->GetRuns(), 0);
    EXPECT_EQ(running.Take(), 0);
    action.SetEnabled(true);
    EXPECT_EQ(enable.Take(), 1);
    bool runningInside = false;
    // The running state can only be seen from inside the command, since Execute has ended by the
    // time it returns.
    pCommand->Set([&] { runningInside = action.IsRunning(); });
    action.Execute();
    EXPECT_EQ(pCommand->GetRuns(), 1);
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(action.IsRunning());
    // One event for the start and one for the end of the run.
    EXPECT_EQ(running.Take(), 2);
}

TEST(ActionTest, NestedExecutionRunsAgainWithOnePairOfEvents)
{
    CFunctionCommand command;
    CAction action(&command, false);
    CNotificationCounter running(action.GetRunningChangedEvent());
    bool runningAfterInner = false;
    // The first run calls Execute again. In the second the count is 2, so the nesting stops there.
    command.Set([&] {
        if (command.GetRuns() == 1)
        {
            action.Execute();
            // The end of the inner run must not clear the running state while the outer one goes
            // on.
            runningAfterInner = action.IsRunning();
        }
    });
    action.Execute();
    EXPECT_EQ(command.GetRuns(), 2);
    EXPECT_TRUE(runningAfterInner);
    EXPECT_FALSE(action.IsRunning());
    // Two runs, but still one start and one end: only the outermost execution reports.
    EXPECT_EQ(running.Take(), 2);
}

TEST(ActionTest, OwnedCommandsAreDeletedBorrowedOnesKept)
{
    bool ownedDeleted = false;
    bool borrowedDeleted = false;
    // Declared outside the block, so it outlives the action that borrows it.
    CFunctionCommand borrowed({}, &borrowedDeleted);
    {
        CAction action(new CFunctionCommand({}, &ownedDeleted), true);
        // The command already held is kept.
        action.SetCommand(action.GetCommand(), true);
        EXPECT_FALSE(ownedDeleted);
        action.Disconnect();
        EXPECT_TRUE(ownedDeleted);
        EXPECT_EQ(action.GetCommand(), nullptr);
        CNotificationCounter running(action.GetRunningChangedEvent());
        // Without a command nothing runs, and no running events are fired either.
        action.Execute();
        EXPECT_EQ(running.Take(), 0);

        action.SetCommand(&borrowed, false);
        action.Execute();
        EXPECT_EQ(borrowed.GetRuns(), 1);
        action.Disconnect();
        action.Execute();
        EXPECT_EQ(borrowed.GetRuns(), 1);
        // Lent once more so that the action's destructor meets a command it does not own.
        action.SetCommand(&borrowed, false);
    }
    EXPECT_FALSE(borrowedDeleted);
    // A replaced owned command is deleted; the destructor deletes the one held.
    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        CAction action(new CFunctionCommand({}, &firstDeleted), true);
        action.SetCommand(new CFunctionCommand({}, &secondDeleted), true);
        EXPECT_TRUE(firstDeleted);
        EXPECT_FALSE(secondDeleted);
    }
    EXPECT_TRUE(secondDeleted);
}

TEST(ActionInfoTest, OwnedIconIsDeletedWithTheDescription)
{
    bool ownedDeleted = false;
    bool borrowedDeleted = false;
    CFakeGraphics borrowed(&borrowedDeleted);
    {
        CActionInfo info("Reset", "resets", new CFakeGraphics(&ownedDeleted), true);
        EXPECT_STREQ(info.GetName(), "Reset");
        EXPECT_NE(info.GetGraphics(), nullptr);
        // Setting the icon held keeps it; the description fires nothing for icons.
        CNotificationCounter changed(info.GetInfoChangedEvent());
        // Passing the held icon again must not delete it first, or the description would keep a
        // dangling pointer.
        info.SetGraphics(info.GetGraphics(), true);
        EXPECT_FALSE(ownedDeleted);
        // Replacing the icon deletes the old one, which was owned, and only borrows the new one.
        info.SetGraphics(&borrowed, false);
        EXPECT_TRUE(ownedDeleted);
        EXPECT_EQ(info.GetGraphics(), &borrowed);
        EXPECT_EQ(changed.Take(), 0);
    }
    EXPECT_FALSE(borrowedDeleted);
    // Cleared because the next block uses the same flag for another icon.
    ownedDeleted = false;
    {
        CAction action;
        EXPECT_EQ(action.GetInfo().GetGraphics(), nullptr);
        // The action owns its description and the description owns the icon, so the end of the
        // block deletes all three.
        action.GetDescription().SetGraphics(new CFakeGraphics(&ownedDeleted), true);
    }
    EXPECT_TRUE(ownedDeleted);
}

TEST(ActionControlTest, FollowsTheActionsStateAndDescription)
{
    CAction action;
    // Disabled before connecting, so that connecting does not change the state the control
    // reports.
    action.SetEnabled(false);
    CActionControl control;
    CNotificationCounter connected(control.GetActionConnectedEvent());
    CNotificationCounter enable(control.GetEnableChangedEvent());
    CNotificationCounter info(control.GetActionInfoChangedEvent());
    EXPECT_FALSE(control.IsEnabled());
    control.Connect(action);
    EXPECT_EQ(control.GetAction(), &action);
    EXPECT_FALSE(control.IsEnabled());
    EXPECT_EQ(connected.Take(), 1);
    // An unconnected control reports disabled, as this action does, so there is no change to
    // announce.
    EXPECT_EQ(enable.Take(), 0);
    EXPECT_EQ(info.Take(), 1);

    action.SetEnabled(true);
    EXPECT_TRUE(control.IsEnabled());
    EXPECT_EQ(enable.Take(), 1);
    action.GetDescription().SetName("Reset");
    EXPECT_EQ(info.Take(), 1);
    // Connecting again does not double the listeners.
    control.Connect(action);
    EXPECT_EQ(enable.Take(), 0);
    // Drops the count left by connecting again.
    info.Take();
    action.SetEnabled(false);
    // A second listener left by the repeated Connect would make this 2.
    EXPECT_EQ(enable.Take(), 1);

    // Another, enabled action: the state changed.
    CAction other;
    control.ConnectAction(&other);
    // The control goes from the disabled first action to an enabled one, which counts as a change
    // of its own state.
    EXPECT_EQ(enable.Take(), 1);
    // The first action is no longer followed, so its change must not arrive.
    action.SetEnabled(true);
    EXPECT_EQ(enable.Take(), 0);

    // Null reports disabled and says so when the state changed, as Disconnect does.
    connected.Take();
    info.Take();
    control.ConnectAction(nullptr);
    EXPECT_FALSE(control.IsEnabled());
    EXPECT_EQ(enable.Take(), 1);
    // Both counters were emptied just before, so a sum of zero means neither event was fired.
    EXPECT_EQ(connected.Take() + info.Take(), 0);
    // Disabling the action just left shows that a null pointer also removes the listeners.
    other.SetEnabled(false);
    EXPECT_EQ(enable.Take(), 0);
    control.ConnectAction(nullptr);
    EXPECT_EQ(enable.Take(), 0) << "no change, no event";

    struct Case
    {
        bool enabled;
        int events;
    };
    // Leaving an enabled action turns the control from enabled to disabled and fires once; leaving
    // a disabled one changes nothing.
    for (const Case c : {Case{true, 1}, Case{false, 0}})
    {
        other.SetEnabled(c.enabled);
        control.Connect(other);
        // Drops what connecting fired, so that only the events of Disconnect are counted.
        enable.Take();
        control.Disconnect();
        EXPECT_FALSE(control.IsEnabled());
        EXPECT_EQ(enable.Take(), c.events) << "disconnected while enabled: " << c.enabled;
    }
}

TEST(ActionControlTest, OwnGestureNeverTouchesTheAction)
{
    CFunctionCommand command;
    CAction action(&command, false);
    // This constructor connects the action at once, without a call to Connect.
    CActionControl control(&action);
    CNotificationCounter running(action.GetRunningChangedEvent());
    CNotificationCounter begin(control.GetBeginCaptureEvent());
    // Capturing is the control's own state: it fires the control's begin event but neither runs
    // the command nor marks the action as running.
    control.BeginCapture();
    EXPECT_TRUE(control.IsCapturing());
    control.EndCapture();
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(command.GetRuns(), 0);
    EXPECT_EQ(running.Take(), 0);
    // Disconnected, nothing of the action reaches the control.
    control.Disconnect();
    EXPECT_EQ(control.GetAction(), nullptr);
    CNotificationCounter enable(control.GetEnableChangedEvent());
    action.SetEnabled(false);
    EXPECT_EQ(enable.Take(), 0);
    // The action runs through the control's action pointer, as a button would.
    action.SetEnabled(true);
    control.Connect(action);
    control.GetAction()->Execute();
    EXPECT_EQ(command.GetRuns(), 1);
}

} // namespace

#include "Serialization/TreeState.h"

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Serialization;
using VantryTest::TreeState;

namespace {

class CFunctionCommand : public virtual Vantry::Core::ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> function) : m_function(std::move(function)) {}
    void Execute() override { m_function(); }

private:
    std::function<void()> m_function;
};

// A state with values at the top and in a nested object inside a nested object.
TreeState MakeState(int32_t top, double nested)
{
    TreeState state;
    state.values = {{"gain", top}, {"name", std::string("preset")}};
    TreeState& child = state.children["band"];
    child.values = {{"on", true}};
    child.children["curve"].values = {{"q", nested}, {"shape", int32_t(3)}};
    return state;
}

class UndoHistoryTest : public ::testing::Test
{
protected:
    UndoHistoryTest()
    {
        Listen(history->GetUndoStateChangedEvent(), "undo");
        Listen(history->GetRedoStateChangedEvent(), "redo");
        Listen(history->GetHistoryChangedEvent(), "history");
    }

    void Listen(Vantry::Core::IEventProvider& provider, const std::string& name)
    {
        // The history may be notifying from its destructor.
        CIncrementalHistoryManager* pHistory = history.get();
        listeners.push_back(std::make_unique<CFunctionCommand>([this, pHistory, name] {
            events.push_back(pHistory->IsRestoring() ? name + " (restoring)" : name);
        }));
        provider.AddListener(listeners.back().get());
    }

    // Records each state in turn.
    void Push(std::initializer_list<int32_t> tops)
    {
        for (int32_t top : tops)
        {
            target = MakeState(top, top / 10.0);
            history->PushState();
        }
    }

    // The events fired since the last call.
    std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

    TreeState target = MakeState(0, 0);
    std::vector<std::string> events;
    std::vector<std::unique_ptr<CFunctionCommand>> listeners;
    std::unique_ptr<CIncrementalHistoryManager> history = std::make_unique<CIncrementalHistoryManager>(&target);
};

using Events = std::vector<std::string>;

TEST_F(UndoHistoryTest, FirstPushOfEvenAnEmptyStateFiresOnlyHistoryChanged)
{
    target = TreeState();
    history->PushState();
    EXPECT_EQ(TakeEvents(), Events{"history"});
    EXPECT_EQ(history->GetCount(), 1);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_FALSE(history->CanRedo());
}

TEST_F(UndoHistoryTest, RepeatedStateRecordsNothing)
{
    Push({1, 1});
    EXPECT_EQ(TakeEvents(), Events{"history"});
    EXPECT_EQ(history->GetCount(), 1);
    Push({2});
    EXPECT_EQ(TakeEvents(), (Events{"history", "undo"}));
    EXPECT_TRUE(history->CanUndo());
}

TEST_F(UndoHistoryTest, StateThatOnlyLostValuesIsRecorded)
{
    Push({1});
    target.children["band"].children["curve"].values.erase("shape");
    history->PushState();
    EXPECT_EQ(history->GetCount(), 2);
    EXPECT_TRUE(history->CanUndo());
}

TEST_F(UndoHistoryTest, PushAfterUndo)
{
    Push({1, 2, 3});
    history->Undo();
    TakeEvents();

    // The restored state is the cursor's: nothing recorded, the redo branch kept.
    history->PushState();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(history->GetCount(), 3);
    EXPECT_TRUE(history->CanRedo());

    target.values["gain"] = int32_t(9);
    history->PushState();
    EXPECT_EQ(TakeEvents(), (Events{"history", "redo"}));
    EXPECT_EQ(history->GetCount(), 3);
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(history->GetCursorIndex(), 2);
}

TEST_F(UndoHistoryTest, UndoAndRedoEventsAndEnds)
{
    Push({1, 2, 3});
    TakeEvents();
    history->Redo();
    EXPECT_TRUE(TakeEvents().empty());

    history->Undo();
    EXPECT_EQ(TakeEvents(), Events{"redo (restoring)"});
    history->Undo();
    EXPECT_EQ(TakeEvents(), Events{"undo (restoring)"});
    EXPECT_EQ(target, MakeState(1, 0.1));
    history->Undo();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(target, MakeState(1, 0.1));

    history->Redo();
    EXPECT_EQ(TakeEvents(), Events{"undo (restoring)"});
    history->Redo();
    EXPECT_EQ(TakeEvents(), Events{"redo (restoring)"});
    EXPECT_EQ(target, MakeState(3, 0.3));
}

TEST_F(UndoHistoryTest, MaximumThreeKeepsTheNewestThree)
{
    history->SetMaximumCount(3);
    history->SetIncrementalRestore(true);
    Push({1, 2, 3, 4});
    EXPECT_EQ(history->GetCount(), 3);
    EXPECT_EQ(history->GetSnapshot(0)->GetBase(), nullptr);
    EXPECT_EQ(history->GetSnapshot(1)->GetBase(), history->GetSnapshot(0));

    history->Undo();
    history->Undo();
    EXPECT_EQ(target, MakeState(2, 0.2));
    EXPECT_FALSE(history->CanUndo());
    TakeEvents();
    history->Undo();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(target, MakeState(2, 0.2));
}

TEST_F(UndoHistoryTest, MaximumZeroRecordsNothing)
{
    history->SetMaximumCount(0);
    Push({1, 2});
    history->UpdateState();
    EXPECT_EQ(history->GetCount(), 0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(UndoHistoryTest, MaximumOneNeverAllowsUndo)
{
    history->SetMaximumCount(1);
    Push({1, 2, 3});
    EXPECT_EQ(history->GetCount(), 1);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_EQ(history->GetSnapshot(0)->GetBase(), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"history", "history", "history"}));
}

TEST_F(UndoHistoryTest, LoweredMaximumDropsOneSnapshotPerPush)
{
    Push({1, 2, 3, 4});
    history->SetMaximumCount(2);
    EXPECT_EQ(history->GetCount(), 4);
    Push({5});
    EXPECT_EQ(history->GetCount(), 4);
    EXPECT_EQ(history->GetSnapshot(0)->GetBase(), nullptr);
}

TEST_F(UndoHistoryTest, NegativeMaximumMeansNoLimit)
{
    history->SetMaximumCount(-5);
    Push({1, 2, 3});
    EXPECT_EQ(history->GetCount(), 3);
    EXPECT_EQ(history->GetCursorIndex(), 2);
}

TEST_F(UndoHistoryTest, ClearFiresRedoThenUndo)
{
    Push({1, 2, 3});
    history->Undo();
    TakeEvents();
    history->Clear();
    EXPECT_EQ(TakeEvents(), (Events{"redo", "undo"}));
    EXPECT_EQ(history->GetCount(), 0);
    EXPECT_EQ(history->GetCursorIndex(), -1);
    history->Clear();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(UndoHistoryTest, DestructionClearsAndNotifies)
{
    Push({1, 2});
    TakeEvents();
    history.reset();
    EXPECT_EQ(TakeEvents(), Events{"undo"});
}

TEST_F(UndoHistoryTest, TargetSeesTheUndoContextAndTheRestoringFlag)
{
    std::vector<std::string> seen;
    target.onAccess = [&](const Vantry::Containers::IConstNamedAttributes* pContext) {
        const char* context = GetApplicativeContext(pContext);
        seen.push_back(std::string(context != nullptr ? context : "none") +
                       (history->IsRestoring() ? " restoring" : ""));
    };
    history->SetIncrementalRestore(true);
    for (int32_t top : {1, 2})
    {
        target.values["gain"] = top;
        history->PushState();
    }
    history->Undo();
    history->Redo();
    EXPECT_EQ(seen, (std::vector<std::string>{"Undo", "Undo", "Undo restoring", "Undo restoring"}));
    EXPECT_FALSE(history->IsRestoring());
}

TEST_F(UndoHistoryTest, IncrementalRestoreReadsOnlyWhatChanged)
{
    history->SetIncrementalRestore(true);
    Push({1});
    target.children["band"].children["curve"].values["q"] = 0.5;
    target.values["added"] = true;
    history->PushState();

    std::vector<std::string> log;
    target.pReadLog = &log;
    history->Undo();
    EXPECT_EQ(log, std::vector<std::string>{"band.curve.q"});
    TreeState expected = MakeState(1, 0.1);
    expected.values["added"] = true; // only the newer state holds it: kept
    EXPECT_EQ(target, expected);

    log.clear();
    history->Redo();
    EXPECT_EQ(log, (std::vector<std::string>{"added", "band.curve.q"}));
    EXPECT_EQ(target.children["band"].children["curve"].values["q"], VantryTest::TreeValue(0.5));
}

TEST_F(UndoHistoryTest, WholeRestoreReadsTheWholeSnapshot)
{
    Push({1});
    target.values["added"] = true;
    history->PushState();
    std::vector<std::string> log;
    target.pReadLog = &log;
    history->Undo();
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(target.values["added"], VantryTest::TreeValue(false)); // absent from the snapshot: default
}

TEST_F(UndoHistoryTest, RedoAfterUpdateStateReachesTheRecordedState)
{
    history->SetIncrementalRestore(true);
    Push({1, 2});
    history->Undo();
    TakeEvents();
    target = MakeState(5, 0.5);
    target.values["name"] = std::string("edited");
    history->UpdateState();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(history->GetCount(), 2);
    EXPECT_EQ(history->GetSnapshot(1)->GetBase(), nullptr);

    history->Redo();
    EXPECT_EQ(target, MakeState(2, 0.2));
    history->Undo();
    TreeState updated = MakeState(5, 0.5);
    updated.values["name"] = std::string("edited");
    EXPECT_EQ(target, updated);
}

TEST_F(UndoHistoryTest, UpdateStateOfAnEmptyHistoryRecords)
{
    history->UpdateState();
    EXPECT_EQ(history->GetCount(), 1);
    EXPECT_EQ(TakeEvents(), Events{"history"});
    target.values["gain"] = int32_t(4);
    history->UpdateState();
    EXPECT_EQ(history->GetCount(), 1);
    EXPECT_TRUE(TakeEvents().empty());
    target.values["gain"] = int32_t(0);
    history->PushState();
    history->Undo();
    EXPECT_EQ(target.values["gain"], VantryTest::TreeValue(int32_t(4)));
}

TEST(UndoHistory, WithoutTargetNothingHappens)
{
    CIncrementalHistoryManager history(nullptr);
    history.PushState();
    history.UpdateState();
    history.Undo();
    history.Redo();
    EXPECT_EQ(history.GetCount(), 0);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

} // namespace

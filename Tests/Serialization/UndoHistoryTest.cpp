/*
 * Drives the incremental history manager through pushes, updates, undo and redo, and compares the
 * target with the states recorded on the way. The fixture works on a TreeState and collects the
 * manager's three events as text, so tests can check which events fire and in what order. The
 * tests after it use targets whose values come and go or sit in long lists, and run each sequence
 * with whole and with incremental restore. A push records the target as it is at that moment, so
 * each test changes the target first and pushes afterwards.
 */
#include "Serialization/TreeState.h"

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/TSerializableNamedValue.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace Vantry::Serialization;
using VantryTest::TreeState;

namespace {

// Lets a lambda serve as a listener, since event providers take a command object.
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
    // Five values on three levels: gain, name, band.on, band.curve.q and band.curve.shape. Tests
    // that count reads rely on this number.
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
        // The member initialisers have already run, so the history exists before the listeners are
        // attached.
        Listen(history->GetUndoStateChangedEvent(), "undo");
        Listen(history->GetRedoStateChangedEvent(), "redo");
        Listen(history->GetHistoryChangedEvent(), "history");
    }

    void Listen(Vantry::Core::IEventProvider& provider, const std::string& name)
    {
        // The history may be notifying from its destructor.
        CIncrementalHistoryManager* pHistory = history.get();
        // The raw pointer is captured because unique_ptr::reset clears itself before it deletes:
        // during the destructor, history.get() is already null. The suffix shows whether an event
        // fired inside a restore.
        listeners.push_back(std::make_unique<CFunctionCommand>([this, pHistory, name] {
            events.push_back(pHistory->IsRestoring() ? name + " (restoring)" : name);
        }));
        // The provider gets a plain pointer. The command lives on the heap, so it stays put when
        // the vector grows.
        provider.AddListener(listeners.back().get());
    }

    // Records each state in turn.
    void Push(std::initializer_list<int32_t> tops)
    {
        for (int32_t top : tops)
        {
            // This replaces the whole target, including its log pointer and access hook. The
            // double division makes top 3 give 0.3, the same value as in MakeState(3, 0.3).
            target = MakeState(top, top / 10.0);
            history->PushState();
        }
    }

    // The events fired since the last call.
    std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

    // The order of these members matters: they are destroyed in reverse, so the history goes
    // first, while the listeners, the event list and the target it points to still exist.
    TreeState target = MakeState(0, 0);
    std::vector<std::string> events;
    std::vector<std::unique_ptr<CFunctionCommand>> listeners;
    std::unique_ptr<CIncrementalHistoryManager> history = std::make_unique<CIncrementalHistoryManager>(&target);
};

using Events = std::vector<std::string>;

// The undo and redo events announce a change of CanUndo or CanRedo. A first push leaves both
// false, so neither fires.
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
    // The repeated 1 left a single snapshot; the 2 adds a second, which makes undo possible and so
    // brings the undo event after the history event.
    Push({2});
    EXPECT_EQ(TakeEvents(), (Events{"history", "undo"}));
    EXPECT_TRUE(history->CanUndo());
}

// Looking only at the values of the new state would miss this change, as each value still present
// is the same as before.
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

    // After the undo the cursor stands at index 1 of 1, 2, 3. The edited state replaces 3, giving
    // 1, 2, 9: the count stays 3 and the cursor moves to 2. Undo was possible before and after, so
    // only the redo event follows.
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
    // The cursor is already at the newest state, so this does nothing and fires nothing.
    history->Redo();
    EXPECT_TRUE(TakeEvents().empty());

    // From index 2 to 1, redo becomes possible while undo stays possible, so one event fires. The
    // next step, to index 0, ends undo and fires the other one.
    history->Undo();
    EXPECT_EQ(TakeEvents(), Events{"redo (restoring)"});
    history->Undo();
    EXPECT_EQ(TakeEvents(), Events{"undo (restoring)"});
    EXPECT_EQ(target, MakeState(1, 0.1));
    history->Undo();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(target, MakeState(1, 0.1));

    // The way back mirrors this: leaving index 0 makes undo possible again, and reaching index 2
    // ends redo.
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
    // The fourth push drops state 1 and leaves 2, 3, 4. State 2 has lost the snapshot it followed,
    // so it must stand without a base, while the one after it keeps state 2 as its base.
    Push({1, 2, 3, 4});
    EXPECT_EQ(history->GetCount(), 3);
    EXPECT_EQ(history->GetSnapshot(0)->GetBase(), nullptr);
    EXPECT_EQ(history->GetSnapshot(1)->GetBase(), history->GetSnapshot(0));

    history->Undo();
    history->Undo();
    EXPECT_EQ(target, MakeState(2, 0.2));
    EXPECT_FALSE(history->CanUndo());
    TakeEvents();
    // Two undos from 4 have reached 2, the oldest state left, so a third must change neither the
    // target nor the events.
    history->Undo();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(target, MakeState(2, 0.2));
}

// A maximum of zero switches recording off for PushState and UpdateState alike.
TEST_F(UndoHistoryTest, MaximumZeroRecordsNothing)
{
    history->SetMaximumCount(0);
    Push({1, 2});
    history->UpdateState();
    EXPECT_EQ(history->GetCount(), 0);
    EXPECT_TRUE(TakeEvents().empty());
}

// Each push replaces the single snapshot. This counts as a history change three times, yet undo
// never becomes possible, so no undo event appears.
TEST_F(UndoHistoryTest, MaximumOneNeverAllowsUndo)
{
    history->SetMaximumCount(1);
    Push({1, 2, 3});
    EXPECT_EQ(history->GetCount(), 1);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_EQ(history->GetSnapshot(0)->GetBase(), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"history", "history", "history"}));
}

// Lowering the limit trims nothing by itself. The next push adds one snapshot and drops one, so
// the count goes from 4 to 5 and back to 4, not down to 2. The new oldest snapshot again has no
// base.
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
    // The undo puts the cursor in the middle, where undo and redo are both possible, so that Clear
    // has to switch both off.
    history->Undo();
    TakeEvents();
    history->Clear();
    EXPECT_EQ(TakeEvents(), (Events{"redo", "undo"}));
    EXPECT_EQ(history->GetCount(), 0);
    EXPECT_EQ(history->GetCursorIndex(), -1);
    // Clearing an empty history changes nothing, so it stays silent.
    history->Clear();
    EXPECT_TRUE(TakeEvents().empty());
}

// With two states and the cursor on the newest, only undo was possible, so the destructor has just
// this one change to announce.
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
        // Each access adds one entry, made of the stream's context name and the restoring flag.
        // Two pushes and two restores therefore give four entries.
        seen.push_back(std::string(context != nullptr ? context : "none") +
                       (history->IsRestoring() ? " restoring" : ""));
    };
    history->SetIncrementalRestore(true);
    // The target is edited in place because Push would assign a new state and so drop the onAccess
    // hook.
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

// The read log shows which values a restore took from the stream, which comparing states alone
// could not tell.
TEST_F(UndoHistoryTest, IncrementalRestoreReadsOnlyWhatChanged)
{
    history->SetIncrementalRestore(true);
    Push({1});
    target.children["band"].children["curve"].values["q"] = 0.5;
    target.values["added"] = true;
    history->PushState();

    std::vector<std::string> log;
    target.pReadLog = &log;
    // The unchanged band.on and band.curve.shape are not read. "added" is missing from the log
    // too, as a value set to its default is not a successful read.
    history->Undo();
    // Only the newer state holds "added": the top level goes whole, so the target resets it.
    EXPECT_EQ(log, (std::vector<std::string>{"gain", "name", "band.curve.q"}));
    TreeState expected = MakeState(1, 0.1);
    // TreeState keeps its names when it reads, so "added" stays in the target with the default of
    // its kind, false.
    expected.values["added"] = false;
    EXPECT_EQ(target, expected);

    log.clear();
    // Going forward no name disappears, so the top level need not go whole: gain and name are left
    // out and just the two differences are read.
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
    // The five values of MakeState are read although only "added" differs between the two states.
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
    // The name is the same in states 1 and 2. A redo based on the old difference between them
    // would leave "edited" in place, so this value shows whether the step was worked out from the
    // updated state.
    target.values["name"] = std::string("edited");
    history->UpdateState();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(history->GetCount(), 2);
    // The snapshot that followed the replaced one no longer has a valid predecessor to build on,
    // so it must stand alone.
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
    // With nothing recorded there is no snapshot to replace, so the update acts as a first push.
    // The second update, with gain 4, replaces that snapshot without an event, and the undo at the
    // end returns to 4.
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

// Values written only while they are set, at the top and in a nested object, as optional
// settings are: a complete stream without the value unsets it, an incremental one keeps it.
struct OptionalState : ISerializable
{
    struct Nested : ISerializable
    {
        int32_t mode = 0;
        std::optional<double> width;

        bool Serialize(IWriteDataStream& stream) const override
        {
            // An unset width writes nothing and counts as success.
            return stream.WriteInt32("mode", mode) && (!width || stream.WriteFloat64("width", *width));
        }
        bool DeSerialize(IReadDataStream& stream) override
        {
            stream.ReadInt32("mode", mode);
            double value = 0;
            // Reading into a local leaves width alone until the read has succeeded.
            if (stream.ReadFloat64("width", value))
                width = value;
            else if (!stream.IsIncremental())
                width.reset();
            return true;
        }
        bool operator==(const Nested& other) const { return mode == other.mode && width == other.width; }
    };

    int32_t gain = 0;
    std::optional<std::string> label;
    Nested nested;

    bool Serialize(IWriteDataStream& stream) const override
    {
        // The chain stops at the first write that fails; an unset label is skipped and does not
        // stop it.
        return stream.WriteInt32("gain", gain) && (!label || stream.WriteString("label", label->c_str())) &&
               stream.WriteObject("nested", nested);
    }
    bool DeSerialize(IReadDataStream& stream) override
    {
        stream.ReadInt32("gain", gain);
        char* text = nullptr;
        // A text read as null counts as absent: it unsets the label on a complete stream and keeps
        // it on an incremental one. The delete[] below fits each case, since deleting null does
        // nothing.
        if (stream.ReadString("label", text) && text != nullptr)
            label = text;
        else if (!stream.IsIncremental())
            label.reset();
        delete[] text;
        stream.ReadObject("nested", nested);
        return true;
    }
    bool operator==(const OptionalState& other) const
    {
        return gain == other.gain && label == other.label && nested == other.nested;
    }
    friend void PrintTo(const OptionalState& s, std::ostream* pOut)
    {
        *pOut << "{gain=" << s.gain << " label=" << s.label.value_or("(none)") << " mode=" << s.nested.mode
              << " width=" << (s.nested.width ? std::to_string(*s.nested.width) : "(none)") << "}";
    }
};

// The model state's shape: the list "params" of named pairs and a memory data object "data".
struct ModelShape
{
    // A vector makes the order of the pairs part of equality, so swapped items count as a
    // difference; the order in the data map carries no meaning.
    std::vector<std::pair<std::string, double>> params;
    std::map<std::string, int32_t> data;

    bool operator==(const ModelShape& other) const = default;
    friend void PrintTo(const ModelShape& s, std::ostream* pOut)
    {
        for (const auto& [name, value] : s.params)
            *pOut << name << "=" << value << " ";
        *pOut << "| ";
        for (const auto& [name, value] : s.data)
            *pOut << name << "=" << value << " ";
    }
};

// Stores its content in the library's own containers, a list of named values and a memory data
// object. ModelShape is the plain form that goes in through assignment and comes out through Get,
// so expected states can be written as literals and compared.
class ModelShapeState : public ISerializable
{
public:
    using Param = TSerializableNamedValue<double>;

    ModelShapeState() = default;
    explicit ModelShapeState(const ModelShape& shape) { *this = shape; }
    ModelShapeState& operator=(const ModelShape& shape)
    {
        m_params.clear();
        for (const auto& [name, value] : shape.params)
            m_params.emplace_back(name.c_str(), value);
        m_data.Clear();
        for (const auto& [name, value] : shape.data)
            m_data.WriteInt32(name.c_str(), value);
        return *this;
    }

    // The data names the tests use.
    ModelShape Get() const
    {
        ModelShape shape;
        for (const Param& param : m_params)
            shape.params.emplace_back(param.GetName(), param.GetValue());
        // Reading from a copy keeps Get const and leaves m_data untouched.
        CMemDataObject data(m_data);
        // A name not listed here is dropped from the result without notice, so test data with a
        // new name needs an entry, or comparisons would miss it.
        for (const char* name : {"a", "b", "c", "d"})
        {
            int32_t value = 0;
            if (data.ReadInt32(name, value))
                shape.data[name] = value;
        }
        return shape;
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        // The first result is kept aside so that "data" is written even when "params" fails. The
        // item name "p" must be the same here and in DeSerialize.
        const bool paramsWritten = stream.WriteObject("params", TStdContainerSerializer<std::list<Param>>(&m_params, "p"));
        return stream.WriteObject("data", m_data) && paramsWritten;
    }
    bool DeSerialize(IReadDataStream& stream) override
    {
        TStdContainerDeSerializer<Param> params(&m_params, "p");
        const bool paramsRead = stream.ReadObject("params", params);
        return stream.ReadObject("data", m_data) && paramsRead;
    }

    // Gives tests the live list, so that they can change single items where assigning a shape
    // would rebuild them all.
    std::list<Param>& Params() { return m_params; }

private:
    std::list<Param> m_params;
    CMemDataObject m_data;
};

// Records every state in turn, then undoes to the first and redoes to the last, expecting
// each recorded state on the way.
template <class TTarget, class TShape, class TGet>
void ExpectEveryStateReached(const std::vector<TShape>& states, bool incremental, TGet get)
{
    // Declared before the history, which keeps a pointer to it, so that it is destroyed after the
    // history.
    TTarget target;
    CIncrementalHistoryManager history(&target);
    history.SetIncrementalRestore(incremental);
    for (const TShape& state : states)
    {
        target = TTarget(state);
        history.PushState();
    }
    // A state equal to the one before it would not be recorded, and the indexes below would no
    // longer match the snapshots. Neighbouring states in the input must therefore differ.
    ASSERT_EQ(history.GetCount(), static_cast<int32_t>(states.size()));
    // The decrement in the condition keeps the unsigned index from wrapping: with six states the
    // body sees 4, 3, 2, 1 and 0.
    for (size_t i = states.size() - 1; i-- > 0;)
    {
        history.Undo();
        EXPECT_EQ(get(target), states[i]) << "undo to state " << i << (incremental ? ", incremental" : "");
    }
    for (size_t i = 1; i < states.size(); ++i)
    {
        history.Redo();
        EXPECT_EQ(get(target), states[i]) << "redo to state " << i << (incremental ? ", incremental" : "");
    }
}

TEST(UndoHistory, EveryStateReachedWhenValuesComeAndGo)
{
    const auto make = [](int32_t gain, std::optional<std::string> label, std::optional<double> width) {
        OptionalState state;
        state.gain = gain;
        state.label = std::move(label);
        state.nested.width = width;
        return state;
    };
    // States 0 and 2 are equal but not neighbours, so all six are recorded. The label appears and
    // vanishes over the first three, the nested width over states 2 to 4.
    const std::vector<OptionalState> states = {
        make(1, std::nullopt, std::nullopt), make(1, "x", std::nullopt), make(1, std::nullopt, std::nullopt),
        make(2, std::nullopt, 0.5),          make(2, std::nullopt, std::nullopt), make(3, "y", 0.25),
    };
    for (bool incremental : {false, true})
        ExpectEveryStateReached<OptionalState>(states, incremental, [](const OptionalState& s) { return s; });
}

TEST(UndoHistory, EveryModelStateReachedInBothDirections)
{
    const std::vector<ModelShape> states = {
        {{{"gain", 0.5}, {"mix", 1.0}}, {{"a", 1}}},
        {{{"gain", 0.75}, {"mix", 1.0}}, {{"a", 1}}},                         // a value changed
        {{{"gain", 0.75}, {"mix", 1.0}, {"tilt", -3.0}}, {{"a", 1}, {"b", 2}}}, // items added
        {{{"gain", 0.75}, {"tilt", -3.0}}, {{"b", 2}}},                       // items removed
        {{{"gain", 0.75}, {"tilt", -3.0}}, {{"b", 3}, {"c", 4}}},             // data changed and added
        {{}, {}},                                                              // everything removed
        {{{"gain", 0.25}}, {{"d", 5}}},
    };
    for (bool incremental : {false, true})
        ExpectEveryStateReached<ModelShapeState>(states, incremental,
                                                 [](const ModelShapeState& s) { return s.Get(); });
}

TEST(UndoHistory, ChangesInTwoDistantListItemsAreBothUndoneAndRedone)
{
    ModelShape base;
    // Long enough that changed items lie far apart, with many unchanged ones between them.
    for (int i = 0; i < 300; ++i)
        base.params.emplace_back("param_" + std::to_string(i), 0.001 * i);
    std::vector<ModelShape> states = {base};
    // Each change works on a copy of the newest state, so the list keeps its earlier states
    // intact: a base and six changes make seven states.
    const auto next = [&states](const std::function<void(ModelShape&)>& change) {
        ModelShape state = states.back();
        change(state);
        states.push_back(state);
    };
    next([](ModelShape& s) { s.params[3].second = 7.0; s.params[290].second = -7.0; });      // two distant values
    next([](ModelShape& s) { s.params[290].second = 0.29; });                              // one of them back
    next([](ModelShape& s) { s.params[150].first = "renamed"; });                           // a name, same value
    next([](ModelShape& s) { std::swap(s.params[10].second, s.params[11].second); });      // two values swapped
    next([](ModelShape& s) { s.params[0].second = 0.5; s.params[299].second = 1e300; });     // both ends
    next([](ModelShape& s) { s.params.pop_back(); });                                      // the last item gone
    for (bool incremental : {false, true})
        ExpectEveryStateReached<ModelShapeState>(states, incremental,
                                                 [](const ModelShapeState& s) { return s.Get(); });
}

// One target changed in place between pushes, as an editor changes it (pushes then write only
// the items changed, moved or new): undo and redo reach every recorded state, also after a
// change made following an undo.
TEST(UndoHistory, InPlaceChangesOfListItemsReachEveryState)
{
    using Param = ModelShapeState::Param;
    using Params = std::list<Param>;
    // The list has no random access, so the iterator is walked to the index, which must be below
    // the list's size.
    const auto at = [](Params& params, int index) { return std::next(params.begin(), index); };
    // The changes reach items in different ways. The splice relinks a node without copying it,
    // Value() changes a number through a reference, and the last one overwrites an item with its
    // neighbour. A push has to notice each of these although the list object itself stays the
    // same.
    const std::vector<std::function<void(Params&)>> changes = {
        [&](Params& p) { at(p, 3)->SetValue(7.0); at(p, 290)->SetValue(-7.0); }, // two distant values
        [&](Params& p) { at(p, 290)->SetValue(0.29); },                          // one of them back
        [&](Params& p) { at(p, 150)->SetName("renamed"); },                      // a name, same value
        [&](Params& p) { p.splice(at(p, 10), p, at(p, 11)); },                   // two items swapped
        [&](Params& p) { p.emplace(at(p, 100), "inserted", 1.5); },              // an item inserted
        [&](Params& p) { p.pop_front(); },                                       // the first item gone
        [&](Params& p) { at(p, 5)->Value() = 9.0; },                             // a value through its reference
        [&](Params& p) { *at(p, 20) = *at(p, 21); },                             // an item assigned
    };
    for (bool incremental : {false, true})
    {
        ModelShape start;
        for (int i = 0; i < 300; ++i)
            start.params.emplace_back("param_" + std::to_string(i), 0.001 * i);
        ModelShapeState target(start);
        CIncrementalHistoryManager history(&target);
        history.SetIncrementalRestore(incremental);
        history.PushState();
        std::vector<ModelShape> states = {target.Get()};
        for (const auto& change : changes)
        {
            // The target is never assigned anew in this loop, so unchanged items remain the same
            // objects from one push to the next.
            change(target.Params());
            history.PushState();
            states.push_back(target.Get());
        }
        // The start and eight changes give nine states, with states[i] matching snapshot i.
        ASSERT_EQ(history.GetCount(), static_cast<int32_t>(states.size()));
        for (size_t i = states.size() - 1; i-- > 0;)
        {
            history.Undo();
            EXPECT_EQ(target.Get(), states[i]) << "undo to state " << i << (incremental ? ", incremental" : "");
        }
        for (size_t i = 1; i < states.size(); ++i)
        {
            history.Redo();
            EXPECT_EQ(target.Get(), states[i]) << "redo to state " << i << (incremental ? ", incremental" : "");
        }

        // Back three steps, then a new change: it replaces the redo branch.
        for (int i = 0; i < 3; ++i)
            history.Undo();
        const ModelShape before = target.Get();
        // The three undos went from index 8 to 5, so "before" equals states[5]. The push after
        // this edit puts the new state at index 6 and drops the old 6, 7 and 8.
        at(target.Params(), 7)->SetValue(-1.0);
        history.PushState();
        const ModelShape after = target.Get();
        EXPECT_FALSE(history.CanRedo());
        history.Undo();
        EXPECT_EQ(target.Get(), before) << (incremental ? "incremental" : "whole");
        history.Redo();
        EXPECT_EQ(target.Get(), after) << (incremental ? "incremental" : "whole");
        history.Undo();
        history.Undo();
        // The redo stood at index 6 and two undos lead to index 4, which is states[9 - 5]. The
        // states before the branch must have survived the replacement.
        EXPECT_EQ(target.Get(), states[states.size() - 5]) << (incremental ? "incremental" : "whole");
    }
}

// A null target is allowed: each call returns without recording, so the history stays empty.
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

/*
 * Checks which derived objects a model enters for each kind of registered object, in what order,
 * and how their values, names and events follow the base object. The fixture listens to the
 * registry's added event before a test registers anything, so derived objects are created at
 * registration and their ids are recorded in order. Tests then look objects up by id, change the
 * base or the derived object, and compare both sides. Listeners and commands that live in a test
 * body must be detached before it ends, because the model is cleared only afterwards, in the
 * fixture's destructor.
 */
#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/SkinModelWrappers.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelExposure;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CAction;
using Vantry::DataModel::Objects::CCaptureCurve;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::DataModel::Objects::CObjectsGroup;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureString;
using Vantry::DataModel::Objects::IConstParamInfo;
using Vantry::Runtime::IConstDynamicObjectsDictionary;
using Ids = std::vector<std::string>;

namespace {

// Records the ids entered in the model's registry, in order.
struct SAddedIds : Vantry::Core::TIArgCommand<IConstDynamicObjectsDictionary::Entry&>
{
    // Copies the name into a string, so the record stays valid after the model has been cleared.
    void Execute(IConstDynamicObjectsDictionary::Entry& entry) override { ids.emplace_back(entry.pName); }
    Ids ids;
};

// A metadata set with the entries "locked" (a read-only param) and "empty" (nothing).
class CTestMetadata : public Vantry::Runtime::IClonableNamedObjectsFactory
{
public:
    void* Create(const char* pName, const char* pInterfaceId, void*) const override
    {
        // Both the name and the interface must match, so a request for "locked" under another
        // interface also gives null.
        if (std::string(pName) == "locked" &&
            std::string(pInterfaceId) == Vantry::Runtime::TTypeInfo<IConstCaptureParam>::Id())
        {
            auto* pParam = new CCaptureParam;
            pParam->GetDescription().SetName("Locked");
            // The cast to the requested interface must come before the conversion to void*,
            // because the receiver can only turn the pointer back into that same type.
            return static_cast<IConstCaptureParam*>(pParam);
        }
        return nullptr;
    }
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override
    {
        struct SNames : Vantry::Containers::IConstValueIterator<const char*>
        {
            // Two positions: index 0 gives "empty" and index 1 gives "locked", so the entry that
            // yields nothing is met first and must not stop the walk.
            bool IsEnd() const override { return i >= 2; }
            void Close() override {}
            void Begin() override { i = 0; }
            void Next() override { ++i; }
            const char* GetValue() const override { return i == 0 ? "empty" : "locked"; }
            int i = 0;
        };
        return new SNames;
    }
    IClonableNamedObjectsFactory* Clone() const override { return new CTestMetadata; }
};

class SkinModelDerived : public ::testing::Test
{
protected:
    // Attached before any registration; without it the model would hold derived objects back and
    // the recorded lists would be incomplete.
    SkinModelDerived() { model.GetObjects().GetAddedEvent().AddListener(&added); }
    ~SkinModelDerived() override
    {
        // Clears first, while the listener and the log are both intact, and only then detaches the
        // listener.
        model.Clear();
        model.GetObjects().GetAddedEvent().RemoveAllListeners(&added);
    }

    template <class I>
    I* Find(const std::string& id)
    {
        return Vantry::Runtime::QueryInterfaceAs<I>(model.GetObjects().FindObject(id.c_str()));
    }
    // Sets the name and range the derived objects are built from: "Gain" leads to names such as
    // "Gain Min". The tests hand the result to the model and never delete it.
    static CCaptureParam* NewParam(const char* pName, double min, double max)
    {
        auto* pParam = new CCaptureParam;
        pParam->GetDescription().SetName(pName);
        pParam->GetDescription().SetMin(min);
        pParam->GetDescription().SetMax(max);
        return pParam;
    }

    // The model is declared last and so destroyed first; the recorder and the log it refers to
    // outlive it.
    SAddedIds added;
    CMemMessageLog messages;
    CSkinModel model{nullptr, nullptr, nullptr, &messages};
};

// Puts each id directly before its own event entry: {"p.min", "p.max"} becomes "p.min",
// "p.min.value_changed", "p.max", "p.max.value_changed".
Ids WithValueChanged(std::initializer_list<const char*> ids)
{
    Ids result;
    for (const char* pId : ids)
    {
        result.emplace_back(pId);
        result.emplace_back(std::string(pId) + ".value_changed");
    }
    return result;
}

// Joins the parts in the order given and keeps duplicates, since the expected lists are compared
// position by position.
Ids Concat(std::initializer_list<Ids> parts)
{
    Ids result;
    for (const Ids& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

} // namespace

TEST_F(SkinModelDerived, DerivedIdsPerKindInOrder)
{
    // Written out rather than built with WithValueChanged alone, because the event entry of
    // "p.text_value" comes after the entries nested below it, not directly after the id itself.
    const Ids text = Concat({{"p.text_value"}, WithValueChanged({"p.text_value.length", "p.text_value.capturing"}),
                             {"p.text_value.value_changed"}});
    struct SCase
    {
        const char* pForm;
        std::function<bool(CSkinModel&)> add;
        Ids ids;
    };
    // The writable forms carry BeginCapture and EndCapture entries; the read-only ones lack them
    // but still have a "capturing" value. An action is the only kind here without a
    // "value_changed" entry of its own.
    const SCase cases[] = {
        {"concrete param", [](CSkinModel& m) { return m.AddConcreteParam("p", new CCaptureParam, nullptr, 1); },
         Concat({{"p", "p.info"}, WithValueChanged({"p.default", "p.min", "p.max", "p.unit", "p.name"}), text,
                 WithValueChanged({"p.capturing"}), {"p.BeginCapture", "p.EndCapture", "p.value_changed"}})},
        {"writable param",
         [](CSkinModel& m) { return m.AddParam("p", static_cast<ICaptureParam*>(new CCaptureParam), nullptr, 1); },
         Concat({{"p", "p.info"}, WithValueChanged({"p.default", "p.min", "p.max", "p.unit", "p.name"}), text,
                 WithValueChanged({"p.capturing"}), {"p.BeginCapture", "p.EndCapture", "p.value_changed"}})},
        {"read-only param",
         [](CSkinModel& m) { return m.AddConstParam("p", static_cast<IConstCaptureParam*>(new CCaptureParam), nullptr, 1); },
         Concat({{"p", "p.info"}, WithValueChanged({"p.default", "p.min", "p.max", "p.unit", "p.name"}), text,
                 WithValueChanged({"p.capturing"}), {"p.value_changed"}})},
        {"read-only string",
         [](CSkinModel& m) { return m.AddConstString("s", static_cast<IConstCaptureString*>(new CCaptureString), nullptr, 1); },
         Concat({{"s"}, WithValueChanged({"s.length", "s.capturing"}), {"s.value_changed"}})},
        {"curve", [](CSkinModel& m) { return m.AddCurve("c", new CCaptureCurve, nullptr, 1); },
         Concat({{"c", "c.x_info", "c.y_info"}, WithValueChanged({"c.capturing"}),
                 {"c.BeginCapture", "c.EndCapture", "c.value_changed"}})},
        {"action", [](CSkinModel& m) { return m.AddAction("a", new CAction, nullptr, 1); },
         Concat({{"a"}, WithValueChanged({"a.running", "a.name"})})},
        {"group", [](CSkinModel& m) { return m.AddGroup("g", new CObjectsGroup, nullptr, 1); },
         Concat({{"g"}, WithValueChanged({"g.capturing"}), {"g.BeginCapture", "g.EndCapture", "g.value_changed"}})},
        {"read-only group",
         [](CSkinModel& m) { return m.AddConstGroup("g", new CObjectsGroup, nullptr, 1); },
         Concat({{"g"}, WithValueChanged({"g.capturing"}), {"g.value_changed"}})},
    };
    for (const SCase& c : cases)
    {
        // Starts each case with an empty record. Clearing the model at the end of the pass frees
        // the ids, as several cases register the same "p".
        added.ids.clear();
        EXPECT_TRUE(c.add(model)) << c.pForm;
        EXPECT_EQ(added.ids, c.ids) << c.pForm;
        model.Clear();
    }
    EXPECT_EQ(messages.GetEntriesCount(), 0);
}

TEST_F(SkinModelDerived, FilterFromOneDerivedIdMakesTheObjectAndThatIdOnly)
{
    model.GetReferencedIds().AddId("p.min");
    EXPECT_TRUE(model.AddConcreteParam("p", NewParam("P", 1, 5), &model.GetReferencedIds(), 1));
    // The registered object is entered although the filter does not name it, while
    // "p.min.value_changed" is left out: naming an id does not bring in the ids below it.
    EXPECT_EQ(added.ids, (Ids{"p", "p.min"}));
}

TEST_F(SkinModelDerived, IdTakenByADerivedObjectIsRefused)
{
    ASSERT_TRUE(model.AddConcreteParam("p", NewParam("P", 0, 1), nullptr, 1));
    // Drops the ids of the successful registration, so the empty record afterwards shows that the
    // refused one entered nothing.
    added.ids.clear();
    EXPECT_FALSE(model.AddConcreteParam("p.min", NewParam("Q", 0, 1), nullptr, 1));
    EXPECT_TRUE(added.ids.empty());
    ASSERT_EQ(messages.GetEntriesCount(), 1);
    EXPECT_STREQ(messages.GetEntry(0).text.GetString(),
                 "'p.min' : this object identifier already exists, use another identifier.");
}

TEST_F(SkinModelDerived, TakenDerivedIdFailsTheRegistrationAndTheOthersAreStillMade)
{
    // Occupies the derived id in advance with a separate param, which gets derived objects of its
    // own.
    ASSERT_TRUE(model.AddConstParam("p.min", static_cast<IConstCaptureParam*>(NewParam("Q", 0, 1)), nullptr, 1));
    EXPECT_FALSE(model.AddConcreteParam("p", NewParam("P", 0, 1), nullptr, 1));
    // "p.min.value_changed" belongs to the param registered first. The others come from the failed
    // registration, which returns false yet goes on past the clash to the last derived id.
    for (const char* pId : {"p", "p.default", "p.max", "p.min.value_changed", "p.text_value", "p.value_changed"})
        EXPECT_NE(model.GetObjects().FindObject(pId), nullptr) << pId;
    ASSERT_EQ(messages.GetEntriesCount(), 1);
    EXPECT_STREQ(messages.GetEntry(0).text.GetString(),
                 "'p.min' : this object identifier already exists, use another identifier.");
}

TEST_F(SkinModelDerived, ReadOnlyDescriptionValuesCopyTheDescriptionAtRegistration)
{
    CCaptureParam* pParam = NewParam("Gain", -10, 20);
    pParam->GetDescription().SetDefault(5);
    ASSERT_TRUE(model.AddConstParam("p", static_cast<IConstCaptureParam*>(pParam), nullptr, 1));
    struct SCase
    {
        const char* pId;
        const char* pName;
        double min, max, defaultValue, value;
    };
    // The default keeps the param's full range of -10 to 20, whereas the minimum and maximum each
    // get a range shrunk to their own value: "p.min" has minimum, maximum, default and value all
    // at -10.
    for (const SCase& c : {SCase{"p.default", "Gain Default", -10, 20, 5, 5}, SCase{"p.min", "Gain Min", -10, -10, -10, -10},
                           SCase{"p.max", "Gain Max", 20, 20, 20, 20}})
    {
        auto* pValue = Find<IConstCaptureParam>(c.pId);
        ASSERT_NE(pValue, nullptr) << c.pId;
        const IConstParamInfo& info = pValue->GetInfo();
        EXPECT_STREQ(info.GetName(), c.pName);
        EXPECT_EQ(info.GetMin(), c.min) << c.pId;
        EXPECT_EQ(info.GetMax(), c.max) << c.pId;
        EXPECT_EQ(info.GetDefault(), c.defaultValue) << c.pId;
        EXPECT_EQ(pValue->GetValue(), c.value) << c.pId;
    }
    // Separates the two sources: the value is read from the live description and becomes -30,
    // while the info was copied at registration and still says -10.
    pParam->GetDescription().SetMin(-30);
    EXPECT_EQ(Find<IConstCaptureParam>("p.min")->GetValue(), -30);
    EXPECT_EQ(Find<IConstCaptureParam>("p.min")->GetInfo().GetMin(), -10);
    EXPECT_STREQ(Find<IConstCaptureString>("p.name")->GetValue(), "Gain");
    EXPECT_STREQ(Find<IConstCaptureString>("p.name")->GetInfo().GetName(), "Gain Name");
}

TEST_F(SkinModelDerived, WritableMinOfTheModelsOwnParamSetsItsMinimumAndNotifiesEachDescriptionValueOnce)
{
    CCaptureParam* pParam = NewParam("Gain", 0, 1);
    ASSERT_TRUE(model.AddConcreteParam("p", pParam, nullptr, 1));
    std::vector<int> counts(5, 0);
    std::vector<std::unique_ptr<TestSupport::CFunctionCommand>> listeners;
    const char* ids[] = {"p.default", "p.min", "p.max", "p.unit", "p.name"};
    for (int i = 0; i < 5; ++i)
    {
        // Each command takes its index by value, since the loop variable changes, and the counters
        // by reference; the vector keeps its size, so those references stay valid.
        listeners.push_back(std::make_unique<TestSupport::CFunctionCommand>([&counts, i] { ++counts[i]; }));
        auto* pEvent = Find<Vantry::Core::IEventProvider>(std::string(ids[i]) + ".value_changed");
        ASSERT_NE(pEvent, nullptr) << ids[i];
        pEvent->AddListener(listeners.back().get());
    }
    auto* pMin = Find<ICaptureParam>("p.min");
    ASSERT_NE(pMin, nullptr);
    // The limits are the lowest and highest finite doubles, so a writable minimum accepts -1e200
    // although the param's own range was 0 to 1.
    EXPECT_EQ(pMin->GetInfo().GetMin(), -1.7976931348623157e308);
    EXPECT_EQ(pMin->GetInfo().GetMax(), 1.7976931348623157e308);
    pMin->SetValue(-1e200);
    EXPECT_EQ(pParam->GetInfo().GetMin(), -1e200);
    // One change of the minimum notifies the listeners of all five description values, including
    // the four whose value did not change, and each of them exactly once.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 1}));
    // The commands are destroyed at the end of this test, before the fixture clears the model, so
    // they must leave the events here.
    for (int i = 0; i < 5; ++i)
        Find<Vantry::Core::IEventProvider>(std::string(ids[i]) + ".value_changed")->RemoveAllListeners(listeners[i].get());
}

TEST_F(SkinModelDerived, TextValueFollowsTheValueOnlyWhileTheModelIsEnabled)
{
    CCaptureParam* pParam = NewParam("Gain", 0, 10);
    pParam->GetDescription().SetUnit("dB");
    ASSERT_TRUE(model.AddConcreteParam("p", pParam, nullptr, 1));
    auto* pText = Find<IConstCaptureString>("p.text_value");
    ASSERT_NE(pText, nullptr);
    EXPECT_STREQ(pText->GetInfo().GetName(), "Gain Value");
    // Text is refreshed only in an enabled model, so this has to come before the first value is
    // set.
    model.Enable(true);
    pParam->SetValue(3);
    EXPECT_STREQ(pText->GetValue(), "3.00");
    model.Enable(false);
    pParam->SetValue(4);
    // The param already holds 4, but the text keeps its last state while the model is disabled.
    EXPECT_STREQ(pText->GetValue(), "3.00");
    // Enabling again refreshes the text by itself; no further SetValue is needed to go from "3.00"
    // to "4.00".
    model.Enable(true);
    EXPECT_STREQ(pText->GetValue(), "4.00");
    // This 4 is the number of characters in "4.00", not the param's value.
    EXPECT_EQ(Find<IConstCaptureParam>("p.text_value.length")->GetValue(), 4);
}

TEST_F(SkinModelDerived, CapturingFollowsTheGestureAndBeginCaptureTwiceOpensOne)
{
    CCaptureParam* pParam = NewParam("Gain", 0, 1);
    ASSERT_TRUE(model.AddConcreteParam("p", pParam, nullptr, 1));
    auto* pCapturing = Find<IConstCaptureParam>("p.capturing");
    ASSERT_NE(pCapturing, nullptr);
    // This name starts with the registered id "p", not with the description name "Gain" that the
    // description values use.
    EXPECT_STREQ(pCapturing->GetInfo().GetName(), "p Capturing");
    int notified = 0;
    int begun = 0;
    TestSupport::CFunctionCommand onChange([&notified] { ++notified; });
    TestSupport::CFunctionCommand onBegin([&begun] { ++begun; });
    pCapturing->GetValueChangedEvent().AddListener(&onChange);
    pParam->GetBeginCaptureEvent().AddListener(&onBegin);
    auto* pBegin = Find<Vantry::DataModel::Objects::IConstAction>("p.BeginCapture");
    ASSERT_NE(pBegin, nullptr);
    EXPECT_STREQ(pBegin->GetInfo().GetName(), "Begin Capture");
    pBegin->Execute();
    // The second call finds the capture already open and changes nothing: one begin event and one
    // notification in total. A single EndCapture therefore closes it and brings the notifications
    // to two.
    pBegin->Execute();
    EXPECT_EQ(pCapturing->GetValue(), 1);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(notified, 1);
    Find<Vantry::DataModel::Objects::IConstAction>("p.EndCapture")->Execute();
    EXPECT_EQ(pCapturing->GetValue(), 0);
    EXPECT_EQ(notified, 2);
    // Both commands are locals, so they have to be detached before the test returns.
    pCapturing->GetValueChangedEvent().RemoveAllListeners(&onChange);
    pParam->GetBeginCaptureEvent().RemoveAllListeners(&onBegin);
}

TEST_F(SkinModelDerived, LengthCountsBytesAndIsReadAtEveryGet)
{
    // A length object with no string attached reports 0.
    EXPECT_EQ(Vantry::AppEngine::CStringLength{}.GetLength(), 0);
    auto* pString = new CCaptureString("abc");
    pString->GetDescription().SetName("Title");
    ASSERT_TRUE(model.AddString("s", pString, nullptr, 1));
    auto* pLength = Find<IConstCaptureParam>("s.length");
    ASSERT_NE(pLength, nullptr);
    EXPECT_STREQ(pLength->GetInfo().GetName(), "Title Length");
    EXPECT_EQ(pLength->GetInfo().GetMax(), 1e16);
    EXPECT_EQ(pLength->GetValue(), 3);
    // Three characters in UTF-8: the accented letter takes two bytes each time and "t" takes one,
    // so the length is 2 + 1 + 2 = 5.
    pString->SetValue("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(pLength->GetValue(), 5);
    // The length has no event of its own but hands out the string's, so a listener on either one
    // hears the same changes.
    EXPECT_EQ(&pLength->GetValueChangedEvent(), &pString->GetValueChangedEvent());
}

TEST_F(SkinModelDerived, RunningIsOneAcrossNestedExecutions)
{
    auto* pAction = new CAction;
    pAction->GetDescription().SetName("Play");
    ASSERT_TRUE(model.AddAction("a", pAction, nullptr, 1));
    auto* pRunning = Find<IConstCaptureParam>("a.running");
    ASSERT_NE(pRunning, nullptr);
    EXPECT_STREQ(pRunning->GetInfo().GetName(), "Play Running");
    std::vector<double> seen;
    int depth = 0;
    // Executes the action again from inside its own command, but only at depth 0, so there is one
    // nested run and two recorded values.
    TestSupport::CFunctionCommand command([&] {
        seen.push_back(pRunning->GetValue());
        if (depth++ == 0)
            pAction->Execute();
    });
    pAction->SetCommand(&command, false);
    int notified = 0;
    TestSupport::CFunctionCommand onChange([&notified] { ++notified; });
    pRunning->GetValueChangedEvent().AddListener(&onChange);
    pAction->Execute();
    EXPECT_EQ(seen, (std::vector<double>{1, 1}));
    EXPECT_EQ(pRunning->GetValue(), 0);
    // One notification for the start of the outer run and one for its end. The nested run adds
    // none, because the value stays at 1 throughout.
    EXPECT_EQ(notified, 2);
    pRunning->GetValueChangedEvent().RemoveAllListeners(&onChange);
    // The action lives on in the model until the fixture clears it, so it must let go of the local
    // command first.
    pAction->SetCommand(nullptr, false);
}

TEST_F(SkinModelDerived, MetadataEntryOfferingAReadOnlyParamGetsItsOwnDerivedSet)
{
    CTestMetadata metadata;
    CCaptureParam* pParam = NewParam("Gain", 0, 1);
    pParam->GetDescription().SetMetadata(&metadata);
    EXPECT_TRUE(model.AddConcreteParam("p", pParam, nullptr, 1));
    // The metadata entry is treated like a read-only param registered under "p.meta.locked": it
    // gets the description, text and capturing entries but, as checked below, no BeginCapture. The
    // "empty" entry creates nothing and so gets no id.
    for (const char* pId : {"p.meta.locked", "p.meta.locked.info", "p.meta.locked.min", "p.meta.locked.name",
                            "p.meta.locked.text_value", "p.meta.locked.capturing", "p.meta.locked.value_changed"})
        EXPECT_NE(model.GetObjects().FindObject(pId), nullptr) << pId;
    EXPECT_EQ(model.GetObjects().FindObject("p.meta.empty"), nullptr);
    EXPECT_EQ(model.GetObjects().FindObject("p.meta.locked.BeginCapture"), nullptr);
}

namespace {

// Reports its destruction through a flag owned by the test. The flag must outlive the group, so
// the test clears the model before its flags go out of scope.
class CNotedGroup : public CObjectsGroup
{
public:
    explicit CNotedGroup(bool& deleted) : m_deleted(deleted) {}
    ~CNotedGroup() override { m_deleted = true; }

private:
    bool& m_deleted;
};

} // namespace

TEST_F(SkinModelDerived, GroupsRefusedOrFilteredOut)
{
    // Lives on the stack and is therefore passed with a last argument of 0; the groups passed with
    // 1 are deleted by the model.
    CObjectsGroup kept;
    ASSERT_TRUE(model.AddGroup("g", &kept, nullptr, 0));
    bool deleted = false;
    // A refused group is still taken over: it is not deleted at once but when the model is
    // cleared.
    EXPECT_FALSE(model.AddGroup("g", new CNotedGroup(deleted), nullptr, 1));
    CSkinModelExposure filter;
    filter.AddId("other");
    added.ids.clear();
    bool otherDeleted = false;
    // Being filtered out counts as success and enters no id, yet the model takes over the group
    // and deletes it on Clear as well.
    EXPECT_TRUE(model.AddConstGroup("h", new CNotedGroup(otherDeleted), &filter, 1));
    EXPECT_TRUE(added.ids.empty());
    EXPECT_FALSE(deleted);
    model.Clear();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(otherDeleted);
}

TEST_F(SkinModelDerived, RefusedActionGetsNoDerivedObjects)
{
    ASSERT_TRUE(model.AddAction("a", new CAction, nullptr, 1));
    added.ids.clear();
    // The clash on "a" itself stops the registration before any derived id is tried, so there is
    // one message and not a further one for each derived id.
    EXPECT_FALSE(model.AddAction("a", new CAction, nullptr, 1));
    EXPECT_TRUE(added.ids.empty());
    EXPECT_EQ(messages.GetEntriesCount(), 1);
}

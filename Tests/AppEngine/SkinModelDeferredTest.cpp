/*
 * Checks that a model creates the objects derived from a registered one, such as "p.min" for "p",
 * only when they are needed, while look-ups, listings and refusals act as if they existed from the
 * start. The tests register through the fixture's model and compare HasEntry, which reports only
 * what has been created, with FindObject, which creates on demand. Nothing may fetch the model's
 * added event before a check for an absent entry, because that access alone switches the model to
 * immediate creation.
 */
#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Derived objects made on first look-up: a model nobody watches the additions of holds them
// back; looking up, listing and adding behave as with a model that made them at once.

namespace {

namespace DeferredObjects = Vantry::DataModel::Objects;
using DeferredIds = std::vector<std::string>;

class SkinModelDeferred : public ::testing::Test
{
protected:
    // Empties the model while the whole fixture, including the log the model points to, is still
    // alive.
    ~SkinModelDeferred() override { model.Clear(); }

    // Gives access to HasEntry, which looks without creating held-back objects. The reference cast
    // throws std::bad_cast if the model's dictionary is of another class.
    Vantry::AppEngine::CAppObjectsDictionary& Registry()
    {
        return dynamic_cast<Vantry::AppEngine::CAppObjectsDictionary&>(model.GetObjects());
    }
    Vantry::Runtime::IDynamicObject* Find(const char* pId) { return model.GetObjects().FindObject(pId); }
    template <class I>
    I* FindAs(const char* pId)
    {
        return Vantry::Runtime::QueryInterfaceAs<I>(Find(pId));
    }
    // The caller passes the new param on to a model and does not delete it. The maximum of 10
    // leaves room for the values 7 and 3 that a test sets.
    static DeferredObjects::CCaptureParam* NewDeferredParam(const char* pName)
    {
        auto* pParam = new DeferredObjects::CCaptureParam;
        pParam->GetDescription().SetName(pName);
        pParam->GetDescription().SetMax(10.0);
        return pParam;
    }

    // Declared before the model, which keeps its address, so that the log is destroyed after it.
    Vantry::CoreUtilities::CMemMessageLog messages;
    Vantry::AppEngine::CSkinModel model{nullptr, nullptr, nullptr, &messages};
};

// Every name of the model's registry, sorted.
DeferredIds ListedIds(Vantry::AppEngine::CSkinModel& model)
{
    DeferredIds ids;
    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(
        model.GetObjects().CreateNameIterator());
    for (names->Begin(); !names->IsEnd(); names->Next())
        ids.emplace_back(names->GetValue());
    // Sorting takes the order of creation out of the comparison, so two models can be compared by
    // content alone.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST_F(SkinModelDeferred, DerivedObjectIsMadeOnFirstLookUpAndIsTheSameObjectAfterwards)
{
    ASSERT_TRUE(model.AddConcreteParam("p", NewDeferredParam("Gain"), nullptr, 1));
    EXPECT_TRUE(Registry().HasEntry("p.info"));
    // HasEntry is needed here: a Find would create the object and defeat the check.
    EXPECT_FALSE(Registry().HasEntry("p.min"));
    // The second id lies two levels deep: its base "p.text_value" is itself derived and has not
    // been looked up before.
    for (const char* pId : {"p.min", "p.text_value.length", "p.BeginCapture", "p.value_changed"})
    {
        Vantry::Runtime::IDynamicObject* pFirst = Find(pId);
        ASSERT_NE(pFirst, nullptr) << pId;
        EXPECT_EQ(Find(pId), pFirst) << pId;
    }
    EXPECT_EQ(Find("p.nothing"), nullptr);
    EXPECT_EQ(messages.GetEntriesCount(), 0);
}

TEST_F(SkinModelDeferred, DerivedObjectLookedUpAfterItsBaseChangedReflectsTheChange)
{
    DeferredObjects::CCaptureParam* pParam = NewDeferredParam("Gain");
    ASSERT_TRUE(model.AddConstParam("p", static_cast<DeferredObjects::IConstCaptureParam*>(pParam), nullptr, 1));
    // Changed after registration but before any look-up, so the objects found below must show the
    // present description and not one copied at registration.
    pParam->GetDescription().SetMin(-4.0);
    pParam->GetDescription().SetUnit("dB");
    pParam->SetValue(7.0);
    auto* pMin = FindAs<DeferredObjects::IConstCaptureParam>("p.min");
    auto* pUnit = FindAs<DeferredObjects::IConstCaptureString>("p.unit");
    auto* pText = FindAs<DeferredObjects::IConstCaptureString>("p.text_value");
    ASSERT_NE(pMin, nullptr);
    ASSERT_NE(pUnit, nullptr);
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pMin->GetValue(), -4.0);
    EXPECT_STREQ(pUnit->GetValue(), "dB");
    model.Enable(true);
    pParam->SetValue(3.0);
    EXPECT_NE(std::string(pText->GetValue()).find('3'), std::string::npos) << pText->GetValue();
    // "p.min" exists by now, so this checks a live link to the base, not just a late first read.
    pParam->GetDescription().SetMin(-8.0);
    EXPECT_EQ(pMin->GetValue(), -8.0);
}

TEST_F(SkinModelDeferred, ListingShowsWhatImmediateRegistrationMakes)
{
    struct SCase
    {
        const char* pKind;
        std::function<bool(Vantry::AppEngine::CSkinModel&)> add;
    };
    const SCase cases[] = {
        {"param", [](auto& m) { return m.AddConcreteParam("x.p", NewDeferredParam("P"), nullptr, 1); }},
        {"string",
         [](auto& m) { return m.AddString("x.s", new DeferredObjects::CCaptureString, nullptr, 1); }},
        {"curve", [](auto& m) { return m.AddCurve("x.c", new DeferredObjects::CCaptureCurve, nullptr, 1); }},
        {"action", [](auto& m) { return m.AddAction("x.a", new DeferredObjects::CAction, nullptr, 1); }},
        {"group", [](auto& m) { return m.AddGroup("x.g", new DeferredObjects::CObjectsGroup, nullptr, 1); }},
    };
    for (const SCase& c : cases)
    {
        // A model whose additions are watched makes everything at once.
        Vantry::AppEngine::CSkinModel immediate(nullptr, nullptr, nullptr, nullptr);
        // Fetching the event is enough; no listener has to be added.
        immediate.GetObjects().GetAddedEvent();
        ASSERT_TRUE(c.add(immediate)) << c.pKind;
        ASSERT_TRUE(c.add(model)) << c.pKind;
        EXPECT_EQ(ListedIds(model), ListedIds(immediate)) << c.pKind;
        // The listing in the previous check has already brought out everything held back, so the
        // entry count must equal the number of ids in the immediate model.
        EXPECT_EQ(Registry().GetCount(), static_cast<int>(ListedIds(immediate).size())) << c.pKind;
        model.Clear();
    }
}

TEST_F(SkinModelDeferred, WildcardFilterDefersAndAnExactOneMakesOnlyItsIds)
{
    Vantry::AppEngine::CSkinModelExposure every;
    every.AddId("*");
    ASSERT_TRUE(model.AddConcreteParam("p", NewDeferredParam("P"), &every, 1));
    // A wildcard names no single id, so creation waits for the look-up. The exact filter below
    // enters "q.min" at registration, and "q.max", which it does not cover, stays null even when
    // looked up.
    EXPECT_FALSE(Registry().HasEntry("p.max"));
    EXPECT_NE(Find("p.max"), nullptr);

    Vantry::AppEngine::CSkinModelExposure exact;
    exact.AddId("q.min");
    ASSERT_TRUE(model.AddConcreteParam("q", NewDeferredParam("Q"), &exact, 1));
    EXPECT_TRUE(Registry().HasEntry("q.min"));
    EXPECT_EQ(Find("q.max"), nullptr);
}

TEST_F(SkinModelDeferred, IdsHeldBackAreTakenAsIfMade)
{
    const std::string taken = "' : this object identifier already exists, use another identifier.";
    ASSERT_TRUE(model.AddConcreteParam("p", NewDeferredParam("P"), nullptr, 1));
    // "p.min" is only held back at this point, yet it blocks the new registration with the same
    // message an existing entry would give.
    EXPECT_FALSE(model.AddConcreteParam("p.min", NewDeferredParam("Q"), nullptr, 1));
    auto* pObject = new Vantry::Runtime::CDynamicObject(0);
    EXPECT_FALSE(model.GetObjects().Add("p.text_value.length", pObject, true));
    ASSERT_EQ(messages.GetEntriesCount(), 2);
    EXPECT_EQ(messages.GetEntry(0).text.GetString(), "'p.min" + taken);
    EXPECT_EQ(messages.GetEntry(1).text.GetString(), "'p.text_value.length" + taken);
    // Another object under the registration's id is no derived one.
    EXPECT_TRUE(model.AddString("p.label", new DeferredObjects::CCaptureString, nullptr, 1));
}

TEST_F(SkinModelDeferred, EntryAtADerivedIdFailsTheLaterRegistrationAtOnce)
{
    ASSERT_TRUE(model.AddString("p.text_value.length", new DeferredObjects::CCaptureString, nullptr, 1));
    EXPECT_FALSE(model.AddConcreteParam("p", NewDeferredParam("P"), nullptr, 1));
    ASSERT_EQ(messages.GetEntriesCount(), 1);
    // A clash ends the holding back for this registration: "p.max" is present although nothing has
    // looked it up.
    EXPECT_TRUE(Registry().HasEntry("p.max")) << "the others are made with the failure";
}

TEST_F(SkinModelDeferred, RemovedBaseKeepsWhatWasMadeAndMakesNothingMore)
{
    ASSERT_TRUE(model.AddConcreteParam("p", NewDeferredParam("P"), nullptr, 1));
    ASSERT_TRUE(model.AddConcreteParam("q", NewDeferredParam("Q"), nullptr, 1));
    // Created while its base is still registered, so it must survive the removal; nothing derived
    // from "p" is looked up until "p" is gone.
    Vantry::Runtime::IDynamicObject* pMin = Find("q.min");
    ASSERT_NE(pMin, nullptr);
    model.RemoveObject("p");
    model.RemoveObject("q");
    EXPECT_EQ(Find("p"), nullptr);
    EXPECT_EQ(Find("p.min"), nullptr);
    EXPECT_EQ(Find("q.min"), pMin);
    const DeferredIds listed = ListedIds(model);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "p.max"), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "q.min"), 1);
}

TEST_F(SkinModelDeferred, ClearDropsWhatWasHeldBack)
{
    ASSERT_TRUE(model.AddConcreteParam("p", NewDeferredParam("P"), nullptr, 1));
    model.Clear();
    EXPECT_EQ(Find("p.min"), nullptr);
    EXPECT_TRUE(ListedIds(model).empty());
    // The cleared id is free again, and a second registration derives its objects anew.
    ASSERT_TRUE(model.AddConcreteParam("p", NewDeferredParam("P"), nullptr, 1));
    EXPECT_NE(Find("p.min"), nullptr);
}

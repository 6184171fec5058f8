/*
 * Exercises an objects group that holds named members, repeats their value and capture
 * notifications as its own, and counts the captures it hears. Each test wraps params as dynamic
 * objects, adds them by name, drives either the params or the group, and reads the counted events.
 * Members are declared before the group, so they outlive it. Taking a count also resets it, so
 * each expectation covers what happened since the previous take.
 */
#include "DataModel/DescriptionTestSupport.h"

#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vantry;
using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;

namespace {

// A param wrapped as a registry object.
struct SMember
{
    // The param is declared first, so it is constructed before the factory receives its address
    // and is destroyed after the wrapper that refers to it.
    SMember() : pDynamic(DataModel::ModelValueSerializerFactory().CreateParamDeSerializer(&param, false))
    {
        param.GetDescription().SetMax(1.0);
    }
    CCaptureParam param;
    std::unique_ptr<Runtime::IDynamicObject> pDynamic;
};

// Counts the group's three events.
struct SGroupEvents
{
    // Counting starts at construction, so a test chooses which events it sees by where it creates
    // this object, before or after the members are added.
    explicit SGroupEvents(CObjectsGroup& group)
        : changed(group.GetValueChangedEvent()), begin(group.GetBeginCaptureEvent()), end(group.GetEndCaptureEvent())
    {
    }
    CNotificationCounter changed;
    CNotificationCounter begin;
    CNotificationCounter end;
};

} // namespace

TEST(ObjectsGroup, MembersAreHeardAndNamesAreUnique)
{
    SMember a;
    CObjectsGroup group;
    SGroupEvents events(group);
    EXPECT_TRUE(group.Add("a", a.pDynamic.get()));
    // A refused duplicate must not subscribe again: the single change below is expected to arrive
    // once, not twice.
    EXPECT_FALSE(group.Add("a", a.pDynamic.get()));
    a.param.SetValue(0.5);
    EXPECT_EQ(events.changed.Take(), 1);
    EXPECT_EQ(group.GetObjects().FindObject("a"), a.pDynamic.get());
    group.Remove("a");
    a.param.SetValue(0.25);
    EXPECT_EQ(events.changed.Take(), 0);
    EXPECT_EQ(group.GetObjects().FindObject("a"), nullptr);
}

TEST(ObjectsGroup, CapturingMemberAddedAndRemoved)
{
    SMember a;
    a.param.BeginCapture();
    CObjectsGroup group;
    SGroupEvents events(group);
    // The member is already capturing, so adding it raises the group's begin event, and removing
    // it must raise the matching end or the count would stay at 1.
    group.Add("a", a.pDynamic.get());
    EXPECT_EQ(events.begin.Take(), 1);
    EXPECT_TRUE(group.IsCapturing());
    group.Remove("a");
    EXPECT_EQ(events.end.Take(), 1);
    EXPECT_FALSE(group.IsCapturing());
    EXPECT_EQ(group.GetCaptureCount(), 0);
}

TEST(ObjectsGroup, CaptureSpansFromTheFirstMemberToTheLast)
{
    SMember a;
    SMember b;
    CObjectsGroup group;
    group.Add("a", a.pDynamic.get());
    group.Add("b", b.pDynamic.get());
    SGroupEvents events(group);
    a.param.BeginCapture();
    b.param.BeginCapture();
    // Begin fires when the count goes from 0 to 1 and end when it returns to 0, so the steps in
    // between are silent.
    EXPECT_EQ(events.begin.Take(), 1);
    a.param.EndCapture();
    EXPECT_EQ(events.end.Take(), 0);
    b.param.EndCapture();
    EXPECT_EQ(events.end.Take(), 1);

    group.BeginCapture();
    EXPECT_TRUE(a.param.IsCapturing());
    EXPECT_TRUE(b.param.IsCapturing());
    EXPECT_EQ(events.begin.Take(), 1);
    group.BeginCapture();
    EXPECT_EQ(events.begin.Take(), 0);
    EXPECT_EQ(group.GetCaptureCount(), 2);
    // One end is enough although the group was told to begin twice, because the second begin left
    // the count at 2.
    group.EndCapture();
    EXPECT_EQ(events.end.Take(), 1);
    EXPECT_FALSE(a.param.IsCapturing());
}

TEST(ObjectsGroup, DisconnectEndsTheCaptureOnce)
{
    SMember a;
    SMember b;
    CObjectsGroup group;
    group.Add("a", a.pDynamic.get());
    group.Add("b", b.pDynamic.get());
    group.BeginCapture();
    SGroupEvents events(group);
    // Both members were capturing, yet one end event is expected. The members' own captures go on,
    // as the last check shows.
    group.Disconnect();
    EXPECT_EQ(events.end.Take(), 1);
    EXPECT_EQ(group.GetCaptureCount(), 0);
    a.param.SetValue(0.5);
    EXPECT_EQ(events.changed.Take(), 0);
    EXPECT_TRUE(a.param.IsCapturing());
}

TEST(ObjectsGroup, ObjectUnderTwoNamesStaysHeardUnderTheOther)
{
    SMember a;
    CObjectsGroup group;
    SGroupEvents events(group);
    group.Add("id", a.pDynamic.get());
    group.Add("alias", a.pDynamic.get());
    a.param.SetValue(0.5);
    // Subscriptions go by name, not by object, so one change is heard twice here and once after
    // the alias is removed.
    EXPECT_EQ(events.changed.Take(), 2);

    a.param.BeginCapture();
    EXPECT_EQ(events.begin.Take(), 1);
    EXPECT_EQ(group.GetCaptureCount(), 2);
    group.Remove("alias");
    EXPECT_EQ(group.GetCaptureCount(), 1);
    EXPECT_EQ(events.end.Take(), 0);
    a.param.SetValue(0.25);
    EXPECT_EQ(events.changed.Take(), 1);
    a.param.EndCapture();
    EXPECT_EQ(events.end.Take(), 1);
    EXPECT_FALSE(group.IsCapturing());
}

TEST(ObjectsGroup, MembersWithoutInterfacesAreHeldButNotHeard)
{
    Runtime::CDynamicObject bare;
    CObjectsGroup group;
    EXPECT_TRUE(group.Add("bare", &bare));
    // The bare object offers nothing to capture, so the count stays 0.
    group.BeginCapture();
    EXPECT_FALSE(group.IsCapturing());
    group.Remove("bare");
    EXPECT_EQ(group.GetCaptureCount(), 0);
}

TEST(ObjectsGroup, CapturingMemberUnderTwoNamesCountsTwice)
{
    SMember a;
    CObjectsGroup group;
    group.Add("a", a.pDynamic.get());
    a.param.BeginCapture();
    group.Add("alias", a.pDynamic.get());
    EXPECT_EQ(group.GetCaptureCount(), 2);
    a.param.EndCapture();
    EXPECT_EQ(group.GetCaptureCount(), 0);
}

TEST(ObjectsGroup, DestroyedGroupLeavesItsMembersAlone)
{
    SMember a;
    {
        // The inner scope destroys the group while the member lives on. The calls after it would
        // reach a dead group if its subscriptions were still in place.
        CObjectsGroup group;
        group.Add("a", a.pDynamic.get());
        group.GetDescription().SetName("g");
        EXPECT_STREQ(group.GetInfo().GetName(), "g");
    }
    a.param.SetValue(0.5);
    a.param.BeginCapture();
    EXPECT_TRUE(a.param.IsCapturing());
}

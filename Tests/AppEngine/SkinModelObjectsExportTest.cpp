/*
 * Checks that exporting objects from one model to another registers the same object pointers in
 * the destination, under ids prefixed with the source's name, and that removal takes them out
 * again. A test fills the source through Fill, runs an export function from source to destination,
 * and probes the destination with Has or FindObject. The source keeps ownership throughout, so
 * clearing the destination must leave the source's objects in place. Messages raised by the
 * destination land in a log whose entries some tests examine.
 */
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/SkinModelObjectsExport.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Runtime/CDynamicObject.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelExposure;
using Vantry::CoreUtilities::CMemMessageLog;

namespace {

class SkinModelObjectsExport : public ::testing::Test
{
protected:
    // Owned by the source; the listed ones also script-exposed.
    void Fill(std::initializer_list<const char*> ids, std::initializer_list<const char*> exposed = {})
    {
        // A failing ASSERT_TRUE returns from Fill only, not from the calling test, which then
        // carries on with a partly filled source.
        for (const char* pId : ids)
            ASSERT_TRUE(source.GetObjects().Add(pId, new Vantry::Runtime::CDynamicObject(), true));
        for (const char* pId : exposed)
            ASSERT_TRUE(source.AddScriptExposedObject(pId, nullptr));
    }

    bool Has(const char* pId) { return destination.GetObjects().FindObject(pId) != nullptr; }

    CMemMessageLog messages;
    CSkinModel source{nullptr, nullptr, nullptr, nullptr};
    // Only the destination is given the log, so its entry count leaves the source's registrations
    // out.
    CSkinModel destination{nullptr, nullptr, nullptr, &messages};
};

TEST_F(SkinModelObjectsExport, ExposedObjectsTakeTheSourceNameAsPrefix)
{
    Fill({"x", "y"}, {"x"});
    struct SCase
    {
        const char* pName;
        const char* pExpected;
        const char* pAbsent;
    };
    // With the name "S" the id "x" becomes "S.x" and plain "x" must be missing; with an empty name
    // no prefix and no dot are added, so "x" stays "x".
    for (const SCase& c : {SCase{"S", "S.x", "x"}, SCase{"", "x", "S.x"}})
    {
        // The "S.x" left by the first round would break the absence check of the second.
        destination.Clear();
        source.SetName(c.pName);
        EXPECT_TRUE(ExportExposedModelObjects(destination, source, nullptr)) << c.pName;
        // Comparing pointers proves that the object itself is registered, not a copy of it.
        EXPECT_EQ(source.GetObjects().FindObject("x"), destination.GetObjects().FindObject(c.pExpected));
        EXPECT_FALSE(Has(c.pAbsent));
        EXPECT_FALSE(Has("y")) << "not exposed";
        EXPECT_FALSE(Has("S.y"));
    }
}

TEST_F(SkinModelObjectsExport, ExposedObjectsFollowTheReferencedIds)
{
    Fill({"a", "b"}, {"a", "b"});
    source.SetName("S");
    CSkinModelExposure referenced;
    // The referenced set holds ids as the destination sees them, with the prefix: "S.b" admits the
    // source's "b".
    referenced.AddId("S.b");
    EXPECT_TRUE(ExportExposedModelObjects(destination, source, &referenced));
    EXPECT_FALSE(Has("S.a"));
    EXPECT_TRUE(Has("S.b"));
}

TEST_F(SkinModelObjectsExport, AnIdAlreadyPresentFailsWithTheRegistryMessage)
{
    Fill({"x", "z"}, {"x", "z"});
    // The source has no name here, so its "x" is exported unprefixed and meets this one.
    ASSERT_TRUE(destination.GetObjects().Add("x", new Vantry::Runtime::CDynamicObject(), true));
    Vantry::Runtime::IDynamicObject* pOwn = destination.GetObjects().FindObject("x");
    EXPECT_FALSE(ExportExposedModelObjects(destination, source, nullptr));
    EXPECT_EQ(pOwn, destination.GetObjects().FindObject("x"));
    EXPECT_TRUE(Has("z")) << "the other objects still come";
    // One entry in total: "x" is reported once and the export of "z" adds none.
    ASSERT_EQ(1, messages.GetEntriesCount());
    EXPECT_STREQ("'x' : this object identifier already exists, use another identifier.",
                 messages.GetEntry(0).text.GetString());
    EXPECT_EQ(Vantry::Core::IMessageLog::kError, messages.GetEntry(0).type);
}

TEST_F(SkinModelObjectsExport, ObjectSetsFollowTheIncludeAndExcludeSets)
{
    Fill({"a", "b", "c.d"});
    CSkinModelExposure ab;
    ab.AddId("a");
    ab.AddId("b");
    CSkinModelExposure b;
    b.AddId("b");
    struct SCase
    {
        const CSkinModelExposure* pInclude;
        const CSkinModelExposure* pExclude;
        std::vector<std::string> expected;
    };
    // Exclusion wins over inclusion: including a and b while excluding b leaves only a. A null set
    // places no restriction.
    for (const SCase& c : {SCase{nullptr, nullptr, {"a", "b", "c.d"}}, SCase{&ab, nullptr, {"a", "b"}},
                           SCase{nullptr, &b, {"a", "c.d"}}, SCase{&ab, &b, {"a"}}})
    {
        destination.Clear();
        EXPECT_TRUE(ExportObjectSetToModel(destination, source, c.pInclude, c.pExclude));
        std::vector<std::string> present;
        // Vector comparison depends on order, so the ids are probed in the order used by the
        // expected lists.
        for (const char* pId : {"a", "b", "c.d"})
            if (Has(pId))
                present.emplace_back(pId);
        EXPECT_EQ(c.expected, present);
    }
    destination.Clear();
    source.SetName("N");
    EXPECT_TRUE(ExportObjectSetToModel(destination, source, nullptr, nullptr));
    // The prefix goes in front of the whole id, even when the id has a dot of its own.
    EXPECT_TRUE(Has("N.c.d"));
}

TEST_F(SkinModelObjectsExport, TheDestinationDoesNotOwnTheExportedObjects)
{
    Fill({"a"});
    ASSERT_TRUE(ExportObjectSetToModel(destination, source, nullptr, nullptr));
    destination.Clear();
    EXPECT_NE(nullptr, source.GetObjects().FindObject("a"));
}

TEST_F(SkinModelObjectsExport, RemovalTakesTheSourceIdsOutAndIgnoresAbsentOnes)
{
    Fill({"a", "b"}, {"a"});
    ASSERT_TRUE(ExportObjectSetToModel(destination, source, nullptr, nullptr));
    ASSERT_TRUE(destination.AddScriptExposedObject("a", nullptr));
    ASSERT_TRUE(destination.GetObjects().Add("own", new Vantry::Runtime::CDynamicObject(), true));
    // Taking "b" out beforehand makes the removal below meet a source id that the destination no
    // longer has.
    destination.RemoveObject("b");
    RemoveSkinModelObjects(destination, source);
    EXPECT_FALSE(Has("a"));
    EXPECT_FALSE(Has("b"));
    EXPECT_EQ(nullptr, destination.GetScriptExposedObjects().FindObject("a"));
    EXPECT_TRUE(Has("own"));
    EXPECT_NE(nullptr, source.GetObjects().FindObject("a"));
    EXPECT_EQ(0, messages.GetEntriesCount());
}

} // namespace

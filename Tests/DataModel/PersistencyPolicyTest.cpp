/*
 * Checks whether a persistency policy lets objects and their metadata items through on saving and
 * loading, given items such as "locked" and a named context such as "Preset". One table of cases
 * drives two tests: a row adds its items through an abstract adder, so the same expectations run
 * against a counting test set and against the shared metadata. The remaining tests cover missing
 * descriptions, decisions about single items, the read-only and reference flags, and the proxies
 * gathered into dictionaries. Where a test compares the outstanding count with zero, whatever was
 * created from the test set has to be released before that check.
 */
#include "Support/ModelMetadataTestSupport.h"

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/CMetadataItemPersistentProxy.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"
#include "Vantry/Serialization/IValueSerializable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Vantry;
using DataModel::CDataModelPersistencyPolicy;
using VantryTest::CTestModelMetadata;

namespace {

// A description owning a test metadata set built by the given function.
struct SDescribed
{
    // The set is filled first and attached afterwards. The true flag hands it over to info, which
    // is why nothing in this struct deletes it.
    explicit SDescribed(const std::function<void(CTestModelMetadata&)>& build)
    {
        pMetadata = new CTestModelMetadata();
        build(*pMetadata);
        info.AttachMetadata(pMetadata, true);
    }
    DataModel::CObjectInfo info;
    // Kept beside the owning description because GetCounts() is reached through the concrete test
    // type. It stays usable as long as info lives.
    CTestModelMetadata* pMetadata = nullptr;
};

// Context attributes with the given "ApplicativeContext", or none at all.
struct SContext
{
    // An empty optional leaves pAttributes null, so the policy gets no attributes at all instead
    // of a set without the name.
    explicit SContext(std::optional<std::string> value)
    {
        if (value)
        {
            attributes.SetValue("ApplicativeContext", value->c_str());
            // The pointer refers to this object's own member. A copied SContext would still point
            // at the attributes of its source, so keep an instance where it was built.
            pAttributes = &attributes;
        }
    }
    Containers::CNamedAttributes attributes;
    const Containers::IConstNamedAttributes* pAttributes = nullptr;
};

// Adds items to a metadata set of one kind or another.
class IPolicyItems
{
public:
    // A number item and a text item are enough for the case table. Rows also use the "wrong" kind
    // on purpose, for example "locked" added as a string.
    virtual void Param(const char* pName, double value) = 0;
    virtual void String(const char* pName, const char* pText) = 0;
    virtual ~IPolicyItems() = default;
};

// Forwards to the counting test set. It keeps a reference, so the set has to outlive the adder.
class CTestPolicyItems : public IPolicyItems
{
public:
    explicit CTestPolicyItems(CTestModelMetadata& metadata) : m_metadata(metadata) {}
    void Param(const char* pName, double value) override { m_metadata.AddParam(pName, value); }
    void String(const char* pName, const char* pText) override { m_metadata.AddString(pName, pText); }

private:
    CTestModelMetadata& m_metadata;
};

// Read-only items of the shared metadata, as the model builder adds them.
class CSharedPolicyItems : public IPolicyItems
{
public:
    explicit CSharedPolicyItems(DataModel::CMTSharedMetadata& metadata) : m_metadata(metadata) {}
    void Param(const char* pName, double value) override
    {
        // The description carries the value: the item reads back its default, so that is where the
        // row's number goes. The limits of plus and minus 1e9 lie far outside the table's numbers,
        // which run from 0 to 1.
        DataModel::Objects::CParamInfo info;
        info.SetMin(-1e9);
        info.SetMax(1e9);
        info.SetDefault(value);
        m_metadata.AddParamItem(pName, info);
    }
    void String(const char* pName, const char* pText) override
    {
        // The text is passed as the third argument, the default text, and it is what a reader of
        // the item gets back.
        m_metadata.AddStringItem(pName, DataModel::Objects::CStringInfo("", "", pText));
    }

private:
    DataModel::CMTSharedMetadata& m_metadata;
};

// One row: the items to add, the context to ask in, and the two expected answers. The answers are
// separate because a lock stops loading while saving still goes ahead.
struct SPolicyCase
{
    const char* pLabel;
    std::function<void(IPolicyItems&)> build;
    // Empty means that the policy is called with null attributes.
    std::optional<std::string> context;
    bool save;
    bool load;
};

// SContext turns this into a null attributes pointer, not into a context with an empty name.
const std::optional<std::string> kNoContext;

// The rows spell out how a context list is matched. "Undo;Preset" admits exactly those two names,
// so Init and PresetX are refused, and "preset" does not match "Preset". A leading minus turns the
// list into an exclusion: "-Preset" refuses Preset and lets Undo and Init pass. An empty list
// refuses both named contexts tried here, yet without a context the same list lets everything
// through.
std::vector<SPolicyCase> PolicyCases()
{
    // The returned function captures the pointer, not the text, so the argument has to outlive the
    // table. String literals do.
    const auto persistenceContext = [](const char* pList)
    { return [pList](IPolicyItems& metadata) { metadata.String("persistence_context", pList); }; };
    // With a null lock context no "lock_context" item is added, and the policy falls back on its
    // own default. The rows show that default locking in Preset but not in Undo, whereas "+Init"
    // moves the lock to Init and frees Preset.
    const auto locked = [](double value, const char* pLockContext)
    {
        return [value, pLockContext](IPolicyItems& metadata)
        {
            metadata.Param("locked", value);
            if (pLockContext != nullptr)
                metadata.String("lock_context", pLockContext);
        };
    };
    const auto none = [](IPolicyItems&) {};

    // The numeric rows pin two different thresholds: "locked" at 0.5 does not lock yet, while
    // "persistent" at 0.0001 already counts as set. An item of the wrong kind is treated as
    // missing, so "persistent" holding the text "0" still saves and loads.
    return {
        {"no items", none, "Preset", true, true},
        {"-Preset in Undo", persistenceContext("-Preset"), "Undo", true, true},
        {"-Preset in Init", persistenceContext("-Preset"), "Init", true, true},
        {"-Preset in Preset", persistenceContext("-Preset"), "Preset", false, false},
        {"-Preset without context", persistenceContext("-Preset"), kNoContext, true, true},
        {"Undo;Preset in Undo", persistenceContext("Undo;Preset"), "Undo", true, true},
        {"Undo;Preset in Preset", persistenceContext("Undo;Preset"), "Preset", true, true},
        {"Undo;Preset in Init", persistenceContext("Undo;Preset"), "Init", false, false},
        {"Undo;Preset in PresetX", persistenceContext("Undo;Preset"), "PresetX", false, false},
        {"+Undo in Undo", persistenceContext("+Undo"), "Undo", true, true},
        {"case-sensitive", persistenceContext("preset"), "Preset", false, false},
        {"empty list in Preset", persistenceContext(""), "Preset", false, false},
        {"empty list in Undo", persistenceContext(""), "Undo", false, false},
        {"empty list without context", persistenceContext(""), kNoContext, true, true},
        {"locked in Preset", locked(1, nullptr), "Preset", true, false},
        {"locked in Undo", locked(1, nullptr), "Undo", true, true},
        {"locked without context", locked(1, nullptr), kNoContext, true, true},
        {"locked 0.5 in Preset", locked(0.5, nullptr), "Preset", true, true},
        {"locked +Init in Init", locked(1, "+Init"), "Init", true, false},
        {"locked +Init in Preset", locked(1, "+Init"), "Preset", true, true},
        {"persistent 0", [](IPolicyItems& m) { m.Param("persistent", 0); }, kNoContext, false, false},
        {"persistent 0 in Undo", [](IPolicyItems& m) { m.Param("persistent", 0); }, "Undo", false, false},
        {"persistent 0.0001", [](IPolicyItems& m) { m.Param("persistent", 0.0001); }, "Preset", true, true},
        {"persistent as a string counts as absent", [](IPolicyItems& m) { m.String("persistent", "0"); }, "Preset",
            true, true},
        {"locked as a string counts as absent", [](IPolicyItems& m) { m.String("locked", "1"); }, "Preset", true,
            true},
    };
}

} // namespace

// Asks both questions for each row over the counting set. The trace label names the failing row,
// because the expectations themselves show just true or false.
TEST(PersistencyPolicy, DecidesSaveAndLoadPerContext)
{
    const CDataModelPersistencyPolicy& policy = CDataModelPersistencyPolicy::GetInstance();
    for (const SPolicyCase& row : PolicyCases())
    {
        SCOPED_TRACE(row.pLabel);
        // A fresh set per row keeps the items of one case from influencing the next.
        const SDescribed described([&](CTestModelMetadata& metadata)
        {
            CTestPolicyItems items(metadata);
            row.build(items);
        });
        const SContext context(row.context);
        EXPECT_EQ(policy.ShouldSave(context.pAttributes, &described.info), row.save);
        EXPECT_EQ(policy.ShouldLoad(context.pAttributes, &described.info), row.load);
        // The policy has to give back whatever items it created to read their values. The check
        // sits inside the loop because the set goes away with described.
        EXPECT_EQ(described.pMetadata->GetCounts().Outstanding(), 0);
    }
}

// Repeats the same table over the shared metadata, so a difference between the two kinds of set
// shows up as a failing row.
TEST(PersistencyPolicy, DecidesTheSameOverTheSharedMetadata)
{
    const CDataModelPersistencyPolicy& policy = CDataModelPersistencyPolicy::GetInstance();
    for (const SPolicyCase& row : PolicyCases())
    {
        SCOPED_TRACE(row.pLabel);
        // Lives on the stack and is lent to info through SetMetadata. It is declared first so that
        // it is destroyed after the description that points to it.
        DataModel::CMTSharedMetadata metadata;
        CSharedPolicyItems items(metadata);
        row.build(items);
        DataModel::CObjectInfo info;
        info.SetMetadata(&metadata);
        const SContext context(row.context);
        EXPECT_EQ(policy.ShouldSave(context.pAttributes, &info), row.save);
        EXPECT_EQ(policy.ShouldLoad(context.pAttributes, &info), row.load);
    }
}

// Covers both levels of absence: a null description, and a description with no metadata attached.
// The context is Preset, where several table rows refuse, so the positive answers come from the
// missing metadata and not from a lenient context.
TEST(PersistencyPolicy, WithoutDescriptionOrMetadataEverythingIsSavedAndLoaded)
{
    const CDataModelPersistencyPolicy& policy = CDataModelPersistencyPolicy::GetInstance();
    const SContext context(std::string("Preset"));
    const DataModel::CObjectInfo bare;
    EXPECT_TRUE(policy.ShouldSave(context.pAttributes, nullptr));
    EXPECT_TRUE(policy.ShouldLoad(context.pAttributes, nullptr));
    EXPECT_TRUE(policy.ShouldSave(context.pAttributes, &bare));
    EXPECT_TRUE(policy.ShouldLoad(context.pAttributes, &bare));
}

// Asks about single metadata items instead of the object. In Preset the "locked" item is neither
// saved nor loaded, although an object with the same lock is still saved there; its neighbour
// "persistent" passes. In Undo, or without a context, the lock does not match and "locked" is
// carried too.
TEST(PersistencyPolicy, LockedItemIsNotCarriedWhereItsLockListMatches)
{
    const CDataModelPersistencyPolicy& policy = CDataModelPersistencyPolicy::GetInstance();
    const SDescribed described([](CTestModelMetadata& m) { m.AddParam("locked", 1).AddParam("persistent", 1); });
    const auto* pMetadata = described.info.GetMetadata();
    const SContext preset(std::string("Preset"));
    const SContext undo(std::string("Undo"));
    const SContext none(kNoContext);
    EXPECT_FALSE(policy.ShouldSaveMetadataItem(preset.pAttributes, pMetadata, "locked"));
    EXPECT_FALSE(policy.ShouldLoadMetadataItem(preset.pAttributes, pMetadata, "locked"));
    EXPECT_TRUE(policy.ShouldSaveMetadataItem(preset.pAttributes, pMetadata, "persistent"));
    EXPECT_TRUE(policy.ShouldSaveMetadataItem(undo.pAttributes, pMetadata, "locked"));
    EXPECT_TRUE(policy.ShouldLoadMetadataItem(none.pAttributes, pMetadata, "locked"));
}

// The two flags are read independently of each other. A value of 0.5 already counts as set,
// whereas NaN, zero and a string item count as not set.
TEST(PersistencyPolicy, ReadOnlyAndReferenceObjects)
{
    struct SCase
    {
        const char* pLabel;
        std::function<void(CTestModelMetadata&)> build;
        bool readOnly;
        bool reference;
    };
    const SCase cases[] = {
        {"none", [](CTestModelMetadata&) {}, false, false},
        {"read_only 1", [](CTestModelMetadata& m) { m.AddParam("read_only", 1); }, true, false},
        {"read_only 0", [](CTestModelMetadata& m) { m.AddParam("read_only", 0); }, false, false},
        {"is_reference 0.5", [](CTestModelMetadata& m) { m.AddParam("is_reference", 0.5); }, false, true},
        {"is_reference NaN", [](CTestModelMetadata& m) { m.AddParam("is_reference", std::nan("")); }, false, false},
        {"is_reference string", [](CTestModelMetadata& m) { m.AddString("is_reference", "1"); }, false, false},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.pLabel);
        const SDescribed described(row.build);
        EXPECT_EQ(DataModel::IsReadOnlyObject(&described.info), row.readOnly);
        EXPECT_EQ(DataModel::IsReferenceObject(&described.info), row.reference);
    }
    // A null description is a valid argument and means "not read-only".
    EXPECT_FALSE(DataModel::IsReadOnlyObject(nullptr));
}

// The proxy creates the underlying object on the first successful request and answers later
// requests for that interface with the same pointer.
TEST(MetadataItemPersistentProxy, MakesEachInterfaceOnceAndHandsItBack)
{
    CTestModelMetadata metadata;
    metadata.AddParam("persistent", 1);
    {
        // The inner scope ends the proxy before the last check, since its destructor is what gives
        // the created object back to the metadata.
        DataModel::CMetadataItemPersistentProxy proxy(metadata, "persistent");
        const char* pId = Runtime::TTypeInfo<DataModel::Objects::IConstCaptureParam>::Id();
        void* pFirst = proxy.QueryInterface(pId);
        ASSERT_NE(pFirst, nullptr);
        // The const and the non-const query share one object, so a caller may compare or mix the
        // two results.
        EXPECT_EQ(proxy.QueryConstInterface(pId), pFirst);
        EXPECT_EQ(proxy.QueryInterface(Runtime::TTypeInfo<DataModel::Objects::IConstCaptureString>::Id()), nullptr);
        EXPECT_EQ(proxy.QueryInterface(nullptr), nullptr);
        // Four queries were made, but the count stays at one: the repeat was answered from the
        // first result, and neither the string id nor the null id made an object.
        EXPECT_EQ(metadata.GetCounts().created, 1);
    }
    EXPECT_EQ(metadata.GetCounts().Outstanding(), 0);
}

TEST(MetadataItemPersistentProxy, DictionariesForSavingAndLoading)
{
    // The description owns the set from AttachMetadata on. The raw pointer is kept for reading the
    // counts.
    auto* pMetadata = new CTestModelMetadata();
    pMetadata->AddParam("locked", 1).AddParam("persistent", 1).AddString("comment_only", "x");
    DataModel::CObjectInfo info;
    info.AttachMetadata(pMetadata, true);
    const SContext preset(std::string("Preset"));
    const CDataModelPersistencyPolicy& policy = CDataModelPersistencyPolicy::GetInstance();
    {
        // Both dictionaries live in this scope so that their proxies are gone before the
        // outstanding count is read.
        Runtime::CDynamicObjectsDictionary saving;
        EXPECT_TRUE(DataModel::AddMetadataProxiesForSaving(saving, info, &policy, preset.pAttributes));
        // Three items went in. "locked" is left out because the lock applies in Preset, which
        // leaves "persistent" and "comment_only".
        EXPECT_EQ(saving.GetCount(), 2);
        EXPECT_EQ(saving.FindObject("locked"), nullptr);
        EXPECT_NE(Runtime::QueryInterfaceAs<Serialization::IValueSerializable>(saving.FindObject("persistent")), nullptr);

        Runtime::CDynamicObjectsDictionary loading;
        // Without a policy nothing is filtered, so "locked" is included and the count is three,
        // even though the context is still Preset.
        EXPECT_TRUE(DataModel::AddMetadataProxiesForLoading(loading, info, nullptr, preset.pAttributes));
        EXPECT_EQ(loading.GetCount(), 3);
    }
    EXPECT_EQ(pMetadata->GetCounts().Outstanding(), 0);

    Runtime::CDynamicObjectsDictionary none;
    const DataModel::CObjectInfo bare;
    // The result tells whether there was metadata to work on; a bare description gives false.
    EXPECT_FALSE(DataModel::AddMetadataProxiesForSaving(none, bare, &policy, preset.pAttributes));
}

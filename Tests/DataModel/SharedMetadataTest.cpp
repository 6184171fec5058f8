/*
 * Exercises a metadata set that works as a factory: a caller names an item and an interface id,
 * receives an object for it and has to give it back under the same id. A small holder template
 * does this pairing for the tests, and helpers on top of it read a value or list the names. The
 * tests cover which ids read-only and writable items answer, how chained factories affect naming
 * and lookup, and what a clone keeps. The last test lets readers, a writer and a cloning thread
 * work on one set together.
 */
#include "Support/ModelMetadataTestSupport.h"

#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/CNamedObjectsFactoryAggregate.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CaptureMTProxies.h"
#include "Vantry/Serialization/IValueSerializable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::Objects;
using DataModel::CMTSharedMetadata;
using DataModel::CNamedObjectsFactoryAggregate;
using Runtime::INamedObjectsFactory;
using Runtime::TTypeInfo;
using VantryTest::CTestModelMetadata;

namespace {

// Ids for the read-only and the writable parameter interface. They are spelled out instead of
// taken from TTypeInfo, so a changed id in the tested code makes these requests fail.
constexpr const char* kConstParamId = "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}";
constexpr const char* kParamId = "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}";

// An object made by a factory, handed back when the holder goes.
template <class I>
class TMade
{
public:
    TMade(const INamedObjectsFactory& factory, const char* pName, const char* pId = TTypeInfo<I>::Id())
        : m_factory(factory), m_pId(pId), m_pObject(static_cast<I*>(factory.Create(pName, pId, nullptr)))
    {
    }
    // Returns the object under the id it was requested with. The factory is held by reference and
    // has to outlive the holder.
    ~TMade()
    {
        // A refused request leaves a null pointer and nothing to release, so tests can use the
        // holder to check refusals too.
        if (m_pObject != nullptr)
        {
            EXPECT_TRUE(m_factory.Release(m_pObject, m_pId));
        }
    }
    // A copy would release the same object a second time.
    TMade(const TMade&) = delete;
    TMade& operator=(const TMade&) = delete;

    I* operator->() const { return m_pObject; }
    I* Get() const { return m_pObject; }

private:
    const INamedObjectsFactory& m_factory;
    const char* m_pId;
    I* m_pObject;
};

// Copies the names into strings, so the result stays valid after the iterator and the factory are
// gone. A factory that offers no iterator gives an empty list.
std::vector<std::string> NamesOf(const INamedObjectsFactory& factory)
{
    std::vector<std::string> names;
    // The iterator belongs to the caller, hence the unique_ptr.
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> it(factory.CreateNamesIterator());
    if (!it)
        return names;
    for (it->Begin(); !it->IsEnd(); it->Next())
        names.emplace_back(it->GetValue());
    return names;
}

// Returns -1 when the item is missing or does not offer the interface. The values used in these
// tests are zero or above, so the two cases cannot be confused.
double ReadParam(const INamedObjectsFactory& factory, const char* pName)
{
    const TMade<IConstCaptureParam> item(factory, pName);
    return item.Get() != nullptr ? item->GetValue() : -1;
}

std::string ReadString(const INamedObjectsFactory& factory, const char* pName)
{
    const TMade<IConstCaptureString> item(factory, pName);
    // The text is copied into the result before the holder's destructor releases the object it
    // came from.
    return item.Get() != nullptr ? std::string(item->GetValue()) : std::string("<none>");
}

// An item reads back its default until it is written, so the argument is also the item's first
// value. The wide limits keep it in range.
CParamInfo WideParamInfo(double defaultValue)
{
    CParamInfo info;
    info.SetMin(-1e9);
    info.SetMax(1e9);
    info.SetDefault(defaultValue);
    return info;
}

} // namespace

// Calls Create and Release directly, without the holder, because the null results and the id
// checks are the subject here.
TEST(SharedMetadata, ReadOnlyLockedItemAnswersOnlyTheReadOnlyId)
{
    CMTSharedMetadata metadata;
    ASSERT_NE(metadata.AddLockedItem(), nullptr);

    auto* pLocked = static_cast<IConstCaptureParam*>(metadata.Create("locked", kConstParamId, nullptr));
    ASSERT_NE(pLocked, nullptr);
    EXPECT_EQ(pLocked->GetValue(), 1.0);
    EXPECT_STREQ(pLocked->GetInfo().GetName(), "Locked");
    EXPECT_STREQ(pLocked->GetInfo().GetComment(), "Item is Locked when loading presets");
    EXPECT_EQ(pLocked->GetInfo().GetType(), static_cast<unsigned>(eParamTypeBoolean));
    EXPECT_EQ(pLocked->GetInfo().GetDefault(), 1.0);
    // The release uses the id given to Create, as the factory expects the pair to match.
    EXPECT_TRUE(metadata.Release(pLocked, kConstParamId));

    // Four refusals follow, and they give null instead of failing: an interface the item does not
    // offer, an unknown name, a null name and a null id.
    EXPECT_EQ(metadata.Create("locked", kParamId, nullptr), nullptr);
    EXPECT_EQ(metadata.Create("missing", kConstParamId, nullptr), nullptr);
    EXPECT_EQ(metadata.Create(nullptr, kConstParamId, nullptr), nullptr);
    EXPECT_EQ(metadata.Create("locked", nullptr, nullptr), nullptr);
    EXPECT_FALSE(metadata.Release(pLocked, "{00000000-0000-0000-0000-000000000000}"));
}

TEST(SharedMetadata, WritableLockedItemIsWrittenThroughAProxy)
{
    CMTSharedMetadata metadata;
    // The argument is the first value, so the item starts unlocked. The returned pointer refers to
    // the item inside the metadata and is used to watch it from there.
    CMTCaptureParam* pItem = metadata.SetLockedItem(false);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(ReadParam(metadata, "locked"), 0.0);
    EXPECT_STREQ(pItem->GetInfo().GetComment(), "If true, item is Locked when loading presets");
    {
        // The scope gives the writable object back before the value is checked.
        const TMade<ICaptureParam> writable(metadata, "locked", kParamId);
        ASSERT_NE(writable.Get(), nullptr);
        writable->SetValue(1);
    }
    // The write went through the proxy, but it changed the item itself, so the direct pointer and
    // a newly made read-only proxy both see 1.
    EXPECT_EQ(pItem->GetValue(), 1.0);
    EXPECT_EQ(ReadParam(metadata, "locked"), 1.0);
}

// Two helpers that differ in more than their name: the lock context can be requested as writable,
// the persistence context just as read-only.
TEST(SharedMetadata, FixedTextItems)
{
    CMTSharedMetadata metadata;
    metadata.AddLockContextItem("Preset");
    metadata.AddPersistenceContextItem("-Undo");
    EXPECT_EQ(ReadString(metadata, "lock_context"), "Preset");
    EXPECT_EQ(ReadString(metadata, "persistence_context"), "-Undo");
    {
        const TMade<IConstCaptureString> item(metadata, "lock_context");
        EXPECT_STREQ(item->GetInfo().GetName(), "Lock Context");
        // The text passed to the helper also becomes the default text of the description.
        EXPECT_STREQ(item->GetInfo().GetDefaultText(), "Preset");
    }
    EXPECT_EQ(metadata.Create("persistence_context", TTypeInfo<ICaptureString>::Id(), nullptr), nullptr)
        << "read-only";
    const TMade<ICaptureString> writable(metadata, "lock_context");
    EXPECT_NE(writable.Get(), nullptr);
}

// The second call returns null and changes nothing: the value stays 1.0, not the 0 that was asked
// for, and the item remains read-only.
TEST(SharedMetadata, AddingUnderATakenNameKeepsTheFirstItem)
{
    CMTSharedMetadata metadata;
    ASSERT_NE(metadata.AddLockedItem(), nullptr);
    EXPECT_EQ(metadata.SetLockedItem(false), nullptr);
    EXPECT_EQ(ReadParam(metadata, "locked"), 1.0);
    EXPECT_EQ(metadata.Create("locked", kParamId, nullptr), nullptr);
    EXPECT_EQ(NamesOf(metadata), std::vector<std::string>{"locked"});
}

// Own names come first and chained names after them.
TEST(SharedMetadata, CountParamMetadataListsItsOwnItemsBeforeTheChainedOnes)
{
    CMTSharedMetadata previous;
    previous.AddLockedItem();
    CMTSharedMetadata countMetadata;
    countMetadata.AddParamItem("persistence_priority",
        CParamInfo(eParamTypeBoolean, "Priority", "", "", new CEnumToText("Off;On", 0), 0, 1, 1));
    // The chained factory is taken in as a clone, so the set answers for "locked" itself from here
    // on.
    countMetadata.AddFactory(previous);

    EXPECT_EQ(NamesOf(countMetadata), (std::vector<std::string>{"persistence_priority", "locked"}));
    EXPECT_EQ(ReadParam(countMetadata, "persistence_priority"), 1.0);
    EXPECT_EQ(ReadParam(countMetadata, "locked"), 1.0) << "reached through the chained clone";

    // A set without items of its own still lists what it is chained to.
    CMTSharedMetadata onlyChained;
    onlyChained.AddFactory(previous);
    EXPECT_EQ(NamesOf(onlyChained), std::vector<std::string>{"locked"});
}

// Empty members are placed first and in the middle, so the name iterator has to step over them at
// the start and between two filled members.
TEST(SharedMetadata, AggregateSkipsMembersWithoutNames)
{
    CNamedObjectsFactoryAggregate aggregate;
    EXPECT_TRUE(NamesOf(aggregate).empty());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> empty(aggregate.CreateNamesIterator());
    // A new iterator stands at the end until Begin() is called, and with no members it stays there
    // afterwards.
    EXPECT_TRUE(empty->IsEnd());
    empty->Begin();
    EXPECT_TRUE(empty->IsEnd());

    // The members are handed over by pointer and not deleted in this test. Their order fixes the
    // order of the names: a and b from the second, c from the fourth.
    aggregate.Add(new CTestModelMetadata());
    auto* pSecond = new CTestModelMetadata();
    pSecond->AddParam("a", 1).AddString("b", "x");
    aggregate.Add(pSecond);
    aggregate.Add(new CTestModelMetadata());
    auto* pFourth = new CTestModelMetadata();
    pFourth->AddParam("c", 2);
    aggregate.Add(pFourth);
    EXPECT_EQ(NamesOf(aggregate), (std::vector<std::string>{"a", "b", "c"}));

    const std::unique_ptr<Containers::IConstValueIterator<const char*>> it(aggregate.CreateNamesIterator());
    it->Begin();
    // Closing jumps to the end although all three names are still to come.
    it->Close();
    EXPECT_TRUE(it->IsEnd());

    // Null arguments are answered with null or false even though the aggregate has members it
    // could ask.
    EXPECT_EQ(aggregate.Create(nullptr, kConstParamId, nullptr), nullptr);
    EXPECT_EQ(aggregate.Create("a", nullptr, nullptr), nullptr);
    EXPECT_FALSE(aggregate.Release(pSecond, nullptr));
    // The lookup goes on past the members that do not know the name and finds "c" in the last one.
    EXPECT_EQ(ReadParam(aggregate, "c"), 2.0);

    const std::unique_ptr<Runtime::IClonableNamedObjectsFactory> pClone(aggregate.Clone());
    EXPECT_EQ(NamesOf(*pClone), (std::vector<std::string>{"a", "b", "c"}));
}

// Lookup runs opposite to naming: the chained value 0.25 hides the set's own 1.0, while the name
// list shows the own item first. Names are not merged, so "locked" appears twice.
TEST(SharedMetadata, TheChainedFactoriesAnswerFirst)
{
    CTestModelMetadata chained;
    chained.AddParam("locked", 0.25);
    CMTSharedMetadata metadata;
    metadata.AddLockedItem();
    metadata.AddFactory(chained);
    EXPECT_EQ(ReadParam(metadata, "locked"), 0.25);
    EXPECT_EQ(NamesOf(metadata), (std::vector<std::string>{"locked", "locked"}));
}

// Prepares an item whose current text differs from its default, then checks that a clone keeps
// value, description and access kind apart.
TEST(SharedMetadata, CloneCopiesCurrentValuesKindsAndDescriptions)
{
    CMTSharedMetadata metadata;
    metadata.AddLockContextItem("Preset");
    metadata.AddPersistenceContextItem("-Init");
    metadata.SetLockedItem(true);
    metadata.AddParamItem("persistent", WideParamInfo(0));
    {
        const TMade<ICaptureString> writable(metadata, "lock_context");
        // Changes the current text while the default stays "Preset"; the clone has to carry over
        // both.
        writable->SetValue("Undo;Init");
    }
    CMTSharedMetadata chained;
    chained.AddStringItem("extra", CStringInfo("Extra", "", "e"));
    // Chained before cloning, so the clone has to include "extra" as well as the set's own items.
    metadata.AddFactory(chained);

    const std::unique_ptr<Runtime::IClonableNamedObjectsFactory> pClone(metadata.Clone());
    EXPECT_EQ(ReadString(*pClone, "lock_context"), "Undo;Init") << "the changed text, not the default";
    EXPECT_EQ(ReadString(*pClone, "persistence_context"), "-Init");
    EXPECT_EQ(ReadString(*pClone, "extra"), "e");
    EXPECT_EQ(ReadParam(*pClone, "locked"), 1.0);
    EXPECT_EQ(ReadParam(*pClone, "persistent"), 0.0);
    {
        const TMade<IConstCaptureString> item(*pClone, "lock_context");
        EXPECT_STREQ(item->GetInfo().GetDefaultText(), "Preset");
    }
    // The temporary holder lives to the end of the statement and then releases its object. In the
    // two checks after it the pointer is null and there is nothing to release.
    EXPECT_NE(TMade<ICaptureParam>(*pClone, "locked").Get(), nullptr) << "still writable";
    EXPECT_EQ(TMade<ICaptureParam>(*pClone, "persistent").Get(), nullptr) << "still read-only";
    EXPECT_EQ(TMade<ICaptureString>(*pClone, "persistence_context").Get(), nullptr);

    // The copy is independent.
    {
        const TMade<ICaptureString> writable(*pClone, "lock_context");
        // Writes to the clone and then reads the original, which has to keep "Undo;Init".
        writable->SetValue("Preset;Undo");
    }
    EXPECT_EQ(ReadString(metadata, "lock_context"), "Undo;Init");
    auto names = NamesOf(*pClone);
    // Sorted before comparing, so the order of a clone's names is left open here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"extra", "lock_context", "locked", "persistence_context", "persistent"}));
}

// Adds curves, surfaces, custom properties and a parameter, with read-only and writable variants
// of the first three, and asks for them by both interfaces.
TEST(SharedMetadata, ItemsOfEveryKindAreServedAndCloned)
{
    CMTSharedMetadata metadata;
    ASSERT_NE(metadata.AddWritableCurveItem("curve", CCurveInfo()), nullptr);
    ASSERT_NE(metadata.AddSurfaceItem("surface", CSurfaceInfo()), nullptr);
    ASSERT_NE(metadata.AddWritableCustomPropertyItem("property", CCustomPropertyInfo()), nullptr);
    ASSERT_NE(metadata.AddCustomPropertyItem("constProperty", CCustomPropertyInfo()), nullptr);
    ASSERT_NE(metadata.AddWritableSurfaceItem("wsurface", CSurfaceInfo()), nullptr);
    ASSERT_NE(metadata.AddCurveItem("ccurve", CCurveInfo()), nullptr);
    ASSERT_NE(metadata.AddParamItemFromInfo("param", WideParamInfo(3)), nullptr);

    const std::unique_ptr<Runtime::IClonableNamedObjectsFactory> pClone(metadata.Clone());
    // Runs the same checks on the original and on its clone. The casts give both pointers one
    // type, which the braced list needs.
    for (const INamedObjectsFactory* pFactory : {static_cast<const INamedObjectsFactory*>(&metadata),
             static_cast<const INamedObjectsFactory*>(pClone.get())})
    {
        // For a read-only item the writable request gives null while the read-only request
        // succeeds, which the "ccurve", "surface" and "constProperty" lines show in pairs.
        EXPECT_NE(TMade<ICaptureCurve>(*pFactory, "curve").Get(), nullptr);
        EXPECT_EQ(TMade<ICaptureCurve>(*pFactory, "ccurve").Get(), nullptr);
        EXPECT_NE(TMade<IConstCaptureCurve>(*pFactory, "ccurve").Get(), nullptr);
        EXPECT_NE(TMade<ICaptureSurface>(*pFactory, "wsurface").Get(), nullptr);
        EXPECT_EQ(TMade<ICaptureSurface>(*pFactory, "surface").Get(), nullptr);
        EXPECT_NE(TMade<IConstCaptureSurface>(*pFactory, "surface").Get(), nullptr);
        EXPECT_NE(TMade<ICaptureCustomProperty>(*pFactory, "property").Get(), nullptr);
        EXPECT_EQ(TMade<ICaptureCustomProperty>(*pFactory, "constProperty").Get(), nullptr);
        EXPECT_NE(TMade<IConstCaptureCustomProperty>(*pFactory, "constProperty").Get(), nullptr);
        EXPECT_EQ(ReadParam(*pFactory, "param"), 3.0);
        // The id is given as text here, overriding the holder's default. The curve answers this
        // serialization interface, whereas the parameter below refuses it.
        EXPECT_NE(TMade<Serialization::IValueSerializable>(
                      *pFactory, "curve", "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}").Get(), nullptr);
        EXPECT_EQ(TMade<Serialization::IValueSerializable>(
                      *pFactory, "param", "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}").Get(), nullptr);
    }
}

// Readers make, read and drop proxies of two items on four threads while a writer changes
// one of them through a writable proxy and the metadata is cloned meanwhile.
TEST(SharedMetadataThreads, ReadersSeeOnlyWrittenValuesWhileWritingAndCloning)
{
    CMTSharedMetadata metadata;
    metadata.AddLockedItem();
    metadata.AddLockContextItem("ctx-initial");
    // Fixes the last text as well: the writer counts from 0, so it ends with "ctx-299".
    constexpr int kWrites = 300;
    // Atomics because the reader threads use these while other threads change them. Failures are
    // counted and checked once at the end, after the threads have finished.
    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::atomic<int> reads{0};

    // Accepts the initial text, or "ctx-" followed by digits alone. "ctx-17" passes, the bare
    // prefix "ctx-" is too short, and a mixture such as "ctx-1nitial" fails at its first letter.
    const auto isWritten = [](const std::string& text)
    {
        return text == "ctx-initial"
            || (text.size() > 4 && text.rfind("ctx-", 0) == 0
                && text.find_first_not_of("0123456789", 4) == std::string::npos);
    };

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
    {
        readers.emplace_back(
            [&]
            {
                while (!done.load())
                {
                    // Nobody writes "locked", so it has to read 1.0 throughout. A request that
                    // failed would read -1 and be counted as well.
                    if (ReadParam(metadata, "locked") != 1.0)
                        ++badReads;
                    if (!isWritten(ReadString(metadata, "lock_context")))
                        ++badReads;
                    ++reads;
                }
            });
    }
    std::thread cloner(
        [&]
        {
            for (int i = 0; i < 20; ++i)
            {
                // The clone is taken while texts are being replaced, so its content is checked for
                // a whole text and not for a particular number.
                const std::unique_ptr<Runtime::IClonableNamedObjectsFactory> pClone(metadata.Clone());
                if (!isWritten(ReadString(*pClone, "lock_context")) || ReadParam(*pClone, "locked") != 1.0)
                    ++badReads;
            }
        });
    {
        // The main thread is the writer and keeps one writable proxy for the whole loop, while the
        // readers make a new one for each read.
        const TMade<ICaptureString> writer(metadata, "lock_context");
        ASSERT_NE(writer.Get(), nullptr);
        for (int i = 0; i < kWrites; ++i)
            writer->SetValue(("ctx-" + std::to_string(i)).c_str());
    }
    cloner.join();
    // The writes may finish before the readers got going. Waiting for eight rounds makes sure that
    // some reading took place before they are told to stop.
    while (reads.load() < 8)
        std::this_thread::yield();
    // Set last, since it ends the readers' loops. They are joined before the function returns
    // because they use its locals by reference.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(badReads.load(), 0);
    // With the writer finished, the last text written has to be the one that stays.
    EXPECT_EQ(ReadString(metadata, "lock_context"), "ctx-" + std::to_string(kWrites - 1));
}

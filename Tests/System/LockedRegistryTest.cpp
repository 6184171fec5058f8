/*
 * Checks a registry that maps names to objects and a list of adapters that are detached together,
 * both also under use from several threads. The registry cases cover refused names, copied names
 * and lookups racing with a caller who holds the registry's lock across a test and insert. The
 * list cases use an adapter that appends its tag to a shared text when detached, so the text shows
 * which adapters were detached and in what order. ReleaseAll empties and closes the list, and a
 * later Add has no effect. The objects belong to the tests, which pass plain addresses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/System/CLockedNamedRegistry.h"
#include "Vantry/System/CLockedPointerList.h"

using Vantry::Core::CAutoLock;
using Vantry::System::CLockedNamedRegistry;
using Vantry::System::CLockedPointerList;
using Vantry::System::IObjectAdapter;

namespace {

TEST(LockedNamedRegistryTest, FirstInsertWinsAndBadNamesAreRefused)
{
    CLockedNamedRegistry registry;
    int first = 0;
    int second = 0;
    EXPECT_TRUE(registry.Insert("Class_1", &first));
    EXPECT_FALSE(registry.Insert("Class_1", &second));
    // The refused insert leaves the stored pointer as it was.
    EXPECT_EQ(registry.Find("Class_1"), &first);

    EXPECT_FALSE(registry.Insert(nullptr, &first));
    EXPECT_FALSE(registry.Insert("", &first));
    EXPECT_EQ(registry.Find(nullptr), nullptr);
    EXPECT_EQ(registry.Find(""), nullptr);
    EXPECT_EQ(registry.Find("class_1"), nullptr); // case-sensitive
}

TEST(LockedNamedRegistryTest, NameIsCopied)
{
    CLockedNamedRegistry registry;
    int object = 0;
    std::string name = "Transient";
    registry.Insert(name.c_str(), &object);
    // Both texts have nine characters, so the string can overwrite its buffer in place. A registry
    // that had kept the caller's pointer would now hold the changed name.
    name = "Changed!!";
    EXPECT_EQ(registry.Find("Transient"), &object);
}

TEST(LockedNamedRegistryTest, FindersNeverSeeAHalfInsertedEntry)
{
    CLockedNamedRegistry registry;
    constexpr int kNames = 2000;
    std::vector<int> objects(kNames);
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};

    auto finder = [&] {
        while (!done) {
            for (int i = 0; i < kNames; i += 7) {
                void* found = registry.Find(("n" + std::to_string(i)).c_str());
                // Null is a valid answer while the name has not been inserted yet; a pointer to
                // another object is what counts as a mismatch.
                if (found && found != &objects[static_cast<size_t>(i)])
                    ++mismatches;
            }
        }
    };
    std::thread f1(finder);
    std::thread f2(finder);
    std::thread inserter([&] {
        for (int i = 0; i < kNames; ++i) {
            // The caller's locked test-and-insert step.
            CAutoLock lock(registry.GetLock());
            // This thread already holds the registry's lock here, so any locking inside Find and
            // Insert has to admit the holder again.
            if (!registry.Find(("n" + std::to_string(i)).c_str()))
                registry.Insert(("n" + std::to_string(i)).c_str(), &objects[static_cast<size_t>(i)]);
        }
        // The finders loop until this is set; without it their joins below would not return.
        done = true;
    });
    inserter.join();
    f1.join();
    f2.join();

    EXPECT_EQ(mismatches, 0);
    for (int i = 0; i < kNames; ++i)
        ASSERT_EQ(registry.Find(("n" + std::to_string(i)).c_str()), &objects[static_cast<size_t>(i)]);
}

class CAdapter : public IObjectAdapter
{
public:
    CAdapter(std::string& log, char tag, CLockedPointerList* pLeaveOnDetach = nullptr)
        : m_Log(log), m_Id(tag), m_pLeaveOnDetach(pLeaveOnDetach)
    {
    }
    void Detach() override
    {
        m_Log += m_Id;
        // Calls back into the list while ReleaseAll is still walking it, so the walk must cope
        // with an entry leaving and with re-entry on the same thread.
        if (m_pLeaveOnDetach)
            m_pLeaveOnDetach->Remove(this);
    }
    std::string& m_Log;
    char m_Id;
    CLockedPointerList* m_pLeaveOnDetach;
};

TEST(LockedPointerListTest, RemoveTakesEveryOccurrence)
{
    std::string log;
    CLockedPointerList list;
    CAdapter a(log, 'A'), b(log, 'B');
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    list.Remove(&a);
    EXPECT_EQ(list.GetCount(), 1);
    // Both entries of A are gone, so B alone is detached. This also empties the list before the
    // adapters, which are declared after it and therefore destroyed first.
    list.ReleaseAll();
    EXPECT_EQ(log, "B");
}

TEST(LockedPointerListTest, ReleaseAllDetachesInOrderWithoutDeletingAndCloses)
{
    std::string log;
    CLockedPointerList list;
    CAdapter a(log, 'A'), b(log, 'B', &list), c(log, 'C');
    list.Add(&a);
    list.Add(&b); // leaves the list while it detaches, on the same thread
    list.Add(&c);

    list.ReleaseAll();
    EXPECT_EQ(log, "ABC");
    EXPECT_TRUE(list.IsClosed());
    EXPECT_EQ(list.GetCount(), 0);

    // Adapters destroyed later (static destruction) still leave the list safely.
    list.Remove(&a);
    // A closed list drops the adapter: the count stays 0 and the second ReleaseAll adds nothing to
    // the log.
    list.Add(&a);
    EXPECT_EQ(list.GetCount(), 0);
    list.ReleaseAll();
    EXPECT_EQ(log, "ABC");
}

TEST(LockedPointerListTest, EmptyListAndDestructorRelease)
{
    std::string log;
    {
        CLockedPointerList empty;
        empty.ReleaseAll();
        EXPECT_TRUE(empty.IsClosed());
    }
    // Declared outside the inner scope, so the adapter is still alive when the list's destructor
    // detaches it.
    CAdapter a(log, 'A');
    {
        CLockedPointerList list;
        list.Add(&a);
    }
    EXPECT_EQ(log, "A");
}

TEST(LockedPointerListTest, AddAndRemoveFromSeveralThreads)
{
    std::string log;
    CLockedPointerList list;
    std::vector<CAdapter> adapters;
    // The list is given addresses of these elements, so all eight are in place before the first
    // thread starts and the vector does not grow afterwards.
    adapters.reserve(8);
    for (int i = 0; i < 8; ++i)
        adapters.emplace_back(log, static_cast<char>('a' + i));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread handles its own adapter. Remove takes every occurrence, so the 200
                // rounds leave nothing behind and the last Add accounts for one entry per thread,
                // 8 in all.
                list.Add(&adapters[static_cast<size_t>(t)]);
                list.Remove(&adapters[static_cast<size_t>(t)]);
            }
            list.Add(&adapters[static_cast<size_t>(t)]);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(list.GetCount(), 8);
    list.ReleaseAll();
    // The order of the final Adds depends on the scheduler, so the length is checked and not the
    // text.
    EXPECT_EQ(log.size(), 8u);
}

} // namespace

/*
 * Runs CSnapshotIndex beside a std::map that receives the same changes and compares the two by
 * cell pointer. A cell pool makes the cells and supplies the hash function, so one set of checks
 * can run with well spread, partly equal and fully colliding hashes. One test mixes puts,
 * replacements and removals; another shares an index, changes both sides and measures how much
 * stays common; the last covers empty indexes. In the first two, the pool is declared before the
 * indexes and so outlives them, which keeps the cells they point to alive.
 */
#include "Vantry/Serialization/CSharedDataBuffer.h"
#include "Vantry/Serialization/CSnapshotIndex.h"
#include "Support/KernelVariants.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace Vantry::Serialization;

namespace {

// Cells made for a test; the index holds them without shares, the pool holds one each.
class CCellPool
{
public:
    explicit CCellPool(std::function<uint64_t(const std::string&)> hash) : m_hash(std::move(hash)) {}
    CCellPool(const CCellPool&) = delete;
    CCellPool& operator=(const CCellPool&) = delete;
    ~CCellPool()
    {
        // Replaced and removed cells are released only here, so pointers returned by Put and
        // Remove can still be compared during the test.
        for (CSharedDataBuffer* pCell : m_cells)
            pCell->ReleaseShare();
    }

    // Makes a new cell on each call, even for a name used before, so comparing pointers tells a
    // replacement from the cell it replaced.
    CSharedDataBuffer* Make(const std::string& name)
    {
        m_cells.push_back(CSharedDataBuffer::Create(name.c_str(), m_hash(name), nullptr));
        return m_cells.back();
    }
    uint64_t Hash(const std::string& name) const { return m_hash(name); }

private:
    std::function<uint64_t(const std::string&)> m_hash;
    std::vector<CSharedDataBuffer*> m_cells;
};

using Reference = std::map<std::string, CSharedDataBuffer*>;

// Compares lookup, count and iteration with the reference. Names absent from the reference must
// give null, so passing the full name list tests misses as well as hits.
void ExpectHolds(const CSnapshotIndex& index, const Reference& reference, const CCellPool& pool,
                 const std::vector<std::string>& names)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(index.GetCount(), reference.size());
    // Find as dispatched and with each way of counting this processor has.
    using ECounting = CSnapshotIndex::ECounting;
    const auto countings = TestSupport::RunnableVariants<ECounting>("snapshot index lookup",
        {{"software count", ECounting::Software}, {"population count", ECounting::Processor}},
        [](ECounting counting) { return counting == ECounting::Software || CSnapshotIndex::HasProcessorCounting(); });
    for (const std::string& name : names)
    {
        const auto it = reference.find(name);
        CSharedDataBuffer* const pExpected = it != reference.end() ? it->second : nullptr;
        EXPECT_EQ(index.Find(name.c_str(), pool.Hash(name)), pExpected) << name;
        for (const auto& counting : countings)
            EXPECT_EQ(index.FindCounting(counting.kernel, name.c_str(), pool.Hash(name)), pExpected)
                << name << " " << counting.name;
    }
    std::set<CSharedDataBuffer*> visited;
    // insert reports false for a cell seen before, so a repeated visit fails here, while the set
    // comparison below catches missing or foreign cells.
    index.ForEach([&](CSharedDataBuffer* pCell) { EXPECT_TRUE(visited.insert(pCell).second); });
    std::set<CSharedDataBuffer*> expected;
    for (const auto& entry : reference)
        expected.insert(entry.second);
    EXPECT_EQ(visited, expected);
}

struct HashCase
{
    // Also compared as text in the sharing test, where "full collisions" lifts the limit on
    // visited cells, so both places must change together.
    const char* what;
    // Shifting left by 40 leaves the low 40 bits zero and keeps 24 bits of the name hash on top.
    // The remainder by 3 leaves only the hashes 0, 1 and 2, so names must be told apart by their
    // text.
    std::function<uint64_t(const std::string&)> hash;
};

// Real keys, keys that agree in their low levels, and keys that collide in all 64 bits.
const HashCase kHashCases[] = {
    {"name hashes", [](const std::string& name) { return CSnapshotIndex::HashName(name.c_str()); }},
    {"same low bits", [](const std::string& name) { return CSnapshotIndex::HashName(name.c_str()) << 40; }},
    {"full collisions", [](const std::string& name) { return CSnapshotIndex::HashName(name.c_str()) % 3; }},
};

TEST(SnapshotIndex, PutReplaceAndRemoveMatchAMap)
{
    for (const HashCase& hashCase : kHashCases)
    {
        SCOPED_TRACE(hashCase.what);
        CCellPool pool(hashCase.hash);
        std::vector<std::string> names;
        for (int i = 0; i < 600; ++i)
            names.push_back("p" + std::to_string(i));
        // The fixed seed repeats the same sequence of operations in each run and for each hash
        // case.
        std::mt19937 random(47);
        CSnapshotIndex index;
        Reference reference;
        for (int round = 0; round < 4000; ++round)
        {
            // 4000 rounds over 600 names touch a name nearly seven times on average, so replacing,
            // removing and adding again all occur.
            const std::string& name = names[random() % names.size()];
            if (random() % 3 == 0)
            {
                const auto it = reference.find(name);
                EXPECT_EQ(index.Remove(name.c_str(), pool.Hash(name)), it != reference.end() ? it->second : nullptr);
                reference.erase(name);
                continue;
            }
            CSharedDataBuffer* pCell = pool.Make(name);
            const auto it = reference.find(name);
            // The old cell is read through the iterator before the next line overwrites that map
            // entry.
            EXPECT_EQ(index.Put(pCell), it != reference.end() ? it->second : nullptr);
            reference[name] = pCell;
            if (round % 500 == 0)
                ExpectHolds(index, reference, pool, names);
        }
        ExpectHolds(index, reference, pool, names);
        // Goes over all names, including those already absent, so the index must end up empty.
        for (const std::string& name : names)
            index.Remove(name.c_str(), pool.Hash(name));
        EXPECT_EQ(index.GetCount(), 0u);
        EXPECT_EQ(index.Find("p1", pool.Hash("p1")), nullptr);
    }
}

TEST(SnapshotIndex, SharedIndexesCopyOnlyThePathOfAChange)
{
    for (const HashCase& hashCase : kHashCases)
    {
        SCOPED_TRACE(hashCase.what);
        CCellPool pool(hashCase.hash);
        std::vector<std::string> names;
        Reference baseReference;
        CSnapshotIndex base;
        for (int i = 0; i < 2000; ++i)
        {
            names.push_back("dsp.param_" + std::to_string(i));
            baseReference[names.back()] = pool.Make(names.back());
            base.Put(baseReference[names.back()]);
        }

        // Copies the pointers, not the cells: both references name the same cells until one is
        // changed.
        Reference reference = baseReference;
        CSnapshotIndex index;
        index.ShareAll(base);
        reference["dsp.param_1234"] = pool.Make("dsp.param_1234");
        // Put must return the cell that base still holds, and the two checks below show that base
        // did not change with it.
        EXPECT_EQ(index.Put(reference["dsp.param_1234"]), baseReference["dsp.param_1234"]);
        ExpectHolds(index, reference, pool, names);
        ExpectHolds(base, baseReference, pool, names);

        // Only the cells outside the shared nodes are visited one by one.
        size_t visited = 0;
        size_t skipped = 0;
        std::vector<const void*> shared;
        // The callbacks take a void pointer instead of captures, so the counters travel together
        // through this struct.
        struct Counts
        {
            size_t* pVisited;
            size_t* pSkipped;
            std::vector<const void*>* pShared;
        } counts{&visited, &skipped, &shared};
        index.VisitNotShared(
            base, [](CSharedDataBuffer*, void* p) { ++*static_cast<Counts*>(p)->pVisited; },
            [](const void* pNode, size_t count, void* p) {
                *static_cast<Counts*>(p)->pSkipped += count;
                static_cast<Counts*>(p)->pShared->push_back(pNode);
            },
            &counts);
        // Each cell must be counted once, either visited singly or as part of a shared node: 2000
        // in total.
        EXPECT_EQ(visited + skipped, reference.size());
        // With 2000 names on three hash values, at least one value carries 667 names or more, so
        // the limit of 64 is not asked of that case.
        if (std::string(hashCase.what) != "full collisions")
        {
            EXPECT_LE(visited, 64u);
        }
        size_t inShared = 0;
        for (const void* pNode : shared)
            CSnapshotIndex::ForEachInShared(pNode, [](CSharedDataBuffer*, void* p) { ++*static_cast<size_t*>(p); },
                                            &inShared);
        // Walking the collected nodes must yield as many cells as their reported counts add up to.
        EXPECT_EQ(inShared, skipped);

        // Changes to either after sharing stay in that one.
        reference["added"] = pool.Make("added");
        index.Put(reference["added"]);
        index.Remove("dsp.param_7", pool.Hash("dsp.param_7"));
        reference.erase("dsp.param_7");
        base.Remove("dsp.param_8", pool.Hash("dsp.param_8"));
        baseReference.erase("dsp.param_8");
        // Makes the check on base look up "added" too, where it must be missing. Likewise
        // "dsp.param_7" must remain in base and "dsp.param_8" in index.
        names.push_back("added");
        ExpectHolds(index, reference, pool, names);
        ExpectHolds(base, baseReference, pool, names);
    }
}

TEST(SnapshotIndex, EmptyIndexes)
{
    CSnapshotIndex index;
    CSnapshotIndex other;
    EXPECT_EQ(index.GetCount(), 0u);
    EXPECT_EQ(index.Find("a", CSnapshotIndex::HashName("a")), nullptr);
    EXPECT_EQ(index.Remove("a", CSnapshotIndex::HashName("a")), nullptr);
    index.ShareAll(other);
    int visits = 0;
    // Both callbacks raise the same counter, so zero means that neither a cell nor a shared node
    // was reported.
    index.VisitNotShared(
        other, [](CSharedDataBuffer*, void* p) { ++*static_cast<int*>(p); },
        [](const void*, size_t, void* p) { ++*static_cast<int*>(p); }, &visits);
    EXPECT_EQ(visits, 0);
}

} // namespace

#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantry::Serialization {

class CSharedDataBuffer;

// The cells of one snapshot, keyed by the names the cells carry: a persistent hash trie of
// 64-way nodes over the names' hashes. Nodes are shared between indexes by reference count and
// copied along the path of a change, so an index made from another one costs memory only for
// the names it changes. The index holds the cells without shares: its owner holds one share of
// every cell it enters.
class CSnapshotIndex
{
public:
    // The trie key of a name: FNV-1a 64 folded as h ^ (h >> 32), which keeps all 64 bits apart.
    static uint64_t HashName(const char* name);

    CSnapshotIndex() = default;
    CSnapshotIndex(const CSnapshotIndex&) = delete;
    CSnapshotIndex& operator=(const CSnapshotIndex&) = delete;
    ~CSnapshotIndex();

    size_t GetCount() const;
    // The cell held under the name (with its key), or null.
    CSharedDataBuffer* Find(const char* name, uint64_t hash) const;
    // The two ways a lookup counts the slots below a branch: Find takes the processor's
    // population-count instruction where it has one. For tests, which run each against the other.
    enum class ECounting
    {
        Software,
        Processor
    };
    static bool HasProcessorCounting();
    // Find, counting as given; Processor only where HasProcessorCounting().
    CSharedDataBuffer* FindCounting(ECounting counting, const char* name, uint64_t hash) const;
    // Enters the cell under its own name; returns the cell it replaced (maybe the same one), or null.
    CSharedDataBuffer* Put(CSharedDataBuffer* pCell);
    // Returns the cell removed, or null.
    CSharedDataBuffer* Remove(const char* name, uint64_t hash);
    // Forgets every cell and node.
    void Clear();

    // Every cell, in the trie's order.
    template <class TVisit>
    void ForEach(TVisit visit) const
    {
        if (m_pRoot != nullptr)
            ForEachIn(m_pRoot, &Thunk<TVisit>, &visit);
    }

    // Becomes a copy of the other index that shares all its nodes.
    void ShareAll(const CSnapshotIndex& other);

    // Visits this index's cells, skipping the subtrees it shares with the other index; those go
    // to skipped whole (their entry count and an opaque handle for ForEachInShared).
    using Visit = void (*)(CSharedDataBuffer* pCell, void* pArgument);
    using Skip = void (*)(const void* pShared, size_t count, void* pArgument);
    void VisitNotShared(const CSnapshotIndex& other, Visit visit, Skip skip, void* pArgument) const;
    // Every cell of a subtree handed to Skip.
    static void ForEachInShared(const void* pShared, Visit visit, void* pArgument);

    // Internal: a trie node.
    struct Node;

private:

    template <class TVisit>
    static void Thunk(CSharedDataBuffer* pCell, void* pArgument)
    {
        (*static_cast<TVisit*>(pArgument))(pCell);
    }
    static void ForEachIn(const Node* pNode, Visit visit, void* pArgument);

    Node* m_pRoot = nullptr;
};

} // namespace Vantry::Serialization

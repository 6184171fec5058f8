/*
 * Keeps cells in a tree that several indexes can share, branching on 6 bits of the name's hash at
 * each level, lowest bits first. A lookup follows the hash down to a cell and then compares the
 * name. A change calls MakeOwn on the nodes along its path, which copies those that others also
 * refer to, so the other indexes keep seeing the old tree. Copying or freeing a node adjusts the
 * reference counts of its child nodes, but cells are not counted here: Put and Remove hand back
 * the cell that left, and its share is the owner's to settle.
 */
#include "Vantry/Serialization/CSnapshotIndex.h"

#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Serialization/CSharedDataBuffer.h"

#include <algorithm>
#include <new>

namespace Vantry::Serialization {

// A node of 64 branches over 6 bits of the key (a bitmap of the used ones and one slot for
// each), or, once the 64 bits are used up, a plain list of cells whose keys are all equal.
// A slot holds a cell, or a child node tagged by its lowest bit. A child node holds at least
// two cells. A node is changed in place only while its owner holds its one reference.
struct CSnapshotIndex::Node
{
    // Counts the index roots and parent slots that point here. It is mutable because Release drops
    // references through const pointers.
    mutable uint32_t refs;
    // Stays 0 in a list node, whose slots are found by walking them and not by branch.
    uint64_t bitmap;
    uint32_t size; // cells in the subtree
    uint16_t count;
    uint16_t capacity;

    // The slots start directly behind the node, in the block that Allocate sized for them.
    uintptr_t* Slots() { return reinterpret_cast<uintptr_t*>(this + 1); }
    const uintptr_t* Slots() const { return reinterpret_cast<const uintptr_t*>(this + 1); }
};

namespace {

using Node = CSnapshotIndex::Node;

constexpr unsigned kBits = 6;
constexpr unsigned kKeyBits = 64;
constexpr uint32_t kBranches = 1u << kBits;

bool IsNode(uintptr_t slot)
{
    // Cells and nodes come from operator new, whose alignment leaves the lowest address bit 0, so
    // that bit is free to mark a node.
    return (slot & 1) != 0;
}

Node* AsNode(uintptr_t slot)
{
    return reinterpret_cast<Node*>(slot & ~uintptr_t(1));
}

CSharedDataBuffer* AsCell(uintptr_t slot)
{
    return reinterpret_cast<CSharedDataBuffer*>(slot);
}

uintptr_t FromNode(const Node* pNode)
{
    return reinterpret_cast<uintptr_t>(pNode) | 1;
}

uintptr_t FromCell(const CSharedDataBuffer* pCell)
{
    return reinterpret_cast<uintptr_t>(pCell);
}

bool IsList(unsigned shift)
{
    // Branching levels have shifts 0, 6 and so on up to 60, where 4 bits are left; the next shift,
    // 66, means a list.
    return shift >= kKeyBits;
}

uint64_t BitOf(uint64_t hash, unsigned shift)
{
    // Key 71 gives branch 7 at shift 0 (71 & 63) and branch 1 at shift 6 (71 >> 6).
    return uint64_t(1) << ((hash >> shift) & (kBranches - 1));
}

// Bits set, counted inline: for a target without a population-count instruction
// std::popcount is a library call.
unsigned CountBits(uint64_t bits)
{
    // Adds up neighbouring bits in pairs, then in fours, then in bytes; the multiplication gathers
    // all byte sums in the top byte. For 0xFF the steps give 0xAA, 0x44 and 0x08, so the result is
    // 8.
    bits = bits - ((bits >> 1) & 0x5555555555555555u);
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    return static_cast<unsigned>((((bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu) * 0x0101010101010101u) >> 56);
}

unsigned PositionOf(uint64_t bitmap, uint64_t bit)
{
    // Slots are packed in branch order, so a branch's slot number is the count of used branches
    // below it: bitmap 10110 and bit 10000 leave 00110, position 2. For an unused branch this is
    // where its slot would go in.
    return CountBits(bitmap & (bit - 1));
}

// Names are short: an inline loop beats the library call.
bool SameName(const char* first, const char* second)
{
    while (*first == *second)
    {
        if (*first == '\0')
            return true;
        ++first;
        ++second;
    }
    return false;
}

bool Holds(const CSharedDataBuffer* pCell, const char* name, uint64_t hash)
{
    // The key comparison rules out most cells cheaply; the name must still be compared, because
    // different names can have equal keys.
    return pCell->GetHash() == hash && SameName(pCell->GetName(), name);
}

Node* Allocate(uint32_t capacity)
{
    void* pMemory = ::operator new(sizeof(Node) + capacity * sizeof(uintptr_t));
    return new (pMemory) Node{1, 0, 0, 0, static_cast<uint16_t>(capacity)};
}

void Release(const Node* pNode)
{
    if (--pNode->refs != 0)
        return;
    // Runs just when the last reference is gone, as the node's own references to its children end
    // with it. Cells are left alone.
    for (unsigned i = 0; i < pNode->count; ++i)
        if (IsNode(pNode->Slots()[i]))
            Release(AsNode(pNode->Slots()[i]));
    pNode->~Node();
    ::operator delete(const_cast<Node*>(pNode));
}

// Makes the node the caller's own, with room for at least capacity slots: a copy when it is
// shared or too small.
void MakeOwn(Node*& pNode, uint32_t capacity)
{
    if (pNode->refs == 1 && pNode->capacity >= capacity)
        return;
    Node* pCopy = Allocate(std::max<uint32_t>(capacity, pNode->count));
    pCopy->bitmap = pNode->bitmap;
    pCopy->size = pNode->size;
    pCopy->count = pNode->count;
    std::copy_n(pNode->Slots(), pNode->count, pCopy->Slots());
    // Both nodes now point at the same children, so each child gains a reference. This must come
    // before Release, which may free the old node and drop its references to them.
    for (unsigned i = 0; i < pCopy->count; ++i)
        if (IsNode(pCopy->Slots()[i]))
            ++AsNode(pCopy->Slots()[i])->refs;
    Release(pNode);
    pNode = pCopy;
}

uint32_t GrownCapacity(const Node* pNode)
{
    // Doubles the room up to 64 slots but gives at least one more than is used: capacity 2 becomes
    // 4, and 40 becomes 64.
    return std::max<uint32_t>(pNode->count + 1u, std::min<uint32_t>(pNode->capacity * 2u, kBranches));
}

void InsertSlot(Node*& pNode, unsigned position, uintptr_t slot)
{
    MakeOwn(pNode, pNode->count + 1u);
    uintptr_t* pSlots = pNode->Slots();
    // Source and target overlap and the slots move up, so they are copied from the back. The
    // caller sets the bitmap bit, since a list node has none.
    std::copy_backward(pSlots + position, pSlots + pNode->count, pSlots + pNode->count + 1);
    pSlots[position] = slot;
    ++pNode->count;
    ++pNode->size;
}

void EraseSlot(Node*& pNode, unsigned position)
{
    // Nothing shared may be shifted in place, so the node is made our own first. The caller clears
    // the bitmap bit.
    MakeOwn(pNode, pNode->count);
    uintptr_t* pSlots = pNode->Slots();
    std::copy(pSlots + position + 1, pSlots + pNode->count, pSlots + position);
    --pNode->count;
    --pNode->size;
}

// A node holding the two cells of different names, at the level of the shift.
Node* MakePair(CSharedDataBuffer* pFirst, CSharedDataBuffer* pSecond, unsigned shift)
{
    Node* pNode = Allocate(2);
    pNode->size = 2;
    if (IsList(shift))
    {
        pNode->count = 2;
        pNode->Slots()[0] = FromCell(pFirst);
        pNode->Slots()[1] = FromCell(pSecond);
        return pNode;
    }
    const uint64_t firstBit = BitOf(pFirst->GetHash(), shift);
    const uint64_t secondBit = BitOf(pSecond->GetHash(), shift);
    // Keys that agree on these 6 bits go down together through a node with one slot. Keys 1 and 65
    // share branch 1 at shift 0 and part at shift 6 into branches 0 and 1.
    if (firstBit == secondBit)
    {
        pNode->bitmap = firstBit;
        pNode->count = 1;
        pNode->Slots()[0] = FromNode(MakePair(pFirst, pSecond, shift + kBits));
        return pNode;
    }
    pNode->bitmap = firstBit | secondBit;
    pNode->count = 2;
    // The lower branch must come first, or PositionOf would lead to the wrong cell.
    const bool firstLow = firstBit < secondBit;
    pNode->Slots()[0] = FromCell(firstLow ? pFirst : pSecond);
    pNode->Slots()[1] = FromCell(firstLow ? pSecond : pFirst);
    return pNode;
}

// One loop serves both ways of counting. It is forced inline so that the built-in count is
// compiled inside FindInCounting, where the popcnt instruction is enabled.
template <bool kPopulationCount>
[[gnu::always_inline]] inline CSharedDataBuffer* FindInWith(const Node* pNode, const char* name, uint64_t hash,
                                                            unsigned shift)
{
    for (;; shift += kBits)
    {
        if (IsList(shift))
        {
            for (unsigned i = 0; i < pNode->count; ++i)
                if (Holds(AsCell(pNode->Slots()[i]), name, hash))
                    return AsCell(pNode->Slots()[i]);
            return nullptr;
        }
        const uint64_t bit = BitOf(hash, shift);
        if ((pNode->bitmap & bit) == 0)
            return nullptr;
        const uint64_t below = pNode->bitmap & (bit - 1);
        const unsigned position =
            kPopulationCount ? static_cast<unsigned>(__builtin_popcountll(below)) : CountBits(below);
        const uintptr_t slot = pNode->Slots()[position];
        // A cell can sit above the level where its key would be used up, so reaching one proves
        // just that the bits so far agree; Holds checks the rest.
        if (!IsNode(slot))
            return Holds(AsCell(slot), name, hash) ? AsCell(slot) : nullptr;
        pNode = AsNode(slot);
    }
}

// May run just on a processor that has popcnt; elsewhere the instruction is illegal.
[[gnu::target("popcnt")]] CSharedDataBuffer* FindInCounting(const Node* pNode, const char* name, uint64_t hash,
                                                           unsigned shift)
{
    return FindInWith<true>(pNode, name, hash, shift);
}

// Read at start-up; until then (static initialisers of other files) lookups count in software.
const bool s_hasPopulationCount = CSnapshotIndex::HasProcessorCounting();

// Every read goes through here: on a processor with a population-count instruction the slots
// below a branch are counted in one instruction.
CSharedDataBuffer* FindIn(const Node* pNode, const char* name, uint64_t hash, unsigned shift)
{
    if (s_hasPopulationCount)
        return FindInCounting(pNode, name, hash, shift);
    return FindInWith<false>(pNode, name, hash, shift);
}

// Returns whether a cell was added; a cell of the same name is replaced and handed back.
bool Insert(Node*& pNode, CSharedDataBuffer* pCell, unsigned shift, CSharedDataBuffer*& pReplaced)
{
    const uint64_t hash = pCell->GetHash();
    if (IsList(shift))
    {
        for (unsigned i = 0; i < pNode->count; ++i)
        {
            if (Holds(AsCell(pNode->Slots()[i]), pCell->GetName(), hash))
            {
                // The copy keeps the slot order, so index i found before it is still right after
                // it.
                MakeOwn(pNode, pNode->count);
                pReplaced = AsCell(pNode->Slots()[i]);
                pNode->Slots()[i] = FromCell(pCell);
                return false;
            }
        }
        MakeOwn(pNode, pNode->count + 1u);
        InsertSlot(pNode, pNode->count, FromCell(pCell));
        return true;
    }
    const uint64_t bit = BitOf(hash, shift);
    const unsigned position = PositionOf(pNode->bitmap, bit);
    if ((pNode->bitmap & bit) == 0)
    {
        // A full node of our own gets spare room for later inserts. A shared one is left to
        // InsertSlot, which copies it with exactly one slot more.
        if (pNode->refs == 1 && pNode->count == pNode->capacity)
            MakeOwn(pNode, GrownCapacity(pNode));
        InsertSlot(pNode, position, FromCell(pCell));
        pNode->bitmap |= bit;
        return true;
    }
    // The slot is rewritten in each case below, even for a mere replacement, so a shared node has
    // to be copied first.
    MakeOwn(pNode, pNode->count);
    uintptr_t& slot = pNode->Slots()[position];
    if (IsNode(slot))
    {
        Node* pChild = AsNode(slot);
        const bool added = Insert(pChild, pCell, shift + kBits, pReplaced);
        // Insert may have put a copy in place of the child, so the pointer is stored again with
        // its tag.
        slot = FromNode(pChild);
        if (added)
            ++pNode->size;
        return added;
    }
    CSharedDataBuffer* pOld = AsCell(slot);
    if (pOld == pCell || Holds(pOld, pCell->GetName(), hash))
    {
        pReplaced = pOld;
        slot = FromCell(pCell);
        return false;
    }
    // Two different names met in one branch, so both move into a new child that separates them by
    // their later bits, or lists them if their keys are equal.
    slot = FromNode(MakePair(pOld, pCell, shift + kBits));
    ++pNode->size;
    return true;
}

CSharedDataBuffer* RemoveFrom(Node*& pNode, const char* name, uint64_t hash, unsigned shift)
{
    if (IsList(shift))
    {
        for (unsigned i = 0; i < pNode->count; ++i)
        {
            CSharedDataBuffer* pCell = AsCell(pNode->Slots()[i]);
            if (Holds(pCell, name, hash))
            {
                EraseSlot(pNode, i);
                return pCell;
            }
        }
        return nullptr;
    }
    const uint64_t bit = BitOf(hash, shift);
    if ((pNode->bitmap & bit) == 0)
        return nullptr;
    const unsigned position = PositionOf(pNode->bitmap, bit);
    const uintptr_t slot = pNode->Slots()[position];
    if (!IsNode(slot))
    {
        if (!Holds(AsCell(slot), name, hash))
            return nullptr;
        EraseSlot(pNode, position);
        pNode->bitmap &= ~bit;
        return AsCell(slot);
    }
    // Looks before changing: a name that is not there must not cause nodes to be copied. From here
    // on the removal is certain, so size can be lowered without a test.
    if (FindIn(AsNode(slot), name, hash, shift + kBits) == nullptr)
        return nullptr;
    MakeOwn(pNode, pNode->count);
    Node* pChild = AsNode(pNode->Slots()[position]);
    CSharedDataBuffer* pRemoved = RemoveFrom(pChild, name, hash, shift + kBits);
    --pNode->size;
    // A child left with one cell gives it back to this node.
    if (pChild->size == 1 && !IsNode(pChild->Slots()[0]))
    {
        // Keeps the rule that a child holds at least two cells. Since each level does this on the
        // way back, a chain of one-slot nodes folds up step by step. Release frees the node but
        // not the cell moved out of it.
        pNode->Slots()[position] = pChild->Slots()[0];
        Release(pChild);
    }
    else
    {
        pNode->Slots()[position] = FromNode(pChild);
    }
    return pRemoved;
}

void VisitNodes(const Node* pNode, const Node* pOther, unsigned shift, CSnapshotIndex::Visit visit,
                CSnapshotIndex::Skip skip, void* pArgument)
{
    // The same node on both sides means the same cells below it, so the subtree is reported in one
    // call without being walked.
    if (pNode == pOther)
    {
        skip(pNode, pNode->size, pArgument);
        return;
    }
    unsigned position = 0;
    const bool list = IsList(shift);
    // Each round clears the lowest set bit and moves one slot on, which keeps branch and slot in
    // step. A list has no bits, so position alone ends its loop.
    for (uint64_t bits = pNode->bitmap; list ? position < pNode->count : bits != 0; bits &= bits - 1, ++position)
    {
        const uintptr_t slot = pNode->Slots()[position];
        if (!IsNode(slot))
        {
            // A cell lying directly in a node that differs is visited even if the other index
            // holds the same cell there.
            visit(AsCell(slot), pArgument);
            continue;
        }
        const Node* pOtherChild = nullptr;
        const uint64_t bit = bits & (~bits + 1);
        if (pOther != nullptr && (pOther->bitmap & bit) != 0)
        {
            // The slot is looked up by branch, because the two bitmaps may differ and put the same
            // branch at different positions. If the other side has a cell here, pOtherChild stays
            // null and the whole subtree is visited.
            const uintptr_t otherSlot = pOther->Slots()[PositionOf(pOther->bitmap, bit)];
            if (IsNode(otherSlot))
                pOtherChild = AsNode(otherSlot);
        }
        VisitNodes(AsNode(slot), pOtherChild, shift + kBits, visit, skip, pArgument);
    }
}

} // namespace

uint64_t CSnapshotIndex::HashName(const char* name)
{
    static_assert(sizeof(size_t) == sizeof(uint64_t));
    return CoreUtilities::HashTextKey(name);
}

CSnapshotIndex::~CSnapshotIndex()
{
    Clear();
}

size_t CSnapshotIndex::GetCount() const
{
    return m_pRoot != nullptr ? m_pRoot->size : 0;
}

CSharedDataBuffer* CSnapshotIndex::Find(const char* name, uint64_t hash) const
{
    return m_pRoot != nullptr ? FindIn(m_pRoot, name, hash, 0) : nullptr;
}

bool CSnapshotIndex::HasProcessorCounting()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}

CSharedDataBuffer* CSnapshotIndex::FindCounting(ECounting counting, const char* name, uint64_t hash) const
{
    if (m_pRoot == nullptr)
        return nullptr;
    if (counting == ECounting::Processor)
        return FindInCounting(m_pRoot, name, hash, 0);
    return FindInWith<false>(m_pRoot, name, hash, 0);
}

CSharedDataBuffer* CSnapshotIndex::Put(CSharedDataBuffer* pCell)
{
    if (m_pRoot == nullptr)
    {
        // The root may hold a single cell, unlike a child node; the second slot leaves room for
        // the next insert.
        m_pRoot = Allocate(2);
        m_pRoot->bitmap = BitOf(pCell->GetHash(), 0);
        m_pRoot->count = 1;
        m_pRoot->size = 1;
        m_pRoot->Slots()[0] = FromCell(pCell);
        return nullptr;
    }
    CSharedDataBuffer* pReplaced = nullptr;
    Insert(m_pRoot, pCell, 0, pReplaced);
    return pReplaced;
}

CSharedDataBuffer* CSnapshotIndex::Remove(const char* name, uint64_t hash)
{
    if (m_pRoot == nullptr)
        return nullptr;
    CSharedDataBuffer* pRemoved = RemoveFrom(m_pRoot, name, hash, 0);
    // An emptied root is freed, so an index without cells has a null root.
    if (m_pRoot->size == 0)
        Clear();
    return pRemoved;
}

void CSnapshotIndex::Clear()
{
    if (m_pRoot != nullptr)
        Release(m_pRoot);
    m_pRoot = nullptr;
}

void CSnapshotIndex::ShareAll(const CSnapshotIndex& other)
{
    Clear();
    m_pRoot = other.m_pRoot;
    // Takes the same time for an index of whatever size. With the extra reference, the next change
    // through either index copies the root instead of altering it.
    if (m_pRoot != nullptr)
        ++m_pRoot->refs;
}

void CSnapshotIndex::VisitNotShared(const CSnapshotIndex& other, Visit visit, Skip skip, void* pArgument) const
{
    // If the other index is empty its root is null, which matches no node, so every cell is
    // visited.
    if (m_pRoot != nullptr)
        VisitNodes(m_pRoot, other.m_pRoot, 0, visit, skip, pArgument);
}

void CSnapshotIndex::ForEachInShared(const void* pShared, Visit visit, void* pArgument)
{
    // The handle is the node pointer that VisitNodes gave to skip, so it is good just as long as
    // an index still refers to that node.
    ForEachIn(static_cast<const Node*>(pShared), visit, pArgument);
}

void CSnapshotIndex::ForEachIn(const Node* pNode, Visit visit, void* pArgument)
{
    // Going by slots instead of bitmap bits lets the same loop serve branching nodes and lists.
    for (unsigned i = 0; i < pNode->count; ++i)
    {
        const uintptr_t slot = pNode->Slots()[i];
        if (IsNode(slot))
            ForEachIn(AsNode(slot), visit, pArgument);
        else
            visit(AsCell(slot), pArgument);
    }
}

} // namespace Vantry::Serialization

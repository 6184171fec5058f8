#pragma once

// A list of registration slots that one thread can walk while others add and remove
// entries: nodes are never freed while the list lives (a removed node is reused), and a
// reader validates what it read against the node's generation. The walk neither allocates
// nor waits. Payload fields are atomics, read with acquire loads.

#include <atomic>
#include <cstdint>
#include <mutex>

template <class T>
class TAUSlotList
{
public:
    struct SNode
    {
        std::atomic<uint32_t> state{kFree};
        std::atomic<uint32_t> generation{0};
        T payload;
        SNode* next = nullptr;
    };

    TAUSlotList() = default;
    TAUSlotList(const TAUSlotList&) = delete;
    TAUSlotList& operator=(const TAUSlotList&) = delete;
    ~TAUSlotList()
    {
        SNode* node = mHead.load(std::memory_order_acquire);
        while (node)
        {
            SNode* next = node->next;
            delete node;
            node = next;
        }
    }

    // Fills a free slot (made when there is none) and publishes it.
    template <class F>
    SNode* Add(F fill)
    {
        std::lock_guard<std::mutex> guard(mWriteLock);
        SNode* node = mHead.load(std::memory_order_relaxed);
        while (node && node->state.load(std::memory_order_relaxed) != kFree)
            node = node->next;
        if (!node)
        {
            node = new SNode;
            node->state.store(kWriting, std::memory_order_relaxed);
            node->next = mHead.load(std::memory_order_relaxed);
            mHead.store(node, std::memory_order_release);
        }
        node->state.store(kWriting, std::memory_order_release);
        node->generation.fetch_add(1, std::memory_order_acq_rel);
        fill(node->payload);
        node->state.store(kActive, std::memory_order_release);
        return node;
    }

    // Frees the first active slot whose payload matches; false when none does.
    template <class M>
    bool Remove(M match)
    {
        std::lock_guard<std::mutex> guard(mWriteLock);
        for (SNode* node = mHead.load(std::memory_order_relaxed); node; node = node->next)
        {
            if (node->state.load(std::memory_order_relaxed) == kActive && match(node->payload))
            {
                node->state.store(kWriting, std::memory_order_release);
                node->generation.fetch_add(1, std::memory_order_acq_rel);
                node->state.store(kFree, std::memory_order_release);
                return true;
            }
        }
        return false;
    }

    // Calls visit(node, generation) for each slot that looked active; visit reads the payload
    // and confirms what it read with IsValid.
    template <class F>
    void ForEach(F visit) const
    {
        for (SNode* node = mHead.load(std::memory_order_acquire); node; node = node->next)
        {
            const uint32_t generation = node->generation.load(std::memory_order_acquire);
            if (node->state.load(std::memory_order_acquire) == kActive)
                visit(*node, generation);
        }
    }

    static bool IsValid(const SNode& node, uint32_t generation)
    {
        return node.state.load(std::memory_order_acquire) == kActive &&
               node.generation.load(std::memory_order_acquire) == generation;
    }

private:
    enum : uint32_t
    {
        kFree = 0,
        kWriting = 1,
        kActive = 2
    };

    std::atomic<SNode*> mHead{nullptr};
    std::mutex mWriteLock;
};

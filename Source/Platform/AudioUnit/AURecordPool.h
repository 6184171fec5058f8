#pragma once

// Records that are never given back to the system while the process runs: a record
// taken back goes to a free list for reuse, so a stale pointer to it still reads valid
// memory. T has a member T* nextFree.

#include <mutex>

template <class T>
class TAURecordPool
{
public:
    // A free record, or a new one.
    T* Take()
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (T* record = mFree)
            {
                mFree = record->nextFree;
                record->nextFree = nullptr;
                return record;
            }
        }
        return new T;
    }

    void Give(T* record)
    {
        std::lock_guard<std::mutex> guard(mLock);
        record->nextFree = mFree;
        mFree = record;
    }

private:
    std::mutex mLock;
    T* mFree = nullptr;
};

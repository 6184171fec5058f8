#pragma once

namespace Vantry::System {

// One process-wide T shared by holders: the first holder to acquire makes it, the last one
// to release deletes it. Each holder acquires at most once and releases at destruction.
template <class T, class TLock>
class TSingletonInstance
{
public:
    TSingletonInstance() = default;
    TSingletonInstance(const TSingletonInstance&) = delete;
    TSingletonInstance& operator=(const TSingletonInstance&) = delete;
    ~TSingletonInstance() { Release(); }

    // Makes the object when this is the first holder; later calls of this holder do nothing.
    T& Acquire()
    {
        SShared& shared = Shared();
        shared.lock.Lock();
        if (!m_bAcquired)
        {
            m_bAcquired = true;
            if (shared.count++ == 0)
                shared.pInstance = new T();
        }
        T* pInstance = shared.pInstance;
        shared.lock.Unlock();
        return *pInstance;
    }

    // Deletes the object when this was the last holder.
    void Release()
    {
        if (!m_bAcquired)
            return;
        m_bAcquired = false;
        SShared& shared = Shared();
        shared.lock.Lock();
        if (--shared.count == 0)
        {
            delete shared.pInstance;
            shared.pInstance = nullptr;
        }
        shared.lock.Unlock();
    }

    bool IsAcquired() const { return m_bAcquired; }

    // The object while any holder holds it, else null.
    static T* Peek()
    {
        SShared& shared = Shared();
        shared.lock.Lock();
        T* pInstance = shared.pInstance;
        shared.lock.Unlock();
        return pInstance;
    }

private:
    struct SShared
    {
        TLock lock;
        int count = 0;
        T* pInstance = nullptr;
    };

    static SShared& Shared()
    {
        static SShared s_Shared;
        return s_Shared;
    }

    bool m_bAcquired = false;
};

} // namespace Vantry::System

#pragma once

#include "Vantry/Core/ILock.h"

namespace Vantry::Core {

// Scope guard: locks in the constructor, unlocks in the destructor.
class CAutoLock
{
public:
    explicit CAutoLock(ILock& lock) : m_pLock(&lock) { m_pLock->Lock(); }
    // A null lock makes the guard do nothing.
    explicit CAutoLock(ILock* pLock) : m_pLock(pLock)
    {
        if (m_pLock)
            m_pLock->Lock();
    }
    virtual ~CAutoLock()
    {
        if (m_pLock)
            m_pLock->Unlock();
    }

    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    ILock* m_pLock;
};

} // namespace Vantry::Core

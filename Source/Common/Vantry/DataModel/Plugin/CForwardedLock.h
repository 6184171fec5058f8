#pragma once

#include "Vantry/Core/ILock.h"

namespace Vantry::Audio::Plugin {

// The lock face of a factory: forwards to the lock its factories share (not owned); without
// one, locking does nothing and a try always succeeds.
class CForwardedLock : public virtual Core::ILock
{
public:
    ~CForwardedLock() override = default;

    void Lock() override
    {
        if (m_pLock)
            m_pLock->Lock();
    }

    void Unlock() override
    {
        if (m_pLock)
            m_pLock->Unlock();
    }

    // Part of the lock interface; code that must not block try-locks the shared lock itself.
    bool TryLock() override { return m_pLock ? m_pLock->TryLock() : true; }

    void SetLock(Core::ILock* pLock) { m_pLock = pLock; }
    Core::ILock* GetSharedLock() const { return m_pLock; }

private:
    Core::ILock* m_pLock = nullptr;
};

} // namespace Vantry::Audio::Plugin

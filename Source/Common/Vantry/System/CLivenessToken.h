#pragma once

#include <memory>
#include <utility>

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CCriticalSection.h"

namespace Vantry::System {

// Tells the commands an object posts to other threads whether the object still lives.
// The object holds the token and kills it first thing in its destructor; every posted
// command holds a share and does its work only while the token lives. Work runs under
// the token's recursive lock, so killing waits for work running on another thread.
class CLivenessToken
{
    struct SState
    {
        CCriticalSection lock;
        bool bAlive = true;
    };

public:
    // A copyable share of a token, for posted commands.
    class CShare
    {
    public:
        // Runs the function under the token's lock when the token lives; true when it ran.
        template <class F>
        bool RunIfAlive(F&& function) const
        {
            Core::CAutoLock lock(m_pState->lock);
            if (!m_pState->bAlive)
                return false;
            std::forward<F>(function)();
            return true;
        }

        // Whether the token still lives; for the thread that owns the object.
        bool IsAlive() const
        {
            Core::CAutoLock lock(m_pState->lock);
            return m_pState->bAlive;
        }

    private:
        friend class CLivenessToken;
        explicit CShare(std::shared_ptr<SState> pState) : m_pState(std::move(pState)) {}
        std::shared_ptr<SState> m_pState;
    };

    CLivenessToken() : m_pState(std::make_shared<SState>()) {}
    // Kills the token.
    ~CLivenessToken() { Kill(); }

    CLivenessToken(const CLivenessToken&) = delete;
    CLivenessToken& operator=(const CLivenessToken&) = delete;

    // From now on shares run nothing; waits for work running under the token elsewhere.
    void Kill()
    {
        Core::CAutoLock lock(m_pState->lock);
        m_pState->bAlive = false;
    }

    CShare GetShare() const { return CShare(m_pState); }

    // A new command, owned by whoever receives it, that runs the given command (not owned)
    // while the token lives.
    Core::ICommand* CreateGuardedCommand(Core::ICommand* pCommand) const;

private:
    std::shared_ptr<SState> m_pState;
};

} // namespace Vantry::System

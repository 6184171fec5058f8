/*
 * Wraps a command so that the wrapper can outlive the command's owner: it holds a share of the
 * token and, when executed, runs the inner command through that share, or does nothing once the
 * token is killed.
 */
#include "Vantry/System/CLivenessToken.h"

namespace Vantry::System {

namespace {

class CGuardedCommand : public virtual Core::ICommand
{
public:
    CGuardedCommand(CLivenessToken::CShare share, Core::ICommand* pCommand)
        : m_Share(std::move(share)), m_pCommand(pCommand)
    {
    }

    void Execute() override
    {
        m_Share.RunIfAlive([this] { m_pCommand->Execute(); });
    }

private:
    CLivenessToken::CShare m_Share;
    // Touched only while the token lives.
    Core::ICommand* m_pCommand;
};

} // namespace

Core::ICommand* CLivenessToken::CreateGuardedCommand(Core::ICommand* pCommand) const
{
    return new CGuardedCommand(GetShare(), pCommand);
}

} // namespace Vantry::System

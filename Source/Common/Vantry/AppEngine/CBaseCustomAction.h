#pragma once

#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ICustomActionFactory.h"

namespace Vantry::AppEngine {

// Keeps the message log (not owned) an action reports its lookup errors to.
class CBaseCustomAction : public virtual ICustomAction
{
public:
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) override
    {
        Core::IMessageLog* pPrevious = m_pMessageLog;
        m_pMessageLog = pLog;
        return pPrevious;
    }

protected:
    Core::IMessageLog* GetMessageLog() const { return m_pMessageLog; }

    Core::IMessageLog* m_pMessageLog = nullptr;
};

// Keeps the message log (not owned) a factory reports to and hands to the actions it makes.
class CBaseCustomActionFactory : public ICustomActionFactory
{
public:
    void SetMessageLog(Core::IMessageLog* pLog) override { m_pMessageLog = pLog; }

protected:
    Core::IMessageLog* GetMessageLog() const { return m_pMessageLog; }

    Core::IMessageLog* m_pMessageLog = nullptr;
};

} // namespace Vantry::AppEngine

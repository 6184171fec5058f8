/*
 * Gives the custom widget interface its smallest working form, with null for the drawer and both
 * handlers, so that a derived class need override only what it cares about.
 */
#pragma once

// A custom widget that does nothing: no drawer, no handlers, a connection that succeeds.

#include "Vantry/AppEngine/SkinUI/ICustomWidgetFactory.h"

namespace CustomWidgetTest {

class CPlainCustomWidget : public Vantry::AppEngine::ICustomWidget
{
public:
    // Returns the log set before, null at first, so the caller can put it back; neither log is
    // deleted here.
    Vantry::Core::IMessageLog* SetMessageLog(Vantry::Core::IMessageLog* pLog) override
    {
        Vantry::Core::IMessageLog* pPrevious = m_pLog;
        m_pLog = pLog;
        return pPrevious;
    }
    bool Connect(Vantry::AppEngine::IAppGuiConnect&) override { return true; }
    void Disconnect() override {}
    Vantry::AppEngine::ICustomWidgetDrawer* GetDrawer() override { return nullptr; }
    Vantry::AppEngine::ICustomWidgetKeyboardHandler* GetKeyboardHandler() override { return nullptr; }
    Vantry::AppEngine::ICustomWidgetMouseHandler* GetMouseHandler() override { return nullptr; }

protected:
    Vantry::Core::IMessageLog* m_pLog = nullptr;
};

} // namespace CustomWidgetTest

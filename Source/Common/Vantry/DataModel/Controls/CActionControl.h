#pragma once

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Objects/IAction.h"

namespace Vantry::DataModel::Controls {

// The control logic of a widget that runs an action: follows the action's enabled state and
// description. The capture state is the widget's own press gesture; it never reaches the
// action.
class CActionControl : public Core::CCapture,
                       public virtual Core::TIConnect<Objects::IConstAction>,
                       public virtual Core::IConstEnable,
                       public virtual Core::IDisconnect
{
public:
    explicit CActionControl(Objects::IConstAction* pAction = nullptr);
    CActionControl(const CActionControl&) = delete;
    CActionControl& operator=(const CActionControl&) = delete;
    ~CActionControl() override;

    // The action's; false without one.
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;
    // ConnectAction.
    void Connect(Objects::IConstAction& action) override;
    // ConnectAction(null).
    void Disconnect() override;

    // Follows the action. With one: fires the action-connected event, the enable-changed
    // event when the enabled state changed, and the info-changed event. Null forgets the
    // action and fires the enable-changed event when it was enabled.
    void ConnectAction(Objects::IConstAction* pAction);
    Objects::IConstAction* GetAction() const { return m_pAction; }
    Core::IEventProvider& GetActionConnectedEvent() const { return m_ActionConnectedEvent; }
    // Fired when the action's description changes.
    Core::IEventProvider& GetActionInfoChangedEvent() const { return m_InfoChangedEvent; }

private:
    void RemoveActionListeners();

    Core::TCommand<Core::CEventProvider> m_EnableListener;
    Core::TCommand<Core::CEventProvider> m_InfoListener;
    Objects::IConstAction* m_pAction = nullptr;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ActionConnectedEvent;
    mutable Core::CEventProvider m_EnableChangedEvent;
    mutable Core::CEventProvider m_InfoChangedEvent;
};

} // namespace Vantry::DataModel::Controls

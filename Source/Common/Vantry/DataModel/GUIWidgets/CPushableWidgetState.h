#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IUpdate.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TValue.h"

namespace Vantry::GUI {
class ILightWidget;
}

namespace Vantry::DataModel::GUIWidgets {

namespace PushableWidget {
// The state of a pressable widget; image catalogs of state images are indexed by it.
enum EStateValue : int
{
    kDisabled = 0,
    kNormal = 1,
    kFocused = 2,
    kMouseOver = 3,
    kPushed = 4
};
} // namespace PushableWidget

// The state of a pressable widget: the light widget's own state (disabled, normal, focused,
// mouse over) extended by a pushed flag. Follows the widget's state value; notifies only when
// the state changes.
class CPushableWidgetState : public Core::TValue<PushableWidget::EStateValue, Core::CEventProvider, Core::DefaultEqualFunctor>,
                             public virtual Core::IUpdate
{
public:
    // The widget (not owned) must outlive the state. Computes the state at once.
    explicit CPushableWidgetState(GUI::ILightWidget* pWidget);
    ~CPushableWidgetState() override;
    CPushableWidgetState(const CPushableWidgetState&) = delete;
    CPushableWidgetState& operator=(const CPushableWidgetState&) = delete;

    // Disabled, else pushed, else mouse over, else focused, else normal.
    void Update() override;

    bool IsPushed() const { return m_bPushed; }
    // A change of the flag updates the state, then raises the pushed-changed event.
    void SetPushed(bool pushed);
    Core::IEventProvider& GetPushedChangedEvent() const { return m_PushedChangedEvent; }

private:
    Core::TCommand<CPushableWidgetState> m_UpdateCommand;
    GUI::ILightWidget* m_pWidget;
    bool m_bPushed = false;
    mutable Core::CEventProvider m_PushedChangedEvent;
};

} // namespace Vantry::DataModel::GUIWidgets

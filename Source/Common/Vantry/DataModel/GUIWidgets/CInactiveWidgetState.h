#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IUpdate.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TValue.h"

namespace Vantry::GUI {
class ILightWidget;
}

namespace Vantry::DataModel::GUIWidgets {

namespace InactiveWidget {
enum EStateValue : int
{
    kInactive = 0,
    kActive = 1
};
} // namespace InactiveWidget

// Whether a display widget is enabled, as the index of the image it shows: follows the
// widget's state value and notifies only when the answer changes.
class CInactiveWidgetState : public Core::TValue<InactiveWidget::EStateValue, Core::CEventProvider, Core::DefaultEqualFunctor>,
                             public virtual Core::IUpdate
{
public:
    // The widget (not owned) must outlive the state. Starts active, then follows the widget.
    explicit CInactiveWidgetState(GUI::ILightWidget* pWidget);
    ~CInactiveWidgetState() override;
    CInactiveWidgetState(const CInactiveWidgetState&) = delete;
    CInactiveWidgetState& operator=(const CInactiveWidgetState&) = delete;

    void Update() override;

private:
    GUI::ILightWidget* m_pWidget;
    Core::TCommand<CInactiveWidgetState> m_UpdateCommand;
};

} // namespace Vantry::DataModel::GUIWidgets

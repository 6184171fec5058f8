#pragma once

// The native push button bound to an action: it shows the action's name, is enabled while
// the action is, and runs the action when clicked. It must go before the action does, or
// its control be disconnected first.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CActionControl.h"
#include "Vantry/GUI/Widgets/CButton.h"

namespace Vantry::GUI {

class CGUISysActionButton : public CButton
{
public:
    explicit CGUISysActionButton(DataModel::Objects::IConstAction* pAction = nullptr);
    ~CGUISysActionButton() override;

    DataModel::Controls::CActionControl& GetActionControl() { return m_Control; }

    // CButton
    void OnClicked() override;

private:
    void OnControlEnableChanged() { SetEnabled(m_Control.IsEnabled()); }
    void OnControlInfoChanged();

    DataModel::Controls::CActionControl m_Control;
    Core::TCommand<CGUISysActionButton> m_EnableListener;
    Core::TCommand<CGUISysActionButton> m_InfoListener;
};

} // namespace Vantry::GUI

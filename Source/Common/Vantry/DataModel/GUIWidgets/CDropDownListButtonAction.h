#pragma once

// The menu button's action: pops up a menu of every position of the param by its value text,
// the current one checked, over the centre of the button; the item chosen sets the position.
// The gesture stays open while the menu shows. Params with more than kMaxMenuItems positions,
// or unlimited ones, show no menu.

#include "Vantry/Core/CEnable.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/DataModel/Objects/CActionInfo.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/GUI/ILightWidget.h"

#include <memory>

namespace Vantry::DataModel::GUIWidgets {

class CDropDownListButtonAction : public virtual Objects::IConstAction, public Core::CEnable
{
public:
    static constexpr int kMaxMenuItems = 4096;

    CDropDownListButtonAction();
    ~CDropDownListButtonAction() override;
    CDropDownListButtonAction(const CDropDownListButtonAction&) = delete;
    CDropDownListButtonAction& operator=(const CDropDownListButtonAction&) = delete;

    const Objects::IConstActionInfo& GetInfo() const override { return m_Info; }
    // Shows the menu when the widget has a host; the widget may be destroyed meanwhile.
    void Execute() override;
    bool IsRunning() const override { return m_nRunning != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_RunningChangedEvent; }

    // The widget (not owned, null: none) over which the menu shows.
    void SetWidget(GUI::ILightWidget* pWidget) { m_pWidget = pWidget; }
    GUI::ILightWidget* GetWidget() const { return m_pWidget; }
    Controls::CParamControl& GetControl() { return m_Control; }
    // Formats the item texts; its value-to-text settings are the widget's.
    Controls::CParamTextViewer& GetTextViewer() { return m_TextViewer; }

private:
    void ShowMenu(GUI::IWidget& host);
    void SetRunning(bool running);

    Objects::CActionInfo m_Info;
    Objects::CCaptureParam m_ScratchParam;
    int m_nRunning = 0;
    mutable Core::CEventProvider m_RunningChangedEvent;
    GUI::ILightWidget* m_pWidget = nullptr;
    Controls::CParamControl m_Control;
    Controls::CParamTextViewer m_TextViewer;
    // Cleared by the destructor; held across the modal menu.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// A small modal window asking the user to pick one entry of a list: a label, a drop-down list
// and Ok and Cancel buttons, laid out when the window opens.

#include <cstdint>
#include <vector>

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/GUI/Widgets/CButton.h"
#include "Vantry/GUI/Widgets/CDropDownList.h"

namespace Vantry::GUI::Dialogs {

class CDropDownDialog : public CWindow, public CWidgetEventsTarget
{
public:
    CDropDownDialog();
    ~CDropDownDialog() override;
    CDropDownDialog(const CDropDownDialog&) = delete;
    CDropDownDialog& operator=(const CDropDownDialog&) = delete;

    void SetText(const char* text);
    // Choices added after the window has opened are not shown.
    void AddItem(const char* text);
    // Runs the created window modally until it closes. The index is the list's selection when
    // Ok or Cancel closed it, otherwise -1; true only when Ok closed it.
    bool ShowModal(int* pChosenIndex);

    // CWindow
    bool CreateNativeWindow(NSWindow* parent) override;
    IWidgetEventsTarget* GetEventsTarget() override { return static_cast<CWidgetEventsTarget*>(this); }

    // IWidgetEventsTarget: builds and lays out the content; false without a content widget.
    bool OnOpen(const IWindowCreateEvent& event) override;

protected:
    // The widgets, for inspection.
    const CDropDownList& GetList() const { return m_List; }
    CDropDownList& GetList() { return m_List; }
    CButton& GetOkButton() { return m_OkButton; }
    CButton& GetCancelButton() { return m_CancelButton; }
    CLightWidgetAdapter& GetLabelHost() { return m_LabelHost; }

private:
    void OnOk();
    void OnCancel();
    void LayOut(IWidget* pContent);

    Core::TCommand<CDropDownDialog>* m_pOkCommand = nullptr;
    Core::TCommand<CDropDownDialog>* m_pCancelCommand = nullptr;
    LightWidgets::CTextLightWidget m_Label;
    CLightWidgetAdapter m_LabelHost;
    CDropDownList m_List;
    CButton m_OkButton;
    CButton m_CancelButton;
    bool m_bConfirmed = false;
    std::vector<Core::CCharString> m_Choices;
    std::int32_t m_ChosenIndex = -1;
};

} // namespace Vantry::GUI::Dialogs

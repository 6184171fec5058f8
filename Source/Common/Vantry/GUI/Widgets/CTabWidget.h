#pragma once

// The native tab view: an NSTabView of a run-time class. The selected index is kept while
// there is no view (or while it is outside the items) and applied when it can be.

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/GUI/CWidget.h"

namespace Vantry::GUI {

class CTabWidget : public CWidget
{
public:
    CTabWidget();
    ~CTabWidget() override;

    // Makes the child's view the content of a new tab; the child is created here when needed.
    void AddTab(IWidget* pChild, const char* label);
    // Removes every tab without reporting a selection.
    void RemoveAllTabs();
    void SelectTab(int index);
    int GetSelectedTab();

    // CWidget
    bool CreateNativeView(IWidget* pParent) override;

private:
    void OnTabSelected(int index) { m_SelectedTab = index; }

    int m_SelectedTab = -1;
    Core::TArgCommand<CTabWidget, int> m_SelectCommand;
    id m_Delegate = nil;
};

} // namespace Vantry::GUI

#pragma once

// The native drop-down list: an NSPopUpButton of a run-time class whose items run the
// selection command through a menu-item target; the derived class's handler hears each pick.

#include <memory>

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/Graphics/CFont.h"

namespace Vantry::GUI {

class IDropDownListEventsHandler
{
public:
    virtual void OnSelectionBegin() = 0;
    virtual void OnSelectionChanged(int index) = 0;
    virtual void OnSelectionEnd() = 0;
    virtual ~IDropDownListEventsHandler() = default;
};

class CDropDownListWidgetBase : public CWidget
{
public:
    CDropDownListWidgetBase();
    ~CDropDownListWidgetBase() override;

    // The new item's index; -1 when no item was added (no native control yet).
    int AddItem(const char* text);
    int GetItemCount() const;
    void RemoveAllItems();
    void SelectItem(int index);
    int GetSelectedItem() const;
    // A copy of the font is kept; null goes back to the system's look.
    void SetFont(const Graphics::CSharedFont* pFont);
    // Callers announce how many items follow; nothing needs reserving.
    int ReserveItems(int count) { return count; }

    virtual IDropDownListEventsHandler& GetEventsHandler() = 0;

    // CWidget
    bool CreateNativeView(IWidget* pParent) override;

private:
    void OnItemSelected(int index);

    std::unique_ptr<Graphics::CSharedFont> m_pFont;
    Core::TArgCommand<CDropDownListWidgetBase, int> m_SelectionCommand;
    id m_ItemTarget = nil;
};

} // namespace Vantry::GUI

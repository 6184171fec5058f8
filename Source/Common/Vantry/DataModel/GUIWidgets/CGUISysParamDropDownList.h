#pragma once

// The native drop-down list bound to a param: one item per position of the param, titled with
// the param's value texts; the selection follows the position, and a choice writes the item's
// position as one edit gesture.

#include <memory>

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/GUI/Widgets/CDropDownListWidgetBase.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysParamDropDownList;

// Turns the user's choices into the param's gestures; while disabled it does nothing.
class CGUISysParamDropDownListEventsHandler : public GUI::IDropDownListEventsHandler
{
public:
    explicit CGUISysParamDropDownListEventsHandler(CGUISysParamDropDownList& widget) : m_Widget(widget) {}

    void OnSelectionBegin() override;
    // Writes the position index / (count - 1), then ends the gesture.
    void OnSelectionChanged(int index) override;
    void OnSelectionEnd() override;

    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }

private:
    bool m_bEnabled = true;
    CGUISysParamDropDownList& m_Widget;
};

class CGUISysParamDropDownList : public GUI::CDropDownListWidgetBase
{
public:
    // A param with more positions than this gets no items, as one without steps.
    static constexpr int kMaxItems = 4096;

    // The param (or null) is borrowed by the control and the item-text viewer; later ones go
    // through their connections. Without fillItems the list never adds items of its own.
    explicit CGUISysParamDropDownList(Objects::ICaptureParam* pParam = nullptr, bool fillItems = true);
    ~CGUISysParamDropDownList() override;

    Controls::CParamControl& GetControl() { return m_Control; }
    // The viewer whose texts title the items.
    Controls::CParamTextViewer& GetTextViewer() { return m_TextViewer; }

    // With fillItems and a native view: the items again, one per position (at most kMaxItems),
    // and the selection of the position; the param is never written meanwhile.
    void RebuildItems();

    // The selection is brought to the position, then the view redrawn.
    void InvalidateAll() override;
    // The pop-up button, then its items.
    bool CreateNativeView(GUI::IWidget* pParent) override;
    GUI::IDropDownListEventsHandler& GetEventsHandler() override { return m_EventsHandler; }

private:
    Controls::CParamControl m_Control;
    Controls::CParamTextViewer m_TextViewer;
    Core::TCommand<CGUISysParamDropDownList> m_RebuildCommand;
    CGUISysParamDropDownListEventsHandler m_EventsHandler;
    std::unique_ptr<Core::TCommand<CGUISysParamDropDownList>> m_pUpdateCommand;
    bool m_bFillItems;
};

} // namespace Vantry::DataModel::GUIWidgets

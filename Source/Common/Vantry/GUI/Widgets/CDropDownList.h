#pragma once

// The native drop-down list with a plain selection-changed event; listeners read the selection
// from the widget.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/GUI/Widgets/CDropDownListWidgetBase.h"

namespace Vantry::GUI {

class CDropDownList : public CDropDownListWidgetBase
{
public:
    class CDropDownListEventsHandler : public virtual IDropDownListEventsHandler
    {
    public:
        void OnSelectionBegin() override {}
        // Notifies the event; the index is not passed on.
        void OnSelectionChanged(int index) override;
        void OnSelectionEnd() override {}

        Core::CEventProvider& GetEvent() { return m_SelectionChangedEvent; }

    private:
        Core::CEventProvider m_SelectionChangedEvent;
    };

    CDropDownList();
    ~CDropDownList() override;

    IDropDownListEventsHandler& GetEventsHandler() override { return m_EventsHandler; }
    Core::IEventProvider& GetSelectionChangedEvent() { return m_EventsHandler.GetEvent(); }

private:
    CDropDownListEventsHandler m_EventsHandler;
};

} // namespace Vantry::GUI

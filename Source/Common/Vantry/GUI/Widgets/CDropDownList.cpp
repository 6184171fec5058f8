/*
 * Relays the base class's selection callback as an event without arguments, between its begin and
 * end calls.
 */
#include "Vantry/GUI/Widgets/CDropDownList.h"

namespace Vantry::GUI {

void CDropDownList::CDropDownListEventsHandler::OnSelectionChanged(int)
{
    m_SelectionChangedEvent.Notify();
}

CDropDownList::CDropDownList() = default;

CDropDownList::~CDropDownList() = default;

} // namespace Vantry::GUI

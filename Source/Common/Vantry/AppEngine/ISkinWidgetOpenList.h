#pragma once

#include "Vantry/Core/TIReturnCommand.h"

namespace Vantry::AppEngine {

// Widgets and windows waiting for their skin to open: each entry is an open command or a nested
// list, run once the list is open. Execute runs every waiting entry and answers whether all of
// them succeeded; an entry that fails waits for the next Execute.
class ISkinWidgetOpenList : public virtual Core::TIReturnCommand<bool>
{
public:
    ~ISkinWidgetOpenList() override = default;
    // Takes the command (owned); null is ignored.
    virtual void Add(Core::TIReturnCommand<bool>* pCommand) = 0;
    // Appends the nested list (not owned), executed at once when this list is open; null is ignored.
    virtual void AddList(ISkinWidgetOpenList* pList) = 0;
    // Removes the first entry holding the nested list.
    virtual void RemoveList(ISkinWidgetOpenList* pList) = 0;
    // Every entry waits again, in the nested lists too.
    virtual void ResetOpened() = 0;
    virtual bool IsOpen() const = 0;
    // Stores the state and hands it to every nested list.
    virtual void SetOpen(bool open) = 0;
};

} // namespace Vantry::AppEngine

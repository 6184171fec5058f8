#pragma once

#include <AppKit/NSMenu.h>

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/DataModel/Objects/IAction.h"

namespace Vantry::GUI {

// A menu built from actions, text items, separators and sub-menus. Indices count items from 0,
// separators included; every adding operation answers the new item's index.
class IMenu
{
public:
    // Valid until the current autorelease pool goes: copy it at once.
    virtual const char* GetTitle() const = 0;
    // The item follows the action's enabled state; owned (1) actions are deleted with the item.
    virtual int AddActionItem(DataModel::Objects::IConstAction* pAction, int owned, const char* keyEquivalent) = 0;
    virtual int AddTextItem(const char* title, const char* keyEquivalent) = 0;
    virtual int AddSeparator() = 0;
    // Choices in the sub-menu reach this menu's event; owned (1) sub-menus are deleted with the item.
    virtual int AddSubMenu(IMenu* pSubMenu, int owned) = 0;
    virtual void RemoveAllItems(bool recursive) = 0;
    // Stops following the actions and the sub-menus' choices; the items keep working.
    virtual void DisconnectItems(bool recursive) = 0;
    virtual int GetItemCount() const = 0;
    // An index outside the items does nothing.
    virtual void SetItemChecked(int index, bool checked) = 0;
    virtual void SetItemEnabled(int index, bool enabled) = 0;
    virtual Core::IEventProvider& GetItemSelectedEvent() = 0;
    // Not retained for the caller.
    virtual NSMenu* GetNativeMenu() const = 0;
    virtual ~IMenu() = default;
};

} // namespace Vantry::GUI

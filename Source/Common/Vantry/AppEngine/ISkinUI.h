#pragma once

// The per-skin data as the element builders reach it: the skin's model, what the builders made
// and hand over for closing and tearing down, the edit gestures of the skin's controls as one
// gesture of the skin (the ICapture part), the widgets waiting for the skin to open, and the
// skin's open state, pixel scale, refresh priority and model thread.
//
// Builders written against the older names of these operations map onto them as follows:
//   GetZoom                -> GetPixelScale
//   AddLoadedFontFile      -> AddFontFile
//   AddForeignTableRow     -> AddTableRow
//   GetOpenList            -> GetWidgetOpenList
//   SetParentOpenList      -> SetOpenListTarget
//   the integer setting a nested skin takes over from its parent -> Get/SetRefreshPriority
//   native objects handed over to be destroyed at close (tooltips) -> AddOnCloseCommand with a
//                            command that destroys them

#include "Vantry/AppEngine/ISkinWidgetOpenList.h"
#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/IEventProvider.h"

namespace Vantry::GUI {
class ILightWidget;
class IWidget;
}

namespace Vantry::Layout {
class ILayoutCell;
class ITableLayoutRow;
}

namespace Vantry::System {
class IThreadInvoker;
}

namespace Vantry::AppEngine {

class CSkinModel;
class ISkinModel;

class ISkinUI : public virtual Core::ICapture, public virtual Core::IDisconnect
{
public:
    ~ISkinUI() override = default;

    // A font file the skin registered; unregistered when the skin is reset.
    virtual void AddFontFile(const char* pPath) = 0;
    // Run when the skin closes, deleted when it is reset (owned).
    virtual void AddOnCloseCommand(Core::ICommand* pCommand) = 0;
    // Its native view is destroyed when the skin closes, the widget deleted when it is reset (owned).
    virtual void AddNativeWidget(GUI::IWidget* pWidget) = 0;
    // Detached from its parent when the skin closes, deleted when it is reset (owned).
    virtual void AddLightWidget(GUI::ILightWidget* pWidget) = 0;
    // Detached from its parent cell when the skin closes, deleted when it is reset (owned).
    virtual void AddLayoutCell(Layout::ILayoutCell* pCell) = 0;
    // A row of a table the skin does not own, removed from it when the skin is reset.
    virtual void AddTableRow(Layout::ITableLayoutRow* pRow) = 0;
    // Run and deleted when the skin closes (owned).
    virtual void AddCloseCommand(Core::ICommand* pCommand) = 0;
    // The source's gestures (not owned) count as the skin's until it is removed or the skin closes.
    virtual void AddCaptureSource(Core::ICapture* pSource) = 0;
    // Removes every entry of the source.
    virtual void RemoveCaptureSource(Core::ICapture* pSource) = 0;
    virtual ISkinWidgetOpenList& GetWidgetOpenList() = 0;
    // Makes the skin's widget-open list follow the target's open state (null: follow nothing,
    // and run the waiting entries when the list is open).
    virtual void SetOpenListTarget(ISkinWidgetOpenList* pTarget) = 0;
    // The relay (not owned) of a nested skin's data: run with this skin's close commands.
    virtual void AddChildCloseRelay(Core::ICommand* pRelay) = 0;
    virtual void RemoveChildCloseRelay(Core::ICommand* pRelay) = 0;
    // 1 normal, 2 high, anything else none.
    virtual int GetRefreshPriority() const = 0;
    virtual void SetRefreshPriority(int priority) = 0;
    virtual double GetPixelScale() const = 0;
    virtual ISkinModel& GetModel() = 0;
    virtual CSkinModel& GetSkinModel() = 0;
    // The invoker of the thread that owns the model; null until set.
    virtual System::IThreadInvoker* GetThreadInvoker() const = 0;
    // Ends the skin's gestures and widget-open entries, disconnects the model, closes the skin
    // and detaches its cells and light widgets, then runs the close commands.
    virtual void Close() = 0;
    // Open itself and, when nested, its parent open.
    virtual bool IsOpen() const = 0;
    virtual Core::IEventProvider& GetOpenChangedEvent() = 0;
    virtual void SetThreadInvoker(System::IThreadInvoker* pInvoker) = 0;
};

} // namespace Vantry::AppEngine

/*
 * Declares the contract of a top-level window: its title, content widget, owner, modal state and
 * closing. It shares ISystemObject with native widgets, so code that handles native objects can
 * treat both alike.
 */
#pragma once

#include "Vantry/GUI/IObject.h"
#include "Vantry/GUI/ISystemObject.h"
#include "Vantry/GUI/IWidget.h"

namespace Vantry::GUI {

class CDefaultButtonManager;

// A top-level framework window.
class IWindow : public virtual IObject, public virtual ISystemObject
{
public:
    virtual NSWindow* GetOwnNativeWindow() const = 0;
    virtual void ShowTopMost() = 0;
    virtual Core::IEventProvider& GetUserCloseEvent() const = 0;
    virtual Core::IEventProvider& GetFrameChangedEvent() const = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual const char* GetTitle() = 0;
    virtual IWidget* GetContentWidget() const = 0;
    // ownership 1: the window destroys the widget.
    virtual void SetContentWidget(IWidget* pWidget, int ownership) = 0;
    virtual CDefaultButtonManager& GetDefaultButtonManager() = 0;
    virtual void SetCloseOnEscape(bool closeOnEscape) = 0;
    // Takes a Cocoa window and not an IWindow, so the owner need not be a framework window.
    virtual void SetOwnerWindow(NSWindow* pOwner) = 0;
    virtual void RunModal() = 0;
    virtual void StopModal() = 0;
    virtual void SetModal(bool modal) = 0;
    virtual void SetHideOnClose(bool hideOnClose) = 0;
    virtual Core::IEventProvider& GetDestroyEvent() const = 0;
};

// Adds the CreateIn overloads, so code holding a plain IWindow cannot create the window.
class ICreatableWindow : public virtual IWindow, public virtual IChildCreate
{
};

} // namespace Vantry::GUI

#pragma once

// What a host of the skin engine implements to teach skins a new element: a factory that makes
// custom widgets from the element's attributes, and the widgets with their optional drawer and
// keyboard and mouse handlers; and what the engine gives a widget while it links it.

#include <CoreGraphics/CGContext.h>

#include "Vantry/AppEngine/IAppModelConnect.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::GUI {
class IEvent;
class IKeyEvent;
class IMouseEvent;
class IMouseWheelEvent;
} // namespace Vantry::GUI

namespace Vantry::AppEngine {

// The interface id under which "vantryUI.current_widget" offers the native widget hosting the
// custom widget being linked (GUI::IWidget).
inline constexpr const char* kCurrentWidgetInterfaceId = "{38101C8C-BF9A-4DC9-A467-2ED34D14D7CB}";

// What a custom widget tells the widget hosting it.
class IAppGuiNotifier
{
public:
    // The rectangle (the widget's own coordinates) is redrawn later.
    virtual void InvalidateRect(int x, int y, int width, int height) = 0;
    // The drawer's natural size is taken again.
    virtual void UpdateSize() = 0;
    virtual ~IAppGuiNotifier() = default;
};

// The model a custom widget is linked to, and the widget hosting it.
class IAppGuiConnect : public virtual IAppModelConnect
{
public:
    virtual IAppGuiNotifier* GetGuiNotifier() = 0;
    ~IAppGuiConnect() override = default;
};

// Draws a custom widget with CoreGraphics calls.
class ICustomWidgetDrawer
{
public:
    // The natural size; -1 for none.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // The context is set up in the widget's own coordinates and clipped to what is redrawn.
    virtual void Draw(CGContextRef context) = 0;
    virtual bool IsTransparent() = 0;
    virtual bool HitTest(int x, int y) = 0;
    virtual ~ICustomWidgetDrawer() = default;
};

// Each answers whether it consumed the event; what it does not consume goes on to the widget
// hosting it.
class ICustomWidgetKeyboardHandler
{
public:
    virtual bool WantsKey(const GUI::IKeyEvent& event) = 0;
    virtual bool OnKeyDown(const GUI::IKeyEvent& event) = 0;
    virtual bool OnKeyUp(const GUI::IKeyEvent& event) = 0;
    virtual void OnFocusIn(const GUI::IEvent& event) = 0;
    virtual void OnFocusOut(const GUI::IEvent& event) = 0;
    virtual ~ICustomWidgetKeyboardHandler() = default;
};

class ICustomWidgetMouseHandler
{
public:
    virtual bool OnLeftButtonDown(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftButtonUp(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftDoubleClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightButtonDown(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightButtonUp(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightDoubleClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseEnter(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseMove(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseHover(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseLeave(const GUI::IEvent& event) = 0;
    virtual bool OnMouseDrag(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseWheel(const GUI::IMouseWheelEvent& event) = 0;
    virtual ~ICustomWidgetMouseHandler() = default;
};

// A widget a host of the skin engine teaches skins under a tag. Deleted by its owner.
class ICustomWidget
{
public:
    // The log (not owned, may be null) for lookup failures; returns the previous one.
    virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) = 0;
    // Resolves the model objects the widget uses; false fails the skin's build.
    virtual bool Connect(IAppGuiConnect& connection) = 0;
    virtual void Disconnect() = 0;
    // Each may be null; owned by the widget.
    virtual ICustomWidgetDrawer* GetDrawer() = 0;
    virtual ICustomWidgetKeyboardHandler* GetKeyboardHandler() = 0;
    virtual ICustomWidgetMouseHandler* GetMouseHandler() = 0;
    virtual ~ICustomWidget() = default;
};

// Makes the custom widgets of one tag.
class ICustomWidgetFactory
{
public:
    // A new widget owned by the caller, or null.
    virtual ICustomWidget* CreateWidget(const Containers::IConstNamedAttributes& attributes) const = 0;
    virtual ~ICustomWidgetFactory() = default;
};

} // namespace Vantry::AppEngine

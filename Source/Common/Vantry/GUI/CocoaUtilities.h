#pragma once

// Small Cocoa helpers of the toolkit: autorelease pools, strings and colours, typed casts,
// the back pointers from Cocoa objects to framework objects, and the run-time support
// classes (action target, menu item target, flipped view classes).

#include <AppKit/AppKit.h>

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::GUI {

class IWidget;
class IWindow;

} // namespace Vantry::GUI

namespace Vantry::GUI::Private {

// A new pool in the slot, and its release. Every sequence of Cocoa calls that makes objects
// runs between the two.
void AutoreleasePoolPush(id& slot);
void AutoreleasePoolPop(id& slot);

// A pool for one scope.
class CAutoreleasePoolGuard
{
public:
    CAutoreleasePoolGuard() { AutoreleasePoolPush(m_Pool); }
    ~CAutoreleasePoolGuard() { AutoreleasePoolPop(m_Pool); }
    CAutoreleasePoolGuard(const CAutoreleasePoolGuard&) = delete;
    CAutoreleasePoolGuard& operator=(const CAutoreleasePoolGuard&) = delete;

private:
    id m_Pool = nil;
};

// A new string owned by the caller; null gives an empty string, invalid UTF-8 too.
NSString* NSStringFromUTF8(const char* text);
// A calibrated RGB colour, retained for the caller.
NSColor* NSColorFromRGB(const Graphics::RGBColor& color);

// The object when it is a kind of the class, else null.
NSView* ToNSView(id object);
NSWindow* ToNSWindow(id object);
NSCursor* ToNSCursor(id object);
NSEvent* ToNSEvent(id object);
NSFont* ToNSFont(id object);

// Back pointers kept in instance variables of the run-time classes; a Cocoa object without
// the variable (a foreign one) leads to nothing and is not written.
void SetWidgetOfView(NSView* view, IWidget* pWidget);
IWidget* GetWidgetOfView(NSView* view);
void SetWindowOfNativeWindow(NSWindow* window, IWindow* pWindow);
IWindow* GetWindowOfNativeWindow(NSWindow* window);
// A null window cannot be a parent of framework windows.
bool IsNullWindow(NSWindow* window);
void SetNullWindow(NSWindow* window, bool isNull);

// The names of the instance variables.
inline constexpr const char* kWidgetIvarName = "m_GUIWidgetBaseMember";
inline constexpr const char* kWindowIvarName = "m_GUIWindowBaseMember";
inline constexpr const char* kNullWindowIvarName = "m_VantryGuiIsNullWindow";

// An object (retain count 1) whose "onAction:" runs the command (not owned).
id CreateActionTarget(Core::ICommand* pCommand);
// An object (retain count 1) whose "menuItemSelected:" passes the sender's index in the menu
// ("indexOfItem:") to the callback; neither the callback nor the menu (an NSMenu) is owned.
id CreateMenuItemTarget(Core::TIArgCommand<int>* pCallback, id menu);
void SetMenuOfItemTarget(id target, id menu);
// The subclass of the view class whose views are flipped, made on first use.
Class GetFlippedViewClass(Class viewClass);

} // namespace Vantry::GUI::Private

#pragma once

// Operating-system services of the user interface: message boxes, cursors, the mouse, the
// modifier keys, system colours and point conversions between views, windows and the
// screen. Where a view or window belongs to a framework widget or window, that object is
// asked first. GUI thread only.

#include <AppKit/AppKit.h>

#include <cstdint>

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::GUI {

// Filled by the caller of ShowMessageBoxWithButtons. Texts are UTF-8 and may be null.
struct CMessageBoxRequest
{
    void* pReserved = nullptr;
    const char* text = nullptr;  // informative text
    const char* title = nullptr; // message text, the alert's title line
    const char* buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    std::int32_t buttonCount = 0;    // at most four are shown
    std::int32_t timeoutSeconds = 0; // below 1: none
    std::int32_t style = 1;          // 0 none, 1 information, 2 error, 3 warning
};

// Application-modal alerts; the parent view is not used.
void ShowInfoMessageBox(NSView* parent, const char* text, const char* title);
void ShowWarningMessageBox(NSView* parent, const char* text, const char* title);
void ShowErrorMessageBox(NSView* parent, const char* text, const char* title);
// The index (0-3) of the chosen button, 0 without buttons, or -1 (no button, or the timeout).
int ShowMessageBoxWithButtons(const CMessageBoxRequest& request);

NSCursor* GetCurrentMouseCursor();
// Makes the cursor current unless it is already; nothing for an object that is not a cursor.
void SetMouseCursor(id cursor);
// The cursor of the kind (0-13, others: the arrow), retained for the caller.
NSCursor* GetSystemCursor(int kind);
// Cursors from image files are not supported: always null.
NSCursor* LoadCursorFromFile(const char* path);

Core::C2DPoint GetMouseScreenPosition();
// Bit (n modulo 32) of the buttons held: 0 left, 1 right, 2 middle.
bool IsMouseButtonDown(int button);
// 0 Alt, 1 Shift, 2 Cmd (the left key only), 3 Ctrl; false for other kinds.
bool IsModifierKeyDown(int kind);
// Red in bits 0-7, green 8-15, blue 16-23 of the colour of the kind: 0 text, 1 text
// background, 2 window background, 3 control background; 0 for other kinds.
int GetSystemColor(int kind);
// The same colour unpacked.
Graphics::RGBColor GetSystemRGBColor(int kind);

// In place: screen points and view or window points, all top-left origin.
void ScreenToNativeViewPoint(NSView* view, Core::C2DPoint& point);
void NativeViewPointToScreen(NSView* view, Core::C2DPoint& point);
void WindowPointToScreen(NSWindow* window, Core::C2DPoint& point);

void SetNativeViewParent(NSView* view, NSView* parent);
bool IsNativeViewVisible(NSView* view);
Core::C2DPoint GetNativeViewPosition(NSView* view);
Core::C2DSize GetNativeViewSize(NSView* view);
void SetNativeWindowOpacity(NSWindow* window, float opacity);
bool IsNativeWindowOpaque(NSWindow* window);
// The opacity of the framework window when there is one, else "alphaValue"; 1 without a window.
float GetNativeWindowOpacity(NSWindow* window);
Core::C2DPoint GetRectOrigin(const Core::C2DRectangle& rect);

} // namespace Vantry::GUI

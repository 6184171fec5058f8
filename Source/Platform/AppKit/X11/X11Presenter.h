#pragma once

// Shows the application kit's windows on an X11 display, when VANTRY_PRESENTER is "x11" and a
// display can be opened, and turns the display's input into the same NSEvents the tests
// inject. Main thread only. Without the presenter every call does nothing.

#include <CoreFoundation/CFRunLoop.h>
#include <CoreGraphics/CGGeometry.h>
#include <cairo.h>
#include <objc/objc.h>

#include <functional>
#include <string>
#include <vector>

namespace PlatformImpl::X11 {

// A window that pops up over the others: not managed by the window manager (override-redirect,
// so without a frame), typed for it as a pop-up menu, a drop-down list or a tooltip. While a
// menu or list is shown the presenter holds the pointer and keyboard, so that a press anywhere
// and Escape still reach it.
enum class EPopUp
{
    NoPopUp,
    Menu,
    DropDown,
    ToolTip,
};

// What the presenter needs of a window: its content in screen points (Cocoa's bottom-left
// origin), its title, the window it belongs to (child or owned windows stay above it), and
// whether it has a title bar.
struct SPresentedWindow
{
    CGRect content{};
    std::string title;
    id owner = nullptr;
    // A window that is not resizable tells the window manager its one size (minimum =
    // maximum) and keeps it against a resize from outside.
    bool resizable = true;
    EPopUp popUp = EPopUp::NoPopUp;
};

// True once a display is open (tried on the first call; one line on standard error when it
// cannot be).
bool IsPresenting();

// Maps the window's X window (made on first use) with the geometry and title.
void ShowWindow(id window, const SPresentedWindow& info);
// Updates geometry and title of a shown window.
void UpdateWindow(id window, const SPresentedWindow& info);
void HideWindow(id window);
void ForgetWindow(id window);
// Copies the rectangles (backing-store pixels, top-left origin) of the backing store, merged
// as MergeCopies does.
void CopyToScreen(id window, cairo_surface_t* backing, const std::vector<CGRect>& pixelRects);

// Whole pixels from (x0, y0) up to, not including, (x1, y1).
struct SPixelRect
{
    int x0;
    int y0;
    int x1;
    int y1;
};
// The copies made of the rectangles within width x height pixels: rectangles that overlap or
// touch are merged into their bounding box until none do, and all of them into one when the
// bounding box of all is at most half as large again as their pixels.
std::vector<SPixelRect> MergeCopies(const std::vector<CGRect>& pixelRects, int width, int height);
// Copies made to the window's X window so far (for tests).
unsigned long CopiesOf(id window);

// Waits for a person: runs the main loop in the mode, serving the display itself (its timer
// does not fire while a modal run is nested in its own firing), until done answers true or
// the display is closed. False when it ended without done.
bool RunUntil(CFStringRef mode, const std::function<bool()>& done);

// Returns once the server has handled every request sent (benchmarks time the copies with it).
void Sync();

// Child windows in which another client's view (a hosted plug-in's editor) shows inside a
// window. A child of the window's X window at the rectangle (pixels, top-left origin of the
// content), made unmapped under the root until the window's X window exists; 0 when no
// display shows the windows. An X error naming a child window (or the window it is in), or
// another client destroying either, means that view is gone: its window is closed as a user's
// close would.
unsigned long CreateChildWindow(id window, int x, int y, int width, int height);
void ResizeChildWindow(unsigned long child, int width, int height);
// Moves it to (x, y) pixels from the content's top-left corner.
void MoveChildWindow(unsigned long child, int x, int y);
// Places the child windows at their views' corners again: those of the window (when its X
// window is made), or those of views inside the view (after its frame changed).
void PlaceChildWindowsOf(id window);
void PlaceChildWindowsIn(id view);
void DestroyChildWindow(unsigned long child);
// False once the child window was destroyed or an error showed it gone.
bool ChildWindowExists(unsigned long child);
// The display the presenter shows windows on (null when it shows none).
void* PresenterDisplay();
// X errors naming a window or drawable its handler saw since the presenter was reset, on any
// connection (for tests).
unsigned long WindowErrorCount();

// X windows of shown windows (for tests), 0 when there is none.
unsigned long XWindowOf(id window);
// Forgets every window, closes the display; the next use reads the environment again.
void ResetPresenter();

} // namespace PlatformImpl::X11

#pragma once

// Linux beside the application kit: X11 child windows in which another toolkit's view (a
// hosted plug-in's editor) shows inside a view, when the X11 presenter shows the windows
// (VANTRY_PRESENTER=x11). Main thread only.

#include <AppKit/NSView.h>

extern "C" {

// An X window of width x height pixels at the view's top-left corner inside the X window of the
// view's window, whose id the other toolkit takes as its parent; 0 when no X display shows
// the windows (the headless default) or the view is in no window. An X error naming it means
// the view is gone: the window it is in is closed as a user's close would.
unsigned long NSViewX11CreateChildWindow(NSView* view, int width, int height);
void NSViewX11ResizeChildWindow(unsigned long child, int width, int height);
// Destroys it, with whatever the other toolkit left inside.
void NSViewX11DestroyChildWindow(unsigned long child);
// False once destroyed, once its window closed, or once an X error showed it gone.
bool NSViewX11ChildWindowExists(unsigned long child);
}

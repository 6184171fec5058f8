// Xlib's own lock of a display, which only its internal header offers (kept out of the C++
// sources: it defines min and max as macros).

#include <X11/Xlibint.h>

void X11LockDisplayInternally(Display* display);

void X11LockDisplayInternally(Display* display)
{
    LockDisplay(display);
}

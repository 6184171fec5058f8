#pragma once

namespace Vantry::Graphics {

class IDrawSurface;

// The process-wide surface a script is drawing on: a canvas sets its surface around the call
// of its script's drawing function and sets the previous one back afterwards, and the script
// graphics read it. Not owned; null until set. No lock: set and read on the thread that
// draws (the GUI thread).

// Stores the surface (null allowed) and answers the one it replaces.
IDrawSurface* SetCurrentDrawSurface(IDrawSurface* pSurface);
// Null when none is set.
IDrawSurface* GetCurrentDrawSurface();

// The same register under the names the script drawing code uses.
IDrawSurface* SetSharedDrawSurface(IDrawSurface* pSurface);
IDrawSurface* GetSharedDrawSurface();
// Counts the changes of the register: what was read from the surface in one period is stale in
// the next, even when the same surface is set again.
unsigned long GetSharedDrawSurfacePeriod();

} // namespace Vantry::Graphics

/*
 * Holds one process-wide surface pointer and a counter that moves on with each store. The shared
 * names forward to the current ones, so both name pairs act on the same register and advance the
 * same period.
 */
#include "Vantry/Graphics/CurrentDrawSurface.h"

#include <utility>

namespace Vantry::Graphics {

namespace {

IDrawSurface* s_pCurrentDrawSurface = nullptr;
unsigned long s_nPeriod = 1;

} // namespace

IDrawSurface* SetCurrentDrawSurface(IDrawSurface* pSurface)
{
    ++s_nPeriod;
    return std::exchange(s_pCurrentDrawSurface, pSurface);
}

IDrawSurface* GetCurrentDrawSurface()
{
    return s_pCurrentDrawSurface;
}

IDrawSurface* SetSharedDrawSurface(IDrawSurface* pSurface)
{
    return SetCurrentDrawSurface(pSurface);
}

IDrawSurface* GetSharedDrawSurface()
{
    return GetCurrentDrawSurface();
}

unsigned long GetSharedDrawSurfacePeriod()
{
    return s_nPeriod;
}

} // namespace Vantry::Graphics

#include "Vantry/Graphics/CurrentDrawSurface.h"

#include <utility>

namespace Vantry::Graphics {

namespace {

IDrawSurface* s_pCurrentDrawSurface = nullptr;

} // namespace

IDrawSurface* SetCurrentDrawSurface(IDrawSurface* pSurface)
{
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

} // namespace Vantry::Graphics

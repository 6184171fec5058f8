#pragma once

// The process-wide fonts and the measuring of text.

#include "Vantry/Core/C2DSize.h"
#include "Vantry/Graphics/CFontManager.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Graphics/IFont.h"

namespace Vantry::Graphics {

// Made on first use, destroyed at process exit.
CFontManager& GetFontManager();
// A shared font over the system user-interface font (its family at its rounded size, quality 2).
IFont& GetDefaultFont();
const IFontDescription& GetDefaultFontDescription();

// Registers the font file for this process; false when it cannot be registered.
bool RegisterFontFile(const char* pPath);
void UnregisterFontFile(const char* pPath);

// Family, rounded size (character mode), italic and bold traits of the native font; quality 2.
void ReadFontDescription(CTFontRef nativeFont, IFontDescription& description);
// A new native font (owned by the caller) or null.
CTFontRef CreateNativeFont(const IFontDescription& description);
// 0 for none.
double GetNativeFontSize(CTFontRef nativeFont);

// Extents of the text as a typographic line in the font (the surface's font when null), on the
// surface or, without one, on a temporary one.
DrawRect MeasureText(const char* pText, const IFont* pFont, IDrawSurface* pSurface);
// The text size plus a 3-pixel margin, rounded; for a non-zero angle the box of it rotated.
Core::C2DSize GetTextBoxSize(const DrawXY& textSize, double angle);

} // namespace Vantry::Graphics

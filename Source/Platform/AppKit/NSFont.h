#pragma once

// Fonts of the application kit: an NSFont is the same object as a CTFontRef (toll-free), so
// (CTFontRef)nsFont and (NSFont*)ctFont name one font.

#include <CoreText/CoreText.h>
#include <Foundation/Foundation.h>

struct NSFont : NSObject
{
};

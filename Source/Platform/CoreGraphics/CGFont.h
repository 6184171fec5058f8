#pragma once

// Graphics fonts: the face a CoreText font resolved to. They are CF objects (CFRetain, CFRelease);
// cairo_quartz_font_face_create_for_cgfont turns one into a cairo font face.

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CGFont* CGFontRef;

CGFontRef CGFontRetain(CGFontRef font);
void CGFontRelease(CGFontRef font);
CFTypeID CGFontGetTypeID(void);

#ifdef __cplusplus
}
#endif

#pragma once

// Fonts, resolved once through fontconfig when made. A CTFontRef is a CF object and the same
// object as an NSFont (toll-free). An unknown family yields fontconfig's substitute.

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CTFont* CTFontRef;
typedef const struct __CTFontDescriptor* CTFontDescriptorRef;

typedef uint32_t CTFontSymbolicTraits;
enum
{
    kCTFontItalicTrait = 1u << 0,
    kCTFontBoldTrait = 1u << 1,
};

typedef uint32_t CTFontUIFontType;
enum
{
    kCTFontUIFontSystem = 2,
};

// A NULL name gives the default family; size 0 (or less) the default size, 13 points.
// The matrix is not supported and must be NULL.
CTFontRef CTFontCreateWithName(CFStringRef name, CGFloat size, const CGAffineTransform* matrix);
// The same family with traits (current & ~mask) | (value & mask) (italic, bold); size 0 keeps the
// size. NULL when the family has no such face.
CTFontRef CTFontCreateCopyWithSymbolicTraits(CTFontRef font, CGFloat size, const CGAffineTransform* matrix,
                                             CTFontSymbolicTraits symTraitValue, CTFontSymbolicTraits symTraitMask);
// The family the font resolved to.
CFStringRef CTFontCopyFamilyName(CTFontRef font);
// The size asked for.
CGFloat CTFontGetSize(CTFontRef font);
// Italic and bold of the face the font resolved to.
CTFontSymbolicTraits CTFontGetSymbolicTraits(CTFontRef font);
// The system font ("DejaVu Sans", else fontconfig's "sans-serif") at 13 points for size 0.
// The language is ignored. NULL for other types.
CTFontRef CTFontCreateUIFontForLanguage(CTFontUIFontType uiType, CGFloat size, CFStringRef language);
// The resolved face; attributes, when given, is set to NULL.
CGFontRef CTFontCopyGraphicsFont(CTFontRef font, CTFontDescriptorRef* attributes);
CFTypeID CTFontGetTypeID(void);

#ifdef __cplusplus
}
#endif

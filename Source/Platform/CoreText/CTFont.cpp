// CoreText fonts and graphics fonts over fontconfig, with cairo FreeType faces, and the
// process's registered font files.

#include <CoreText/CoreText.h>
#include <cairo-ft.h>
#include <cairo-quartz.h>
#include <fontconfig/fontconfig.h>

#include "CoreGraphics/CGInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

// One resolved face as a runtime object, so that it can be retained and released like the other
// objects. It owns its pattern and one reference to its cairo face, and GraphicsFontDealloc gives
// both back.
struct CGFont
{
    Class isa;
    FcPattern* pattern;        // the resolved face (file and index)
    cairo_font_face_t* face;   // made from the pattern
};

// Filled in once by NewFont. The traits and the family come from the resolved face and not from
// the request, so a substituted font reports what it really is; the size is the one asked for,
// after defaults.
struct __CTFont
{
    Class isa;
    CGFloat size;
    CTFontSymbolicTraits traits;
    CFStringRef family;
    CGFontRef graphicsFont;
};

namespace PlatformImpl {

// The instance size covers the whole struct, so class_createInstance leaves room for the fields
// after isa.
OBJC_BUILTIN_CLASS(CGFont, "CGFont", NSObject, NSObject, sizeof(CGFont), kGraphicsFontTypeID);
// Fonts are NSFont objects, so AppKit takes them as they are.
OBJC_BUILTIN_CLASS(NSFont, "NSFont", NSObject, NSObject, sizeof(__CTFont), kFontTypeID);

namespace {

constexpr CGFloat kDefaultSize = 13.0;
constexpr const char* kDefaultFamily = "sans-serif";
constexpr const char* kSystemFamily = "DejaVu Sans";

// fontconfig's configuration is shared by every thread of the process.
std::mutex& FontconfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Paths in the order they were registered, without duplicates. Both functions that use the list
// hold FontconfigMutex while they do, which keeps it in step with fontconfig's application set.
std::vector<std::string>& RegisteredFiles()
{
    static std::vector<std::string> files;
    return files;
}

void GraphicsFontDealloc(id self, SEL sel)
{
    auto* font = reinterpret_cast<CGFont*>(self);
    if (font->face)
        cairo_font_face_destroy(font->face);
    if (font->pattern)
        FcPatternDestroy(font->pattern);
    font->face = nullptr;
    font->pattern = nullptr;
    // Goes last, because NSObject's dealloc frees the object and self may not be touched
    // afterwards.
    SendSuper(self, &CGFont_class, sel);
}

void FontDealloc(id self, SEL sel)
{
    auto* font = reinterpret_cast<__CTFont*>(self);
    ReleaseIfAny(font->family);
    // Only this font's reference is dropped: a caller of CTFontCopyGraphicsFont may still hold the
    // graphics font, and the face then outlives the CTFont.
    ReleaseIfAny(font->graphicsFont);
    font->family = nullptr;
    font->graphicsFont = nullptr;
    SendSuper(self, &NSFont_class, sel);
}

void RegisterClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    _objc_registerBuiltinClass(&CGFont_class);
    AddMethod(&CGFont_class, "dealloc", GraphicsFontDealloc, "v@:");
    _objc_registerBuiltinClass(&NSFont_class);
    AddMethod(&NSFont_class, "dealloc", FontDealloc, "v@:");
}

// The initializer runs RegisterClasses while the program's static objects are set up, before fonts
// are made in normal use. The comma expression only supplies a value for the constant, which
// nothing reads.
[[maybe_unused]] const bool s_registered = (RegisterClasses(), true);

// Starts from roman and regular, so a property the pattern lacks adds no trait. Every slant other
// than roman counts as italic, oblique included, and every weight from bold upwards counts as
// bold, while demibold does not.
CTFontSymbolicTraits TraitsOf(FcPattern* pattern)
{
    CTFontSymbolicTraits traits = 0;
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN)
        traits |= kCTFontItalicTrait;
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_BOLD)
        traits |= kCTFontBoldTrait;
    return traits;
}

std::string FamilyOf(FcPattern* pattern)
{
    FcChar8* family = nullptr;
    // The string belongs to the pattern, so it is copied into the result before the pattern can be
    // destroyed. Index 0 takes the first of the family names a face may carry.
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family)
        return reinterpret_cast<const char*>(family);
    return {};
}

// The face fontconfig matches for a family (or the default one), size and traits; NULL when
// nothing matches.
FcPattern* Resolve(const char* family, CGFloat size, CTFontSymbolicTraits traits)
{
    FcPattern* request = FcPatternCreate();
    if (!request)
        return nullptr;
    const char* name = family && *family ? family : kDefaultFamily;
    int chars = 0;
    int width = 0;
    // A name that is not valid UTF-8 is replaced by the default family, just as a null or empty
    // one is.
    if (FcUtf8Len(reinterpret_cast<const FcChar8*>(name), static_cast<int>(strlen(name)), &chars, &width) == FcFalse)
        name = kDefaultFamily;
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    // Absent traits are asked for explicitly as regular and roman, so the match leans towards a
    // plain face.
    FcPatternAddInteger(request, FC_WEIGHT, (traits & kCTFontBoldTrait) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, (traits & kCTFontItalicTrait) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(request, FC_SIZE, size);
    // The request is local and is built without the lock; from here on the shared current
    // configuration is read, which the null arguments below stand for.
    std::lock_guard lock(FontconfigMutex());
    FcPattern* resolved = nullptr;
    if (FcConfigSubstitute(nullptr, request, FcMatchPattern))
    {
        // fontconfig wants this order: the configuration's rules first, then the defaults for what
        // is still unset, then the match.
        FcDefaultSubstitute(request);
        FcResult result = FcResultNoMatch;
        // Answers the nearest face, which may be of another family or style, so callers that need
        // an exact one must compare. The result is a new pattern that the caller owns.
        resolved = FcFontMatch(nullptr, request, &result);
    }
    FcPatternDestroy(request);
    return resolved;
}

// Takes the pattern in every case: kept in the object on success, destroyed on failure. The caller
// must not use it afterwards.
CGFontRef NewGraphicsFont(FcPattern* pattern)
{
    auto* font = reinterpret_cast<CGFont*>(class_createInstance(&CGFont_class, 0));
    if (!font)
    {
        FcPatternDestroy(pattern);
        return nullptr;
    }
    font->pattern = pattern;
    font->face = cairo_ft_font_face_create_for_pattern(pattern);
    return font;
}

// A font over the resolved face; takes the pattern.
CTFontRef NewFont(FcPattern* resolved, CGFloat size)
{
    // Traits and family are read before NewGraphicsFont takes the pattern, since that call
    // destroys it when it fails.
    CTFontSymbolicTraits traits = TraitsOf(resolved);
    std::string family = FamilyOf(resolved);
    CGFontRef graphicsFont = NewGraphicsFont(resolved);
    if (!graphicsFont)
        return nullptr;
    auto* font = reinterpret_cast<__CTFont*>(class_createInstance(&NSFont_class, 0));
    if (!font)
    {
        // The pattern now belongs to the graphics font, so this release frees it as well.
        CFRelease(graphicsFont);
        return nullptr;
    }
    font->size = size;
    font->traits = traits;
    font->family = CFStringCreateWithCString(nullptr, family.c_str(), kCFStringEncodingUTF8);
    // The reference from NewGraphicsFont moves into the font, so no retain is needed.
    font->graphicsFont = graphicsFont;
    return font;
}

CGFloat SizeOrDefault(CGFloat size)
{
    return size > 0 && std::isfinite(size) ? size : kDefaultSize;
}

// The pointer leads into the string's own bytes and is good only while the string lives. Null
// stays null, which Resolve reads as the default family.
const char* Utf8(CFStringRef string)
{
    return string ? Checked<__CFString>(string, kStringTypeID, "CTFont")->bytes : nullptr;
}

const __CTFont* CheckedFont(CTFontRef font, const char* function)
{
    return Checked<const __CTFont>(font, kFontTypeID, function);
}

// The file a URL names, or "" when it names none.
std::string PathOf(CFURLRef url)
{
    if (!url)
        return {};
    std::vector<UInt8> buffer(4096);
    if (!CFURLGetFileSystemRepresentation(url, true, buffer.data(), static_cast<CFIndex>(buffer.size())))
        return {};
    return reinterpret_cast<const char*>(buffer.data());
}

// Clears the error and finds the file; false for a scope other than the process's.
bool FileOfProcessScope(CFURLRef url, CTFontManagerScope scope, CFErrorRef* error, std::string* path)
{
    if (error)
        *error = nullptr;
    if (scope != kCTFontManagerScopeProcess)
        return false;
    *path = PathOf(url);
    // An empty path still answers true. Registration then turns it down in IsReadableFontFile, and
    // unregistration never finds it in the list.
    return true;
}

// Accepts a non-empty regular file in which fontconfig can read the first face. stat follows
// symbolic links, so a link to such a file passes too.
bool IsReadableFontFile(const std::string& path)
{
    struct stat info{};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return false;
    int count = 0;
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (!face)
        return false;
    FcPatternDestroy(face);
    return count > 0;
}

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" CGFontRef CGFontRetain(CGFontRef font)
{
    return RetainIfAny(font);
}

extern "C" void CGFontRelease(CGFontRef font)
{
    ReleaseIfAny(font);
}

extern "C" CFTypeID CGFontGetTypeID(void)
{
    return kGraphicsFontTypeID;
}

extern "C" CTFontRef CTFontCreateWithName(CFStringRef name, CGFloat size, const CGAffineTransform*)
{
    CGFloat points = SizeOrDefault(size);
    FcPattern* resolved = Resolve(Utf8(name), points, 0);
    return resolved ? NewFont(resolved, points) : nullptr;
}

extern "C" CTFontRef CTFontCreateCopyWithSymbolicTraits(CTFontRef font, CGFloat size, const CGAffineTransform*,
                                                        CTFontSymbolicTraits symTraitValue,
                                                        CTFontSymbolicTraits symTraitMask)
{
    const __CTFont* base = CheckedFont(font, "CTFontCreateCopyWithSymbolicTraits");
    constexpr CTFontSymbolicTraits kKnown = kCTFontItalicTrait | kCTFontBoldTrait;
    // Bold (2) with value and mask italic (1) gives (2 & ~1) | (1 & 1) = 3, bold italic; with mask
    // 3 it gives 1, so bold is cleared. Other bits are cut off because TraitsOf never reports them
    // and the comparison below would then fail.
    CTFontSymbolicTraits wanted = ((base->traits & ~symTraitMask) | (symTraitValue & symTraitMask)) & kKnown;
    // An unusable size falls back to the base font's size here, not to 13 points.
    CGFloat points = size > 0 && std::isfinite(size) ? size : base->size;
    const char* family = Utf8(base->family);
    FcPattern* resolved = Resolve(family, points, wanted);
    if (!resolved)
        return nullptr;
    // The match is only the nearest face, so a substitute family or a missing style is refused
    // here. The pattern has not been handed to NewFont yet and must be destroyed.
    if (FamilyOf(resolved) != family || TraitsOf(resolved) != wanted)
    {
        FcPatternDestroy(resolved);
        return nullptr;
    }
    return NewFont(resolved, points);
}

extern "C" CFStringRef CTFontCopyFamilyName(CTFontRef font)
{
    return RetainIfAny(CheckedFont(font, "CTFontCopyFamilyName")->family);
}

extern "C" CGFloat CTFontGetSize(CTFontRef font)
{
    return CheckedFont(font, "CTFontGetSize")->size;
}

extern "C" CTFontSymbolicTraits CTFontGetSymbolicTraits(CTFontRef font)
{
    return CheckedFont(font, "CTFontGetSymbolicTraits")->traits;
}

extern "C" CTFontRef CTFontCreateUIFontForLanguage(CTFontUIFontType uiType, CGFloat size, CFStringRef)
{
    if (uiType != kCTFontUIFontSystem)
        return nullptr;
    CGFloat points = SizeOrDefault(size);
    FcPattern* resolved = Resolve(kSystemFamily, points, 0);
    // Another family name means that fontconfig substituted something for the system family. That
    // face is dropped and the generic family asked for instead, whose match is taken whatever its
    // name.
    if (resolved && FamilyOf(resolved) != kSystemFamily)
    {
        FcPatternDestroy(resolved);
        resolved = Resolve(kDefaultFamily, points, 0);
    }
    return resolved ? NewFont(resolved, points) : nullptr;
}

extern "C" CGFontRef CTFontCopyGraphicsFont(CTFontRef font, CTFontDescriptorRef* attributes)
{
    if (attributes)
        *attributes = nullptr;
    return RetainIfAny(CheckedFont(font, "CTFontCopyGraphicsFont")->graphicsFont);
}

extern "C" CFTypeID CTFontGetTypeID(void)
{
    return kFontTypeID;
}

extern "C" Boolean CTFontManagerRegisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error)
{
    std::string path;
    if (!FileOfProcessScope(fontURL, scope, error, &path))
        return false;
    // Held from the search to push_back, so two threads cannot both add the same path. The mutex
    // is not recursive: nothing called under it may call Resolve.
    std::lock_guard lock(FontconfigMutex());
    std::vector<std::string>& files = RegisteredFiles();
    if (std::find(files.begin(), files.end(), path) != files.end())
        return true;
    if (!IsReadableFontFile(path) ||
        !FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())))
        return false;
    // Listed only after fontconfig took the file, so a failed registration leaves no trace and can
    // be tried again.
    files.push_back(path);
    return true;
}

extern "C" Boolean CTFontManagerUnregisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error)
{
    std::string path;
    if (!FileOfProcessScope(fontURL, scope, error, &path))
        return false;
    std::lock_guard lock(FontconfigMutex());
    std::vector<std::string>& files = RegisteredFiles();
    auto found = std::find(files.begin(), files.end(), path);
    if (found == files.end())
        return false;
    // Erased before the rebuild so that the loop does not add it back: removing b from a, b, c
    // clears the set and adds a and c again.
    files.erase(found);
    // fontconfig cannot remove one file: the application set is rebuilt from those still registered.
    FcConfigAppFontClear(nullptr);
    for (const std::string& file : files)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()));
    return true;
}

extern "C" cairo_font_face_t* cairo_quartz_font_face_create_for_cgfont(CGFontRef font)
{
    if (!font || !font->face)
        return nullptr;
    // The caller gets its own reference to the face, to be dropped with cairo_font_face_destroy,
    // and may keep it after the font is gone.
    return cairo_font_face_reference(font->face);
}

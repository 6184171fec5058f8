/*
 * Provides the process-wide font manager and default font, translates between CoreText fonts and
 * font descriptions, registers font files and measures text. The default font is made once, from
 * the description of the system user-interface font, and is tied to the manager.
 * ReadFontDescription and CreateNativeFont are the two directions of the translation; what passes
 * through both is the family, the whole-number size, italic and bold. MeasureText makes a small
 * bitmap surface of its own when the caller has none.
 */
#include "Vantry/Graphics/Fonts.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreText/CTFontManager.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace Vantry::Graphics {

namespace {

// The system user-interface font, made once and released at exit.
class CUIFontHolder
{
public:
    // A size of 0.0 asks CoreText for the font's default size. The created reference belongs to
    // the holder.
    CUIFontHolder() : m_Font(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 0.0, nullptr)) {}
    ~CUIFontHolder()
    {
        if (m_Font)
            CFRelease(m_Font);
    }
    // A copy would release the same reference a second time.
    CUIFontHolder(const CUIFontHolder&) = delete;
    CUIFontHolder& operator=(const CUIFontHolder&) = delete;

    // A new reference, or null.
    CTFontRef Retain() const { return m_Font ? static_cast<CTFontRef>(CFRetain(m_Font)) : nullptr; }

private:
    CTFontRef m_Font;
};

CSharedFont* NewDefaultFont(CFontManager& manager)
{
    static CUIFontHolder s_UIFont;
    CFont system(s_UIFont.Retain());
    return new CSharedFont(&manager, system.GetDescription());
}

using FontFileCall = Boolean (*)(CFURLRef, CTFontManagerScope, CFErrorRef*);

// Registration and its reverse differ only in the CoreText function passed as call. The path is
// read as UTF-8, and the string and URL made here are released on each way out.
bool CallWithFontFile(const char* pPath, FontFileCall call)
{
    if (!pPath)
        return false;
    CFStringRef path = CFStringCreateWithCString(nullptr, pPath, kCFStringEncodingUTF8);
    if (!path)
        return false;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    CFRelease(path);
    if (!url)
        return false;
    const bool done = call(url, kCTFontManagerScopeProcess, nullptr) != 0;
    CFRelease(url);
    return done;
}

} // namespace

CFontManager& GetFontManager()
{
    static CFontManager s_Manager;
    return s_Manager;
}

IFont& GetDefaultFont()
{
    // Fetching the manager first completes its construction before the font's. Statics are
    // destroyed in reverse order, so at exit the font goes while the manager it points to still
    // exists.
    static CFontManager& s_Manager = GetFontManager();
    static const std::unique_ptr<CSharedFont> s_pFont(NewDefaultFont(s_Manager));
    static const CTFontRef s_NativeFont = s_pFont->GetNativeFont();
    (void)s_NativeFont;
    return *s_pFont;
}

const IFontDescription& GetDefaultFontDescription()
{
    return static_cast<const IFont&>(GetDefaultFont()).GetDescription();
}

bool RegisterFontFile(const char* pPath)
{
    return CallWithFontFile(pPath, CTFontManagerRegisterFontsForURL);
}

void UnregisterFontFile(const char* pPath)
{
    CallWithFontFile(pPath, CTFontManagerUnregisterFontsForURL);
}

void ReadFontDescription(CTFontRef nativeFont, IFontDescription& description)
{
    // These values are set before the null test, so a null font yields an empty face, while size,
    // italic and weight keep what the description held before.
    description.SetFace("");
    description.SetUnderline(false);
    description.SetExtraStyle(false);
    description.SetQuality(kFontQualityClearType);
    if (!nativeFont)
        return;
    if (CFStringRef family = CTFontCopyFamilyName(nativeFont))
    {
        // Worst-case UTF-8 length plus the terminator. The lower bound of 1 covers the -1 that
        // CoreFoundation returns for a length too large to express; if the conversion fails the
        // face stays empty.
        const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(family), kCFStringEncodingUTF8) + 1;
        std::vector<char> buffer(static_cast<std::size_t>(std::max<CFIndex>(size, 1)));
        if (CFStringGetCString(family, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
            description.SetFace(buffer.data());
        CFRelease(family);
    }
    // Adding a half before the cast rounds: 12.4 becomes 12 and 12.5 becomes 13.
    description.SetSize(static_cast<int>(CTFontGetSize(nativeFont) + 0.5), kFontSizeCharacter);
    const CTFontSymbolicTraits traits = CTFontGetSymbolicTraits(nativeFont);
    description.SetItalic((traits & kCTFontItalicTrait) != 0);
    description.SetWeight((traits & kCTFontBoldTrait) != 0 ? kFontWeightBoldValue : kFontWeightRegular);
}

CTFontRef CreateNativeFont(const IFontDescription& description)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, description.GetFace(), kCFStringEncodingUTF8);
    if (!name)
        return nullptr;
    // Negative sizes count as 0: CoreText's default size.
    const int size = std::max(description.GetSize() != 0 ? GetNativeSizeOfDescription(description) : 0, 0);
    CTFontRef font = CTFontCreateWithName(name, size, nullptr);
    CFRelease(name);
    // Only a weight exactly equal to the bold value asks for the bold trait; other weights are
    // treated as regular.
    const CTFontSymbolicTraits traits = (description.IsItalic() ? CTFontSymbolicTraits{kCTFontItalicTrait} : 0u) |
                                        (description.GetWeight() == kFontWeightBoldValue ? CTFontSymbolicTraits{kCTFontBoldTrait} : 0u);
    if (font && traits != 0)
    {
        // The traits serve as both value and mask, so only the requested ones change, and 0.0
        // keeps the size. CoreText returns null when the family has no such style, and the plain
        // font is then kept.
        if (CTFontRef styled = CTFontCreateCopyWithSymbolicTraits(font, 0.0, nullptr, traits, traits))
        {
            CFRelease(font);
            font = styled;
        }
    }
    return font;
}

double GetNativeFontSize(CTFontRef nativeFont)
{
    return nativeFont ? CTFontGetSize(nativeFont) : 0.0;
}

DrawRect MeasureText(const char* pText, const IFont* pFont, IDrawSurface* pSurface)
{
    // Declared before the surface so that it is destroyed after it: the temporary surface draws on
    // this bitmap.
    std::unique_ptr<CDIBBitmap> pBitmap;
    std::unique_ptr<IDrawSurface> pOwnSurface;
    if (!pSurface)
    {
        pBitmap = std::make_unique<CDIBBitmap>(Core::C2DSize(2, 2), 32);
        pOwnSurface.reset(pBitmap->CreateDrawSurface());
        pSurface = pOwnSurface.get();
        if (!pSurface)
            return DrawRect{};
    }
    // The saved state keeps the font set for measuring from staying on the caller's surface.
    pSurface->SaveState();
    if (pFont)
        pSurface->GetFont().SetFont(pFont);
    const DrawRect extents = pSurface->GetFont().GetTextExtents(pText ? pText : "", kTextAsTypographicLine);
    pSurface->RestoreState();
    return extents;
}

Core::C2DSize GetTextBoxSize(const DrawXY& textSize, double angle)
{
    const double w = std::round(textSize.x + 3.0);
    const double h = std::round(textSize.y + 3.0);
    if (angle == 0.0)
        return Core::C2DSize(SaturateToInt(w), SaturateToInt(h));
    const float a = static_cast<float>(angle) * std::numbers::pi_v<float> / 180.0f;
    const double c = static_cast<double>(std::fabs(std::cos(a)));
    const double s = static_cast<double>(std::fabs(std::sin(a)));
    // The bounds of the rotated box, rounded by the added half. A text of 40.2 x 12.4 is 43 x 15
    // with its margin, and at 90 degrees this gives 15 x 43.
    return Core::C2DSize(SaturateToInt(c * w + 0.5 + s * h), SaturateToInt(c * h + 0.5 + s * w));
}

} // namespace Vantry::Graphics

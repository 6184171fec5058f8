#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIConstValue.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Graphics/IFont.h"
#include "Vantry/Graphics/TextOptions.h"

namespace Vantry::Graphics {

// How a text wider than its rectangle is shortened (the skin's "fit_text").
enum EFitTextMode : int
{
    kFitNone = 0,
    kFitTruncate = 1,
    kFitEllipsis = 2,
    kFitAbbreviate = 3,
};

// A line of text (or, multi-line with word break, several) from a text value, in a font and
// colour, on an optional background, aligned,
// rotated, fitted and optionally sized to the text. Unchanged text is measured once.
class CTextDrawer : public C2DGraphicsBase
{
public:
    // The value is borrowed and must outlive the drawer.
    explicit CTextDrawer(Core::TIConstValue<const char*>* pText);
    ~CTextDrawer() override;

    void Draw(IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    // Applied only over a transparent background; an opaque box stays opaque.
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return m_bTransparentBackground; }

    // Keeps a clone of the font.
    void SetFont(const IFont& font);
    const IFont& GetFont() const { return *m_pFont; }
    void SetTextOptions(const TextOptions& options);
    TextOptions GetTextOptions() const { return m_Options; }
    void SetTextColor(const RGBColor& color);
    // red | green << 8 | blue << 16.
    int GetTextColorBits() const;
    void SetBackgroundColor(const RGBColor& color);
    void SetTransparent(bool transparent);
    void SetAutoSize(bool autoSize);
    void SetAutoSizeXY(bool autoWidth, bool autoHeight);
    // Values outside the modes are refused.
    void SetFitMode(EFitTextMode mode);
    EFitTextMode GetFitMode() const { return m_FitMode; }
    // Measures the text when it changed (on the surface, or on a temporary one) and answers the
    // box of the text; the text is one line, so the maximum width changes nothing.
    Core::C2DSize UpdateLayout(int maxWidth, IDrawSurface* pSurface);

    void OnTextChanged();

private:
    const char* CurrentText() const;
    void Measure(IDrawSurface* pSurface) const;
    void UpdateAutoSize();
    Core::CCharString FitText(IDrawSurface& surface, const Core::CCharString& text) const;
    Core::CCharString FittedText(IDrawSurface& surface, const Core::CCharString& text) const;

    Core::TIConstValue<const char*>* m_pText;
    IFont* m_pFont;
    TextOptions m_Options;
    RGBColor m_TextColor;
    RGBColor m_BackgroundColor;
    bool m_bTransparentBackground = false;
    bool m_bAutoWidth = true;
    bool m_bAutoHeight = true;
    EFitTextMode m_FitMode = kFitNone;
    Core::TCommand<CTextDrawer> m_TextChanged;
    double m_dOpacity = 1.0;
    mutable DrawRect m_Extents;
    mutable bool m_bLayoutDirty = true;
    mutable Core::CCharString m_FitSource;
    mutable Core::CCharString m_Fitted;
    mutable int m_nFitWidth = 0;
    mutable EFitTextMode m_FitModeOfFitted = kFitNone;
    mutable bool m_bFitValid = false;
};

// Shortens the text to at most maxLength bytes: spaces first (rightmost first), then, word by word
// from the end, punctuation, inner vowels, doubled letters and the other lower-case letters; a
// last cut keeps whole UTF-8 characters.
Core::CCharString AbbreviateText(const Core::CCharString& text, int maxLength);

} // namespace Vantry::Graphics

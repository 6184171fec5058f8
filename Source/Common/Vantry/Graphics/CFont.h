#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/Graphics/CFontDescription.h"
#include "Vantry/Graphics/IFont.h"

namespace Vantry::Graphics {

class CFontManager;

// A font that makes and owns its own native font.
class CFont : public virtual IFont
{
public:
    // A copy of the description; the native font is made on first use.
    explicit CFont(const IFontDescription& description);
    // Adopts the native font and describes it.
    explicit CFont(CTFontRef nativeFont);
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    ~CFont() override;

    IFontDescription& GetDescription() override { return m_Description; }
    const IFontDescription& GetDescription() const override { return m_Description; }
    double GetPointSize(CGContextRef context) const override;
    IFont* Clone() const override;
    CTFontRef GetNativeFont() override;
    CTFontRef GetNativeFont() const override;
    void CopyFrom(const IFont& other) override;
    void CopyFrom(const CFont& other);

    // Releases the old native font and adopts this one; the description is rewritten from it
    // (the defaults for null) and the adopted font stays in use.
    void SetNativeFont(CTFontRef nativeFont);
    // The native font, now owned by the caller; the font answers null until its description
    // changes.
    CTFontRef DetachNativeFont();

private:
    void OnDescriptionChanged() { m_bDirty = true; }

    mutable CTFontRef m_NativeFont = nullptr;
    mutable bool m_bDirty = true;
    Core::TCommand<CFont> m_ChangeListener;
    CFontDescription m_Description;
};

// A font that borrows its native font from a font manager.
class CSharedFont : public virtual IFont
{
public:
    explicit CSharedFont(CFontManager* pManager);
    CSharedFont(CFontManager* pManager, const IFontDescription& description);
    CSharedFont(const CSharedFont& other);
    CSharedFont& operator=(const CSharedFont&) = delete;
    ~CSharedFont() override;

    IFontDescription& GetDescription() override { return m_Description; }
    const IFontDescription& GetDescription() const override { return m_Description; }
    double GetPointSize(CGContextRef context) const override;
    IFont* Clone() const override;
    CTFontRef GetNativeFont() override;
    CTFontRef GetNativeFont() const override;
    void CopyFrom(const IFont& other) override;

    void SetDescription(const IFontDescription& description);
    void CopyFrom(const CSharedFont& other);

private:
    void OnDescriptionChanged() { m_bDirty = true; }
    void GiveBack() const;

    CFontDescription m_Description;
    CFontManager* m_pManager;
    mutable CTFontRef m_NativeFont = nullptr;
    mutable bool m_bDirty = true;
    // Whether a native font (possibly null) is held under the acquired description.
    mutable bool m_bAcquired = false;
    Core::TCommand<CSharedFont> m_ChangeListener;
    // The description the native font was acquired under.
    mutable CFontDescription m_AcquiredDescription;
};

} // namespace Vantry::Graphics

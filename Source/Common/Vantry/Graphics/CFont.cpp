/*
 * Turns a font description into a Core Text font on demand, in one class that owns the result and
 * one that borrows it from a manager. A listener on the description's change event sets a dirty
 * flag, and the next GetNativeFont call rebuilds or reacquires the font and clears the flag.
 * Setters and copies therefore touch just the description, and a CTFontRef fetched earlier can go
 * stale after a change.
 */
#include "Vantry/Graphics/CFont.h"

#include "Vantry/Graphics/CFontManager.h"
#include "Vantry/Graphics/Fonts.h"

#include <CoreFoundation/CFBase.h>

namespace Vantry::Graphics {

CFont::CFont(const IFontDescription& description) : m_ChangeListener(this, &CFont::OnDescriptionChanged)
{
    // No listener is attached yet and none is needed: the dirty flag starts true, so the first
    // GetNativeFont builds the font.
    m_Description.Assign(description);
    m_Description.GetChangeEvent().AddListener(&m_ChangeListener);
}

CFont::CFont(CTFontRef nativeFont) : m_ChangeListener(this, &CFont::OnDescriptionChanged)
{
    SetNativeFont(nativeFont);
    m_Description.GetChangeEvent().AddListener(&m_ChangeListener);
}

CFont::~CFont()
{
    m_Description.GetChangeEvent().RemoveAllListeners(&m_ChangeListener);
    if (m_NativeFont)
        CFRelease(m_NativeFont);
}

double CFont::GetPointSize(CGContextRef) const
{
    return GetNativeFontSize(GetNativeFont());
}

IFont* CFont::Clone() const
{
    return new CFont(m_Description);
}

CTFontRef CFont::GetNativeFont()
{
    // The cast picks the const overload; without it this method would call itself without end.
    return static_cast<const CFont*>(this)->GetNativeFont();
}

CTFontRef CFont::GetNativeFont() const
{
    if (m_bDirty)
    {
        if (m_NativeFont)
            CFRelease(m_NativeFont);
        m_NativeFont = CreateNativeFont(m_Description);
        m_bDirty = false;
    }
    return m_NativeFont;
}

void CFont::CopyFrom(const IFont& other)
{
    m_Description.Assign(other.GetDescription());
}

void CFont::CopyFrom(const CFont& other)
{
    CopyFrom(static_cast<const IFont&>(other));
}

void CFont::SetNativeFont(CTFontRef nativeFont)
{
    // Setting the font that is already held must not release it, since the same pointer is kept.
    if (m_NativeFont && m_NativeFont != nativeFont)
        CFRelease(m_NativeFont);
    m_NativeFont = nativeFont;
    if (nativeFont)
    {
        CFontDescription description;
        ReadFontDescription(nativeFont, description);
        m_Description.Assign(description);
    }
    else
        m_Description.Assign(CFontDescription());
    // Assign may have raised the change event and marked the font dirty. Clearing the flag last
    // keeps the adopted font; otherwise the next GetNativeFont would release it and build another.
    m_bDirty = false;
}

CTFontRef CFont::DetachNativeFont()
{
    CTFontRef nativeFont = GetNativeFont();
    // Forgetting the pointer leaves the reference to the caller, so the destructor does not
    // release it.
    m_NativeFont = nullptr;
    m_bDirty = false;
    return nativeFont;
}

CSharedFont::CSharedFont(CFontManager* pManager)
    : m_pManager(pManager), m_ChangeListener(this, &CSharedFont::OnDescriptionChanged)
{
    m_Description.GetChangeEvent().AddListener(&m_ChangeListener);
}

CSharedFont::CSharedFont(CFontManager* pManager, const IFontDescription& description)
    : m_pManager(pManager), m_ChangeListener(this, &CSharedFont::OnDescriptionChanged)
{
    m_Description.Assign(description);
    m_Description.GetChangeEvent().AddListener(&m_ChangeListener);
}

CSharedFont::CSharedFont(const CSharedFont& other) : CSharedFont(other.m_pManager, other.m_Description)
{
}

CSharedFont::~CSharedFont()
{
    GiveBack();
    m_Description.GetChangeEvent().RemoveAllListeners(&m_ChangeListener);
}

double CSharedFont::GetPointSize(CGContextRef) const
{
    return GetNativeFontSize(GetNativeFont());
}

IFont* CSharedFont::Clone() const
{
    return new CSharedFont(*this);
}

CTFontRef CSharedFont::GetNativeFont()
{
    return static_cast<const CSharedFont*>(this)->GetNativeFont();
}

void CSharedFont::GiveBack() const
{
    // The entry is looked up by the description used at Acquire, because m_Description may have
    // changed since and could match another entry.
    if (m_bAcquired && m_pManager)
        m_pManager->Release(m_AcquiredDescription);
    m_bAcquired = false;
    m_NativeFont = nullptr;
}

CTFontRef CSharedFont::GetNativeFont() const
{
    if (m_bDirty)
    {
        GiveBack();
        if (m_pManager)
        {
            m_NativeFont = m_pManager->Acquire(m_Description);
            m_AcquiredDescription.Assign(m_Description);
            m_bAcquired = true;
        }
        m_bDirty = false;
    }
    return m_NativeFont;
}

void CSharedFont::CopyFrom(const IFont& other)
{
    m_Description.Assign(other.GetDescription());
}

void CSharedFont::SetDescription(const IFontDescription& description)
{
    m_Description.Assign(description);
}

void CSharedFont::CopyFrom(const CSharedFont& other)
{
    m_Description.Assign(other.m_Description);
}

} // namespace Vantry::Graphics

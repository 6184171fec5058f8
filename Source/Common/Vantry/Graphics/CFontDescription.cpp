/*
 * Holds a font's properties, reports real changes to listeners and decides when two descriptions
 * can share a native font. Setters return early when the value stays the same, so a listening font
 * does not rebuild for nothing. Assign copies a whole description but raises a single event.
 */
#include "Vantry/Graphics/CFontDescription.h"

#include <cmath>
#include <cstring>

namespace Vantry::Graphics {

namespace {

// A null face counts as an empty one, so strcmp and the string comparisons do not get a null
// pointer.
const char* FaceOf(const char* pFace)
{
    return pFace ? pFace : "";
}

} // namespace

int GetNativeSizeOfDescription(const IFontDescription& description)
{
    const int size = description.GetSize();
    // A cell size of 16 gives 12; 15 gives 11.25, which is rounded up to 12.
    if (description.GetSizeMode() == kFontSizeCell)
        return static_cast<int>(std::ceil(size * 0.75));
    return size;
}

bool FontsMatch(const IFontDescription& a, const IFontDescription& b)
{
    if (std::strcmp(FaceOf(a.GetFace()), FaceOf(b.GetFace())) != 0)
        return false;
    int sizeA = a.GetSize();
    int sizeB = b.GetSize();
    // Sizes in different modes are compared as native sizes, so cell size 16 matches character
    // size 12. Within one mode the raw numbers count: cell sizes 15 and 16 differ although both
    // give 12. Quality, underline and extra style play no part.
    if (a.GetSizeMode() != b.GetSizeMode())
    {
        sizeA = GetNativeSizeOfDescription(a);
        sizeB = GetNativeSizeOfDescription(b);
    }
    return sizeA == sizeB && a.GetWeight() == b.GetWeight() && a.IsItalic() == b.IsItalic();
}

CFontDescription::CFontDescription(const CFontDescription& other)
    : IFontDescription(), m_Face(other.m_Face), m_nSize(other.m_nSize), m_nQuality(other.m_nQuality),
      m_nWeight(other.m_nWeight), m_bItalic(other.m_bItalic), m_bUnderline(other.m_bUnderline),
      m_bExtraStyle(other.m_bExtraStyle), m_nSizeMode(other.m_nSizeMode)
{
}

void CFontDescription::SetFace(const char* pFace)
{
    if (m_Face == FaceOf(pFace))
        return;
    m_Face = FaceOf(pFace);
    m_ChangeEvent.Notify();
}

void CFontDescription::SetSize(int size, int sizeMode)
{
    // Size and mode are set together, so listeners get one event and do not see a half-changed
    // pair.
    if (size == m_nSize && sizeMode == m_nSizeMode)
        return;
    m_nSize = size;
    m_nSizeMode = sizeMode;
    m_ChangeEvent.Notify();
}

void CFontDescription::SetQuality(int quality)
{
    if (quality == m_nQuality)
        return;
    m_nQuality = quality;
    m_ChangeEvent.Notify();
}

void CFontDescription::SetWeight(int weight)
{
    if (weight == m_nWeight)
        return;
    m_nWeight = weight;
    m_ChangeEvent.Notify();
}

void CFontDescription::SetItalic(bool italic)
{
    if (italic == m_bItalic)
        return;
    m_bItalic = italic;
    m_ChangeEvent.Notify();
}

void CFontDescription::SetUnderline(bool underline)
{
    if (underline == m_bUnderline)
        return;
    m_bUnderline = underline;
    m_ChangeEvent.Notify();
}

void CFontDescription::SetExtraStyle(bool extra)
{
    if (extra == m_bExtraStyle)
        return;
    m_bExtraStyle = extra;
    m_ChangeEvent.Notify();
}

void CFontDescription::Assign(const IFontDescription& other)
{
    if (&other == this)
        return;
    const char* pFace = FaceOf(other.GetFace());
    const bool changed = !(m_Face == pFace) || m_nSize != other.GetSize() || m_nSizeMode != other.GetSizeMode() ||
                         m_nQuality != other.GetQuality() || m_nWeight != other.GetWeight() ||
                         m_bItalic != other.IsItalic() || m_bUnderline != other.IsUnderline() ||
                         m_bExtraStyle != other.HasExtraStyle();
    if (!changed)
        return;
    m_Face = pFace;
    m_nSize = other.GetSize();
    m_nSizeMode = other.GetSizeMode();
    m_bItalic = other.IsItalic();
    m_nQuality = other.GetQuality();
    m_bExtraStyle = other.HasExtraStyle();
    m_bUnderline = other.IsUnderline();
    m_nWeight = other.GetWeight();
    // Raised after the last field is written, so a listener that reads the description sees the
    // new values throughout.
    m_ChangeEvent.Notify();
}

void CFontDescription::Assign(const CFontDescription& other)
{
    // The cast selects the interface overload; without it this call would recurse.
    Assign(static_cast<const IFontDescription&>(other));
}

} // namespace Vantry::Graphics

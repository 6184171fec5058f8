/*
 * Draws SVG pictures stretched to an object's size and hit-tests them. CSVGGraphics holds a parsed
 * image and renders it into a cached bitmap when hit tests or transparency queries need pixels.
 * CSVGSourceGraphics builds the document from markup, attributes, scale and margins: its setters
 * mark it dirty, and Compose later rebuilds the text and hands the parsed image to the inner
 * m_Picture. This happens inside const methods, so cache and composed text change behind const
 * calls.
 */
#include "Vantry/Graphics/SVGGraphics.h"

#include "Vantry/Graphics/BitmapOperations.h"
#include "Vantry/Graphics/CImageCatalog.h"
#include "Vantry/Serialization/XmlEscaping.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vantry::Graphics {

namespace {

constexpr float kHitThreshold = 0.2f;

// Fixed notation with six decimals, whatever the locale.
void AppendNumber(std::string& text, double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec == std::errc())
        text.append(buffer, result.ptr);
}

void AppendAttribute(std::string& text, const char* pName, const char* pValue)
{
    std::unique_ptr<char[]> pEscaped(Serialization::EscapeXmlText(pValue));
    text += ' ';
    text += pName;
    text += "=\"";
    text += pEscaped.get();
    text += '"';
}

bool Inside(const Core::C2DPoint& point, const Core::C2DSize& size)
{
    return point.GetX() >= 0 && point.GetX() < size.GetWidth() && point.GetY() >= 0 &&
           point.GetY() < size.GetHeight();
}

int RoundToInt(double value)
{
    return static_cast<int>(std::round(value));
}

} // namespace

CSVGGraphics::CSVGGraphics() : m_Cache(Core::C2DSize(0, 0), 32)
{
}

CSVGGraphics::~CSVGGraphics() = default;

// Needs a non-null m_pImage. The axes scale separately, so a 24 x 24 picture in a 48 x 36 object
// gets factors 2 and 1.5; the scale stays on the surface afterwards.
void CSVGGraphics::DrawScaled(IDrawSurface& surface) const
{
    const double sw = m_pImage->GetWidth();
    const double sh = m_pImage->GetHeight();
    if (sw > 0 && sh > 0)
        surface.GetTransform().Scale(GetSize().GetWidth() / sw, GetSize().GetHeight() / sh);
    m_pImage->Draw(surface);
}

void CSVGGraphics::Draw(IDrawSurface& surface) const
{
    if (m_pImage)
        DrawScaled(surface);
}

void CSVGGraphics::RefreshCache() const
{
    const Core::C2DSize size = GetSize();
    if (!m_bStale && m_Cache.GetSize() == size)
        return;
    Resize(m_Cache, size);
    m_Cache.Clear();
    std::unique_ptr<IDrawSurface> pSurface(m_Cache.CreateDrawSurface());
    if (!pSurface)
        return;
    if (m_pImage)
    {
        DrawScaled(*pSurface);
        m_bStale = false;
    }
    pSurface.reset();
    m_bTransparent = true;
    const auto* pPixels = static_cast<const std::uint8_t*>(m_Cache.GetPixels());
    if (!pPixels)
        return;
    m_bTransparent = false;
    const std::size_t count = static_cast<std::size_t>(size.GetWidth()) * static_cast<std::size_t>(size.GetHeight());
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, pPixels + i * 4, 4);
        // Alpha is the top byte, so a value below 0xFF000000 has alpha under 255: 0xFE123456 is
        // caught, opaque black 0xFF000000 is not. One such pixel decides.
        if (value < 0xFF000000u)
        {
            m_bTransparent = true;
            break;
        }
    }
}

bool CSVGGraphics::HitTest(const Core::C2DPoint& point) const
{
    RefreshCache();
    if (!Inside(point, GetSize()))
        return false;
    return PassesLuminanceTest(GetBitmapPixel(m_Cache, point), kHitThreshold);
}

bool CSVGGraphics::IsTransparent() const
{
    RefreshCache();
    return m_bTransparent;
}

void CSVGGraphics::SetImage(IConstSVGImage* pImage)
{
    // Takes ownership and destroys the previous image; null is allowed and leaves nothing to draw.
    m_pImage.reset(pImage);
    m_bStale = true;
    RaiseRedraw();
}

void CSVGSourceGraphics::SetDirtyAndRedraw()
{
    m_bDirty = true;
    RaiseRedraw();
}

void CSVGSourceGraphics::SetSize(const Core::C2DSize& size)
{
    if (size == GetSize())
        return;
    m_bDirty = true;
    // Both margins come off each axis, and the result stops at 0: width 10 with margin 6 gives 0,
    // not -2.
    const Core::C2DSize picture(std::max(0, size.GetWidth() - RoundToInt(2 * m_dHorizontalMargin)),
                                std::max(0, size.GetHeight() - RoundToInt(2 * m_dVerticalMargin)));
    m_Picture.SetSize(picture);
    C2DGraphicsBase::SetSize(size);
    RaiseRedraw();
}

void CSVGSourceGraphics::Compose(bool withSize) const
{
    if (!m_bDirty)
        return;
    std::string text = "<svg";
    std::unique_ptr<Containers::IConstValueIterator<const char*>> pNames(m_Attributes.CreateNamesIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> pValues(m_Attributes.CreateValuesIterator());
    for (pNames->Begin(), pValues->Begin(); !pNames->IsEnd() && !pValues->IsEnd(); pNames->Next(), pValues->Next())
        AppendAttribute(text, pNames->GetValue(), pValues->GetValue());
    if (withSize)
    {
        const double s = m_dScale;
        // Undoes the scale: width 220 with margin 10 and scale 2 gives 110 - 10 = 100. The inner
        // picture is 200 wide, so drawing enlarges the document by 2 again.
        const double width = GetSize().GetWidth() / s - 2 * m_dHorizontalMargin / s;
        const double height = GetSize().GetHeight() / s - 2 * m_dVerticalMargin / s;
        text += " width=\"";
        AppendNumber(text, width);
        text += "\" height=\"";
        AppendNumber(text, height);
        text += '"';
        const char* pViewBox = m_Attributes.GetValue("viewBox");
        // Supplied only when the attributes have none, so that one user unit in the markup is one
        // document pixel.
        if (!pViewBox || !*pViewBox)
        {
            text += " viewBox=\"0 0 ";
            AppendNumber(text, width);
            text += ' ';
            AppendNumber(text, height);
            text += '"';
        }
    }
    text += ">\n";
    text += m_Source.GetString();
    text += "</svg>\n";
    // Text that does not parse gives null, which empties m_Picture. The dirty flag is cleared even
    // so, and the same text is not parsed again until something changes.
    m_Picture.SetImage(CNanoSVGImage::Create(text.c_str()));
    m_ComposedText = std::move(text);
    m_bDirty = false;
}

void CSVGSourceGraphics::Draw(IDrawSurface& surface) const
{
    Compose(true);
    // Neither this shift nor the scaling in m_Picture is undone here, so the caller's surface
    // keeps both.
    surface.GetTransform().Translate(m_dHorizontalMargin, m_dVerticalMargin);
    m_Picture.Draw(surface);
}

bool CSVGSourceGraphics::HitTest(const Core::C2DPoint& point) const
{
    Compose(true);
    // Moves the point into the inner picture's coordinates: with margin 10, x 15 becomes 5.
    const Core::C2DPoint inside(point.GetX() - RoundToInt(m_dHorizontalMargin),
                                point.GetY() - RoundToInt(m_dVerticalMargin));
    return m_Picture.HitTest(inside);
}

bool CSVGSourceGraphics::SetOpacity(double)
{
    // The opacity value is ignored; the call only composes pending changes.
    Compose(true);
    return false;
}

bool CSVGSourceGraphics::IsTransparent() const
{
    Compose(true);
    return m_Picture.IsTransparent();
}

void CSVGSourceGraphics::SetSource(const char* pMarkup, const Containers::CNamedAttributes& attributes)
{
    m_Source = pMarkup ? pMarkup : "";
    m_Attributes.Assign(attributes);
    SetDirtyAndRedraw();
}

void CSVGSourceGraphics::SetScale(double scale)
{
    // Written as a negation so that NaN is refused as well; a positive finite scale keeps the
    // divisions in Compose defined.
    if (!(scale > 0 && std::isfinite(scale)) || scale == m_dScale)
        return;
    m_dScale = scale;
    SetDirtyAndRedraw();
}

void CSVGSourceGraphics::SetHorizontalMargin(double margin)
{
    if (margin == m_dHorizontalMargin)
        return;
    m_dHorizontalMargin = margin;
    SetDirtyAndRedraw();
}

void CSVGSourceGraphics::SetVerticalMargin(double margin)
{
    if (margin == m_dVerticalMargin)
        return;
    m_dVerticalMargin = margin;
    SetDirtyAndRedraw();
}

void CSVGSourceGraphics::SizeToContent()
{
    // A pending change is composed without width and height, so the document reports its own size.
    Compose(false);
    const IConstSVGImage* pImage = m_Picture.GetImage();
    const Core::C2DSize picture = pImage ? Core::C2DSize(RoundToInt(pImage->GetWidth()), RoundToInt(pImage->GetHeight()))
                                         : Core::C2DSize(0, 0);
    m_Picture.SetSize(picture);
    // Reverses the sum in Compose: a picture 100 wide at scale 2 with margin 10 asks for 200 + 20
    // = 220.
    SetSize(Core::C2DSize(RoundToInt(picture.GetWidth() * m_dScale) + RoundToInt(2 * m_dHorizontalMargin),
                          RoundToInt(picture.GetHeight() * m_dScale) + RoundToInt(2 * m_dVerticalMargin)));
}

} // namespace Vantry::Graphics

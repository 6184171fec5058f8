#pragma once

// Drawables over SVG pictures: one parsed picture scaled to its size, and inline SVG markup
// composed into a document for the size, scale and margins it is shown at.

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/ImageFiles.h"

#include <memory>
#include <string>

namespace Vantry::Graphics {

// One SVG picture stretched over its size; a bitmap copy serves hit tests and transparency.
class CSVGGraphics : public C2DGraphicsBase
{
public:
    CSVGGraphics();
    ~CSVGGraphics() override;

    void Draw(IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint& point) const override;
    // The opacity is not applied.
    bool SetOpacity(double) override { return false; }
    bool IsTransparent() const override;

    // Takes the image (may be null), marks the copy stale and raises the redraw event.
    void SetImage(IConstSVGImage* pImage);
    const IConstSVGImage* GetImage() const { return m_pImage.get(); }

private:
    // Scales the surface so that the image fills the size, and draws it.
    void DrawScaled(IDrawSurface& surface) const;
    void RefreshCache() const;

    std::unique_ptr<IConstSVGImage> m_pImage;
    mutable CDIBBitmap m_Cache;
    mutable bool m_bStale = false;
    mutable bool m_bTransparent = true;
};

// Inline SVG: attributes of the root and the markup inside it, composed and parsed lazily.
class CSVGSourceGraphics : public virtual C2DGraphicsBase
{
public:
    CSVGSourceGraphics() = default;

    void SetSize(const Core::C2DSize& size) override;
    void Draw(IDrawSurface& surface) const override;
    // The point is taken inside the margins; the margins themselves are a miss.
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double) override;
    bool IsTransparent() const override;

    // Raises the redraw event even when nothing changed.
    void SetSource(const char* pMarkup, const Containers::CNamedAttributes& attributes);
    // A scale that is not positive and finite is ignored.
    void SetScale(double scale);
    void SetHorizontalMargin(double margin);
    void SetVerticalMargin(double margin);
    // Sizes itself to the document's own size at the scale, plus the margins.
    void SizeToContent();

    // The text last composed (for inspection).
    const std::string& GetComposedText() const { return m_ComposedText; }
    const CSVGGraphics& GetPicture() const { return m_Picture; }

private:
    void SetDirtyAndRedraw();
    void Compose(bool withSize) const;

    Containers::CNamedAttributes m_Attributes;
    Core::CCharString m_Source;
    mutable CSVGGraphics m_Picture;
    double m_dScale = 1.0;
    double m_dHorizontalMargin = 0.0;
    double m_dVerticalMargin = 0.0;
    mutable bool m_bDirty = false;
    mutable std::string m_ComposedText;
};

} // namespace Vantry::Graphics

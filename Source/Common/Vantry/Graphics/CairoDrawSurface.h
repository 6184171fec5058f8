/*
 * Wraps one cairo_t behind the drawing interfaces. Path, source selector and surface each hold a
 * reference to the same context, so a path built through GetPath() and a color set through
 * GetSource() are already in place when the surface strokes or fills. The mask is the exception:
 * cairo keeps no current mask, so the surface stores it until PaintWithMask() needs it. Pattern
 * objects may outlive their surface, so the surface keeps them in a linked list and they can be
 * cut loose from it.
 */
#pragma once

// The drawing surface over one cairo context, with its path, pattern selectors and patterns.

#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Graphics/IFontDescription.h"

#include <cairo.h>

namespace Vantry::Graphics {

class CairoDrawSurface;

// Edits the current path of the shared context and stores no geometry of its own. Because it owns
// a context reference, it stays usable after the surface has dropped its own in ReleaseContext().
class CairoPath : public virtual IDrawPath
{
public:
    // Takes a reference of its own.
    explicit CairoPath(cairo_t* pCairo);
    ~CairoPath() override;

    // A member-wise copy would release the same context reference twice.
    CairoPath(const CairoPath&) = delete;
    CairoPath& operator=(const CairoPath&) = delete;

    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void Arc(double xc, double yc, double radius, double angle1, double angle2) override;
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2) override;
    void Rectangle(double x, double y, double w, double h) override;
    void RelMoveTo(double dx, double dy) override;
    void RelLineTo(double dx, double dy) override;
    void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void Text(const char* pText) override;
    void NewSubPath() override;
    void Close() override;
    void Clear() override;
    DrawRect GetExtents() override;

private:
    cairo_t* m_pCairo;
    char* m_pText = nullptr;
};

// A pattern made by a surface; selecting it does nothing once its surface is gone.
class CairoPattern : public virtual IDrawPattern
{
public:
    // Takes a reference of its own to the pattern.
    CairoPattern(CairoDrawSurface* pSurface, cairo_pattern_t* pPattern);
    ~CairoPattern() override;

    CairoPattern(const CairoPattern&) = delete;
    CairoPattern& operator=(const CairoPattern&) = delete;

    void SelectAsSource() override;
    void SelectAsMask() override;
    void SetExtend(int extend) override;
    void SetFilter(int filter) override;

    // Adds no reference: the result is valid only while this object lives, unless the caller
    // references it.
    cairo_pattern_t* GetCairoPattern() const { return m_pPattern; }
    // Turns false for good once the surface pointer is cleared. The cairo pattern itself is still
    // held then.
    bool IsAttached() const { return m_pSurface != nullptr; }

private:
    friend class CairoDrawSurface;

    // Not owning. Null means detached, so test it before every use, since the surface can be
    // destroyed first.
    CairoDrawSurface* m_pSurface;
    cairo_pattern_t* m_pPattern;
    // The surface's list of live patterns.
    CairoPattern* m_pPrevious = nullptr;
    // The links sit in the pattern itself, so one can be taken out of the list without a search.
    // The surface is a friend because it has to edit these fields. A pattern must leave the list
    // before it is freed, or its neighbours keep a dangling pointer.
    CairoPattern* m_pNext = nullptr;
};

// The pattern passed to the constructor must be a linear or radial gradient: cairo puts other
// kinds into an error state when a color stop is added.
class CairoGradientPattern : public CairoPattern, public virtual IGradientDrawPattern
{
public:
    using CairoPattern::CairoPattern;

    void AddColorStopRGB(double offset, double r, double g, double b) override;
    void AddColorStopRGBA(double offset, double r, double g, double b, double a) override;
};

class CairoDrawSurface : public virtual IDrawSurface,
                         public virtual IDrawSettings,
                         public virtual IDrawTransform,
                         public virtual IDrawClipping,
                         public virtual IDrawFont,
                         public virtual IDrawPatternFactory
{
public:
    // Takes references of its own; the caller keeps and releases its reference.
    explicit CairoDrawSurface(cairo_t* pCairo);
    ~CairoDrawSurface() override;

    CairoDrawSurface(const CairoDrawSurface&) = delete;
    CairoDrawSurface& operator=(const CairoDrawSurface&) = delete;

    // IDynamicObject
    void* QueryInterface(const char* pInterfaceId) override;
    // Each interface is a separate base with its own address, so the returned pointer may be cast
    // only to the interface that was asked for.
    const void* QueryConstInterface(const char* pInterfaceId) const override;

    // IDrawSurface
    IDrawSettings& GetSettings() override { return *this; }
    // Returns the same member every time, so all users of this surface add to one common path. The
    // reference is valid only as long as the surface.
    IDrawPath& GetPath() override { return m_Path; }
    IDrawPatternSelect& GetSource() override { return m_SourceSelector; }
    IDrawPatternSelect& GetMask() override { return m_MaskSelector; }
    IDrawTransform& GetTransform() override { return *this; }
    IDrawClipping& GetClipping() override { return *this; }
    IDrawFont& GetFont() override { return *this; }
    IDrawPatternFactory& GetPatterns() override { return *this; }
    void Paint() override;
    void PaintWithAlpha(double alpha) override;
    void PaintWithMask() override;
    void StrokePath() override;
    void FillPath() override;
    void ClipWithPath() override;
    void WriteText(const char* pText) override;
    void SaveState() override;
    // cairo needs each restore to match an earlier save. An unmatched one puts the context into a
    // lasting error state in which further drawing has no effect.
    void RestoreState() override;
    void PushGroup() override;
    IDrawPattern* PopGroup() override;
    void ShowPage() override;
    void Flush() override;
    void MarkDirty() override;
    DrawXY GetPixelScale() override;

    // IDrawSettings
    void SetAntialias(int antialias) override;
    // Values that are no cairo operator are ignored.
    void SetBlendMode(int mode) override;
    void SetFillRule(int rule) override;
    void SetTolerance(double tolerance) override;
    void SetLineWidth(double width) override;
    void SetLineCap(int cap) override;
    void SetLineJoin(int join) override;
    void SetDash(const double* pDashes, int count, double offset) override;

    // IDrawTransform
    void Translate(double x, double y) override;
    void Scale(double sx, double sy) override;
    void Rotate(double degrees) override;

    // IDrawClipping
    DrawRect GetClipExtents() override;
    void ResetClipHint() override;
    bool IsInClip(double x, double y) override;

    // IDrawFont
    DrawRect GetTextExtents(const char* pText, int mode) override;
    DrawXY GetTextSize(const char* pText, int mode) override;
    void SelectFontFace(const char* pFamily, int slant, int weight) override;
    void SetFontSize(double size) override;
    void SetNativeFont(CTFontRef nativeFont) override;
    void SetFont(const IFont* pFont) override;

    // IDrawPatternFactory
    IDrawPattern* NewRGB(double r, double g, double b) override;
    IDrawPattern* NewRGBA(double r, double g, double b, double a) override;
    IDrawPattern* NewBitmap(IBitmap* pBitmap, double x, double y) override;
    IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) override;
    IGradientDrawPattern* NewRadialGradient(double cx0, double cy0, double radius0, double cx1, double cy1,
                                            double radius1) override;

    // The surface's cairo context (no reference added), or null once released.
    cairo_t* GetCairo() const { return m_pCairo; }

protected:
    // Drops the surface's own context reference (the path and the source selector keep theirs).
    void ReleaseContext();

private:
    // Gives patterns access to the private list functions and to AdoptMask().
    friend class CairoPattern;

    // Works on the surface rather than on the context, because the mask is stored in the surface.
    // It holds a plain back pointer, which is sound only because the selector is a member of that
    // surface and dies with it.
    class CairoMaskPatternSelector : public virtual IDrawPatternSelect
    {
    public:
        explicit CairoMaskPatternSelector(CairoDrawSurface* pSurface)
            : m_pSurface(pSurface)
        {
        }
        void SetRGB(double r, double g, double b) override;
        void SetRGBA(double r, double g, double b, double a) override;
        void SetBitmap(IBitmap* pBitmap, double x, double y, int extend, int filter) override;
        void SetBitmapPart(IBitmap* pBitmap, double x, double y, double width, double height, int extend,
                           int filter) override;

    private:
        CairoDrawSurface* m_pSurface;
    };

    // Needs only the context, since cairo keeps the current source there. It owns a reference,
    // hence the destructor and the deleted copies.
    class CairoSourcePatternSelector : public virtual IDrawPatternSelect
    {
    public:
        explicit CairoSourcePatternSelector(cairo_t* pCairo);
        ~CairoSourcePatternSelector() override;
        CairoSourcePatternSelector(const CairoSourcePatternSelector&) = delete;
        CairoSourcePatternSelector& operator=(const CairoSourcePatternSelector&) = delete;
        void SetRGB(double r, double g, double b) override;
        void SetRGBA(double r, double g, double b, double a) override;
        void SetBitmap(IBitmap* pBitmap, double x, double y, int extend, int filter) override;
        void SetBitmapPart(IBitmap* pBitmap, double x, double y, double width, double height, int extend,
                           int filter) override;

    private:
        cairo_t* m_pCairo;
    };

    // Replaces the mask pattern, taking the reference handed over.
    void AdoptMask(cairo_pattern_t* pPattern);
    // A new pattern object over a new pattern (whose creation reference it takes over), or null.
    template <class Pattern>
    Pattern* Wrap(cairo_pattern_t* pPattern);
    // Register and Unregister must stay paired for each pattern, as the list is how the surface
    // finds the patterns that still point to it.
    void Register(CairoPattern* pPattern);
    void Unregister(CairoPattern* pPattern);
    const char* Normalize(const char* pText);
    // Antialias from the quality, then the native face at its size or the toy face of the family.
    void ApplyFont(const IFontDescription& description, CTFontRef nativeFont);

    // Declared before the path and the selectors, so it is initialized first and they are
    // destroyed before it. Null after ReleaseContext(), while the context itself lives on through
    // the references of m_Path and m_SourceSelector.
    cairo_t* m_pCairo;
    CairoPath m_Path;
    cairo_pattern_t* m_pMask = nullptr;
    IBitmap* m_pBitmap = nullptr;
    CairoMaskPatternSelector m_MaskSelector;
    CairoSourcePatternSelector m_SourceSelector;
    char* m_pText = nullptr;
    // Head of the list of live patterns, null when there are none. The surface does not own them
    // through it.
    CairoPattern* m_pPatterns = nullptr;
};

} // namespace Vantry::Graphics

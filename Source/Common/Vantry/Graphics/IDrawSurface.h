#pragma once

// The drawing interfaces: one drawing target with its facets, paths and patterns. The
// enumerations carry cairo's own values; angles are in degrees, colours doubles 0..1.

#include "Vantry/Runtime/IDynamicObject.h"

#include <CoreText/CTFont.h>

namespace Vantry::Graphics {

class IBitmap;
class IFont;

struct DrawXY
{
    double x = 0.0;
    double y = 0.0;
};

struct DrawRect
{
    DrawXY origin;
    DrawXY size;
};

enum PatternExtend
{
    kExtendNone = 0,
    kExtendRepeat = 1,
    kExtendReflect = 2,
    kExtendPad = 3,
};

enum PatternFilter
{
    kFilterFast = 0,
    kFilterGood = 1,
    kFilterBest = 2,
    kFilterNearest = 3,
    kFilterBilinear = 4,
    kFilterGaussian = 5,
};

enum FontSlant
{
    kFontSlantNormal = 0,
    kFontSlantItalic = 1,
};

enum FontWeight
{
    kFontWeightNormal = 0,
    kFontWeightBold = 1,
};

enum TextExtentMode
{
    kTextBoundaries = 0,
    kTextAsTypographicLine = 1,
};

// cairo operators; every other operator of cairo's (0 clear to 28 HSL luminosity) is accepted too.
enum BlendMode
{
    kDrawOpOver = 2,
    kDrawOpXor = 11,
    kDrawOpAdd = 12,
    kDrawOpMultiply = 14,
    kDrawOpDifference = 23,
};

// Interface ids answered by IDrawSurface::QueryInterface.
inline constexpr const char* kCairoContextInterfaceId = "{EFF15238-B378-4259-BF2A-958202B7F8A2}";
inline constexpr const char* kCGContextInterfaceId = "{C2CE2AC1-241E-42EF-8AE6-A24463B7B392}";
inline constexpr const char* kBitmapInterfaceId = "{B7124001-4058-4C35-8760-A88EF7DA49C8}";

class IDrawSettings
{
public:
    virtual void SetAntialias(int antialias) = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual void SetFillRule(int rule) = 0;
    virtual void SetTolerance(double tolerance) = 0;
    virtual void SetLineWidth(double width) = 0;
    virtual void SetLineCap(int cap) = 0;
    virtual void SetLineJoin(int join) = 0;
    virtual void SetDash(const double* pDashes, int count, double offset) = 0;

protected:
    virtual ~IDrawSettings() = default;
};

class IDrawPath
{
public:
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void Arc(double xc, double yc, double radius, double angle1, double angle2) = 0;
    virtual void ArcNegative(double xc, double yc, double radius, double angle1, double angle2) = 0;
    virtual void Rectangle(double x, double y, double w, double h) = 0;
    virtual void RelMoveTo(double dx, double dy) = 0;
    virtual void RelLineTo(double dx, double dy) = 0;
    virtual void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) = 0;
    virtual void Text(const char* pText) = 0;
    virtual void NewSubPath() = 0;
    virtual void Close() = 0;
    virtual void Clear() = 0;
    virtual DrawRect GetExtents() = 0;

protected:
    virtual ~IDrawPath() = default;
};

class IDrawTransform
{
public:
    virtual void Translate(double x, double y) = 0;
    virtual void Scale(double sx, double sy) = 0;
    virtual void Rotate(double degrees) = 0;

protected:
    virtual ~IDrawTransform() = default;
};

class IDrawClipping
{
public:
    virtual DrawRect GetClipExtents() = 0;
    // Reserved; this surface does nothing here.
    virtual void ResetClipHint() = 0;
    virtual bool IsInClip(double x, double y) = 0;

protected:
    virtual ~IDrawClipping() = default;
};

class IDrawFont
{
public:
    virtual DrawRect GetTextExtents(const char* pText, int mode) = 0;
    virtual DrawXY GetTextSize(const char* pText, int mode) = 0;
    virtual void SelectFontFace(const char* pFamily, int slant, int weight) = 0;
    virtual void SetFontSize(double size) = 0;
    // Null sets cairo's default face.
    virtual void SetNativeFont(CTFontRef nativeFont) = 0;
    virtual void SetFont(const IFont* pFont) = 0;

protected:
    virtual ~IDrawFont() = default;
};

class IDrawPattern
{
public:
    virtual void SelectAsSource() = 0;
    virtual void SelectAsMask() = 0;
    virtual void SetExtend(int extend) = 0;
    virtual void SetFilter(int filter) = 0;
    virtual ~IDrawPattern() = default;
};

class IGradientDrawPattern : public virtual IDrawPattern
{
public:
    virtual void AddColorStopRGB(double offset, double r, double g, double b) = 0;
    virtual void AddColorStopRGBA(double offset, double r, double g, double b, double a) = 0;
};

class IDrawPatternSelect
{
public:
    virtual void SetRGB(double r, double g, double b) = 0;
    virtual void SetRGBA(double r, double g, double b, double a) = 0;
    virtual void SetBitmap(IBitmap* pBitmap, double x, double y, int extend, int filter) = 0;
    // The part (x, y, width, height) of the bitmap, cut to the bitmap, placed as SetBitmap places
    // the whole one; the extend applies at the part's own edges, so filtering never reaches the
    // pixels around the part. An empty part selects nothing visible.
    virtual void SetBitmapPart(IBitmap* pBitmap, double x, double y, double width, double height, int extend,
                               int filter) = 0;

protected:
    virtual ~IDrawPatternSelect() = default;
};

// Results are new objects owned by the caller, or null.
class IDrawPatternFactory
{
public:
    virtual IDrawPattern* NewRGB(double r, double g, double b) = 0;
    virtual IDrawPattern* NewRGBA(double r, double g, double b, double a) = 0;
    virtual IDrawPattern* NewBitmap(IBitmap* pBitmap, double x, double y) = 0;
    virtual IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) = 0;
    virtual IGradientDrawPattern* NewRadialGradient(double cx0, double cy0, double radius0, double cx1, double cy1,
                                                    double radius1) = 0;

protected:
    virtual ~IDrawPatternFactory() = default;
};

class IDrawSurface : public virtual Runtime::IDynamicObject
{
public:
    virtual IDrawSettings& GetSettings() = 0;
    virtual IDrawPath& GetPath() = 0;
    virtual IDrawPatternSelect& GetSource() = 0;
    virtual IDrawPatternSelect& GetMask() = 0;
    virtual IDrawTransform& GetTransform() = 0;
    virtual IDrawClipping& GetClipping() = 0;
    virtual IDrawFont& GetFont() = 0;
    virtual IDrawPatternFactory& GetPatterns() = 0;
    virtual void Paint() = 0;
    virtual void PaintWithAlpha(double alpha) = 0;
    virtual void PaintWithMask() = 0;
    virtual void StrokePath() = 0;
    virtual void FillPath() = 0;
    virtual void ClipWithPath() = 0;
    virtual void WriteText(const char* pText) = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void PushGroup() = 0;
    // A new pattern owned by the caller, or null.
    virtual IDrawPattern* PopGroup() = 0;
    virtual void ShowPage() = 0;
    virtual void Flush() = 0;
    virtual void MarkDirty() = 0;
    // Device pixels per user unit in x and y.
    virtual DrawXY GetPixelScale() = 0;
};

} // namespace Vantry::Graphics

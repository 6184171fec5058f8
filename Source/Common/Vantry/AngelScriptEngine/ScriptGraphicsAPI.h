#pragma once

// The records behind the script types of "Vn::Graphics". Bitmaps, contexts and patterns are
// counted by the scripts that hold them. The accessor objects of a context (settings, path,
// transform, font, source, mask and pattern factory) belong to its record and count through it.
//
// A context over the surface that a canvas is drawing (GetCurrentContext) is alive only while
// that surface stays the shared drawing surface; afterwards every call on it, on its accessors
// or on a pattern it made raises "Dead object access" and does nothing. A context built on a
// bitmap owns its surface and keeps the bitmap alive, so it never dies while a script holds it.

#include "Vantry/Graphics/IDrawSurface.h"

#include <string>

namespace Vantry::AngelScriptEngine {

class DrawSurfaceWrapper;

class BitmapWrapper
{
public:
    // Takes the bitmap.
    explicit BitmapWrapper(Graphics::IBitmap* pBitmap) : m_pBitmap(pBitmap) {}
    BitmapWrapper(const BitmapWrapper&) = delete;
    BitmapWrapper& operator=(const BitmapWrapper&) = delete;

    void AddRef() { ++m_nCount; }
    void Release();
    int GetWidth() const;
    int GetHeight() const;
    // A new context owning a surface over the pixels, holding this record; null without pixels.
    DrawSurfaceWrapper* BuildContext();
    Graphics::IBitmap& GetBitmap() const { return *m_pBitmap; }

private:
    ~BitmapWrapper();

    Graphics::IBitmap* m_pBitmap;
    int m_nCount = 1;
};

// One facet of a context's surface, counted through the context's record.
class CScriptDrawAccessor
{
public:
    explicit CScriptDrawAccessor(DrawSurfaceWrapper& owner) : m_Owner(owner) {}
    CScriptDrawAccessor(const CScriptDrawAccessor&) = delete;
    CScriptDrawAccessor& operator=(const CScriptDrawAccessor&) = delete;

    void AddRef();
    void Release();
    DrawSurfaceWrapper& GetOwner() const { return m_Owner; }

protected:
    // The surface, or null after raising "Dead object access".
    Graphics::IDrawSurface* Surface() const;

private:
    DrawSurfaceWrapper& m_Owner;
};

class CScriptDrawSettings : public CScriptDrawAccessor
{
public:
    using CScriptDrawAccessor::CScriptDrawAccessor;
    void SetLineWidth(double width);
    void SetBlendMode(int mode);
};

class CScriptDrawPath : public CScriptDrawAccessor
{
public:
    using CScriptDrawAccessor::CScriptDrawAccessor;
    void MoveTo(double x, double y);
    void RelMoveTo(double dx, double dy);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void RelLineTo(double dx, double dy);
    void RelCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Arc(double xc, double yc, double radius, double angle1, double angle2);
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2);
    void Rectangle(double x, double y, double w, double h);
    void Text(const std::string& text);
    void NewSubPath();
    void Close();
    void Clear();
};

class CScriptDrawTransform : public CScriptDrawAccessor
{
public:
    using CScriptDrawAccessor::CScriptDrawAccessor;
    void Translate(double x, double y);
    void Scale(double sx, double sy);
    void Rotate(double degrees);
};

class CScriptDrawPatternSelect : public CScriptDrawAccessor
{
public:
    CScriptDrawPatternSelect(DrawSurfaceWrapper& owner, bool mask) : CScriptDrawAccessor(owner), m_bMask(mask) {}
    void SetRGB(double r, double g, double b);
    void SetRGBA(double r, double g, double b, double a);
    void SetBitmap(const BitmapWrapper& bitmap, double x, double y, int extend, int filter);

private:
    Graphics::IDrawPatternSelect* Selector() const;

    bool m_bMask;
};

class DrawPatternWrapper;
class GradientDrawPatternWrapper;

class CScriptDrawPatternFactory : public CScriptDrawAccessor
{
public:
    using CScriptDrawAccessor::CScriptDrawAccessor;
    // New records with count 1; null when the surface cannot make the pattern.
    DrawPatternWrapper* NewRGB(double r, double g, double b);
    DrawPatternWrapper* NewRGBA(double r, double g, double b, double a);
    GradientDrawPatternWrapper* NewLinearGradient(double x0, double y0, double x1, double y1);
    GradientDrawPatternWrapper* NewRadialGradient(double cx0, double cy0, double radius0, double cx1, double cy1,
                                                  double radius1);
};

class CScriptDrawFont : public CScriptDrawAccessor
{
public:
    using CScriptDrawAccessor::CScriptDrawAccessor;
    void SelectFontFace(const std::string& family, int slant, int weight);
    void SetFontSize(double size);
    Graphics::DrawXY GetTextSize(const std::string& text, int mode);
    Graphics::DrawRect GetTextExtents(const std::string& text, int mode);
};

class DrawSurfaceWrapper
{
public:
    // Owns the surface, drawing into the bitmap, which it holds.
    DrawSurfaceWrapper(Graphics::IDrawSurface* pSurface, BitmapWrapper& bitmap);
    // Over the shared drawing surface as it is now, not owned.
    explicit DrawSurfaceWrapper(Graphics::IDrawSurface* pSurface);
    DrawSurfaceWrapper(const DrawSurfaceWrapper&) = delete;
    DrawSurfaceWrapper& operator=(const DrawSurfaceWrapper&) = delete;

    void AddRef() { ++m_nCount; }
    void Release();
    // The surface; null, after raising "Dead object access" in the running script, once the
    // surface may be gone.
    Graphics::IDrawSurface* GetLiveSurface() const;
    bool IsAlive() const;

    CScriptDrawSettings& GetSettings();
    CScriptDrawPath& GetPath();
    CScriptDrawPatternSelect& GetSource();
    CScriptDrawPatternSelect& GetMask();
    CScriptDrawTransform& GetTransform();
    CScriptDrawFont& GetFont();
    CScriptDrawPatternFactory& GetPatternFactory();
    void Paint();
    void PaintWithAlpha(double alpha);
    void PaintWithMask();
    void StrokePath();
    void FillPath();
    void ClipWithPath();
    void WriteText(const std::string& text);
    void SaveState();
    void RestoreState();

private:
    ~DrawSurfaceWrapper();

    Graphics::IDrawSurface* m_pSurface;
    bool m_bOwned;
    BitmapWrapper* m_pBitmap = nullptr;
    // The shared surface's period when a context over it was made; 0 for an owned surface.
    unsigned long m_nPeriod = 0;
    int m_nCount = 1;
    CScriptDrawSettings m_Settings{*this};
    CScriptDrawPath m_Path{*this};
    CScriptDrawPatternSelect m_Source{*this, false};
    CScriptDrawPatternSelect m_Mask{*this, true};
    CScriptDrawTransform m_Transform{*this};
    CScriptDrawFont m_Font{*this};
    CScriptDrawPatternFactory m_Patterns{*this};
};

class DrawPatternWrapper
{
public:
    // Takes the pattern; holds the context that made it.
    DrawPatternWrapper(Graphics::IDrawPattern* pPattern, DrawSurfaceWrapper& context);
    DrawPatternWrapper(const DrawPatternWrapper&) = delete;
    DrawPatternWrapper& operator=(const DrawPatternWrapper&) = delete;

    void AddRef() { ++m_nCount; }
    void Release();
    void SelectAsSource();
    void SelectAsMask();
    void SetExtend(int extend);
    void SetFilter(int filter);

protected:
    virtual ~DrawPatternWrapper();
    // The pattern, or null after raising "Dead object access" when its context is dead.
    Graphics::IDrawPattern* LivePattern() const;

private:
    Graphics::IDrawPattern* m_pPattern;
    DrawSurfaceWrapper& m_Context;
    int m_nCount = 1;
};

class GradientDrawPatternWrapper : public DrawPatternWrapper
{
public:
    GradientDrawPatternWrapper(Graphics::IGradientDrawPattern* pGradient, DrawSurfaceWrapper& context)
        : DrawPatternWrapper(pGradient, context), m_pGradient(pGradient)
    {
    }

    void AddColorStopRGB(double offset, double r, double g, double b);
    void AddColorStopRGBA(double offset, double r, double g, double b, double a);

private:
    Graphics::IGradientDrawPattern* m_pGradient;
};

// The script functions of the module, callable from C++.
BitmapWrapper* ScriptLoadImageFile(const std::string& path);
bool ScriptSaveImageFile(const BitmapWrapper& bitmap, const std::string& path);
// Null for a negative side or one above 32767.
BitmapWrapper* ScriptCreateBitmap(int width, int height, int format);
// Null while no surface is shared.
DrawSurfaceWrapper* ScriptGetCurrentContext();

} // namespace Vantry::AngelScriptEngine

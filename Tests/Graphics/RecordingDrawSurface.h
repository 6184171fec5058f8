/*
 * Lets tests check drawing code by the calls it makes. RecordingDrawSurface implements the surface
 * and most of its parts itself, so GetPath(), GetTransform() and the like return the recorder, and
 * calls made through them are caught as well. The source and the mask share method names, so each
 * has its own Selector, which puts "Source." or "Mask." before the entry. A recorded call is first
 * added to the list and then passed to the real surface, whose state therefore stays in step.
 * RecordingTest sets up the bitmap, its surface and the recorder for a test.
 */
#pragma once

// A drawing surface that records the calls drawn through it as text ("MoveTo 0 5.5") and
// forwards them to a real surface, so that measuring and clipping answer as they would.

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace GraphicsTest {

using namespace Vantry::Graphics;

// Drawing, state and text-measuring calls are recorded. Extents, clip queries, the clip hint, the
// pixel scale, interface queries and pattern creation are only forwarded, so they leave no entry
// in the list.
class RecordingDrawSurface : public virtual IDrawSurface,
                             public virtual IDrawSettings,
                             public virtual IDrawPath,
                             public virtual IDrawTransform,
                             public virtual IDrawClipping,
                             public virtual IDrawFont,
                             public virtual IDrawPatternFactory
{
public:
    // Only references are kept, so the target must outlive the recorder. The target's selectors
    // are fetched once, here, and used from then on. Passing *this before construction is complete
    // works because Selector merely stores the reference.
    explicit RecordingDrawSurface(IDrawSurface& target)
        : m_Target(target), m_Source(*this, target.GetSource(), "Source"), m_Mask(*this, target.GetMask(), "Mask")
    {
    }

    // In call order, each entry being the name and its values separated by single spaces.
    // DrawnPieces splits entries at those spaces, so a change of format or argument order has to
    // be made there too.
    std::vector<std::string> calls;

    // Calls whose text starts with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // Searching backwards from position 0 can match only at the start of the text.
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
    // Longer names with the same beginning count as well: "Paint" also finds PaintWithAlpha and
    // PaintWithMask.
    int Count(const std::string& prefix) const { return static_cast<int>(CallsStartingWith(prefix).size()); }

    // Values are written with the stream's default format of six significant digits: 5.0 becomes
    // "5" and 1234567.0 becomes "1.23457e+06". Expected texts have to be written the same way.
    template <class... T>
    void Record(const char* pName, const T&... values)
    {
        std::ostringstream text;
        text << pName;
        ((text << ' ' << values), ...);
        calls.push_back(text.str());
    }

    // An interface obtained here is the one the target hands out, so what is drawn through it does
    // not pass through the recorder.
    void* QueryInterface(const char* pId) override { return m_Target.QueryInterface(pId); }
    const void* QueryConstInterface(const char* pId) const override { return m_Target.QueryConstInterface(pId); }

    IDrawSettings& GetSettings() override { return *this; }
    IDrawPath& GetPath() override { return *this; }
    IDrawPatternSelect& GetSource() override { return m_Source; }
    IDrawPatternSelect& GetMask() override { return m_Mask; }
    IDrawTransform& GetTransform() override { return *this; }
    IDrawClipping& GetClipping() override { return *this; }
    IDrawFont& GetFont() override { return *this; }
    IDrawPatternFactory& GetPatterns() override { return *this; }
    // Here and below, the comma operator runs the recording first and the forwarded call second.
    void Paint() override { Record("Paint"), m_Target.Paint(); }
    void PaintWithAlpha(double alpha) override { Record("PaintWithAlpha", alpha), m_Target.PaintWithAlpha(alpha); }
    void PaintWithMask() override { Record("PaintWithMask"), m_Target.PaintWithMask(); }
    void StrokePath() override { Record("StrokePath"), m_Target.StrokePath(); }
    void FillPath() override { Record("FillPath"), m_Target.FillPath(); }
    void ClipWithPath() override { Record("ClipWithPath"), m_Target.ClipWithPath(); }
    void WriteText(const char* pText) override { Record("WriteText", pText), m_Target.WriteText(pText); }
    void SaveState() override { Record("SaveState"), m_Target.SaveState(); }
    void RestoreState() override { Record("RestoreState"), m_Target.RestoreState(); }
    void PushGroup() override { Record("PushGroup"), m_Target.PushGroup(); }
    // The comma expression yields its right side, so the caller receives the target's own pattern.
    IDrawPattern* PopGroup() override { return Record("PopGroup"), m_Target.PopGroup(); }
    void ShowPage() override { Record("ShowPage"), m_Target.ShowPage(); }
    void Flush() override { Record("Flush"), m_Target.Flush(); }
    void MarkDirty() override { Record("MarkDirty"), m_Target.MarkDirty(); }
    DrawXY GetPixelScale() override { return m_Target.GetPixelScale(); }

    void SetAntialias(int v) override { Record("SetAntialias", v), m_Target.GetSettings().SetAntialias(v); }
    void SetBlendMode(int v) override { Record("SetBlendMode", v), m_Target.GetSettings().SetBlendMode(v); }
    void SetFillRule(int v) override { Record("SetFillRule", v), m_Target.GetSettings().SetFillRule(v); }
    void SetTolerance(double v) override { Record("SetTolerance", v), m_Target.GetSettings().SetTolerance(v); }
    void SetLineWidth(double v) override { Record("SetLineWidth", v), m_Target.GetSettings().SetLineWidth(v); }
    void SetLineCap(int v) override { Record("SetLineCap", v), m_Target.GetSettings().SetLineCap(v); }
    void SetLineJoin(int v) override { Record("SetLineJoin", v), m_Target.GetSettings().SetLineJoin(v); }
    void SetDash(const double* p, int n, double o) override
    {
        // The dash lengths are left out of the entry: two lengths with offset 0 give "SetDash 2
        // 0".
        Record("SetDash", n, o), m_Target.GetSettings().SetDash(p, n, o);
    }

    void MoveTo(double x, double y) override { Record("MoveTo", x, y), m_Target.GetPath().MoveTo(x, y); }
    void LineTo(double x, double y) override { Record("LineTo", x, y), m_Target.GetPath().LineTo(x, y); }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override
    {
        Record("CurveTo", x1, y1, x2, y2, x3, y3), m_Target.GetPath().CurveTo(x1, y1, x2, y2, x3, y3);
    }
    void Arc(double xc, double yc, double r, double a1, double a2) override
    {
        Record("Arc", xc, yc, r, a1, a2), m_Target.GetPath().Arc(xc, yc, r, a1, a2);
    }
    void ArcNegative(double xc, double yc, double r, double a1, double a2) override
    {
        Record("ArcNegative", xc, yc, r, a1, a2), m_Target.GetPath().ArcNegative(xc, yc, r, a1, a2);
    }
    void Rectangle(double x, double y, double w, double h) override
    {
        Record("Rectangle", x, y, w, h), m_Target.GetPath().Rectangle(x, y, w, h);
    }
    void RelMoveTo(double dx, double dy) override { Record("RelMoveTo", dx, dy), m_Target.GetPath().RelMoveTo(dx, dy); }
    void RelLineTo(double dx, double dy) override { Record("RelLineTo", dx, dy), m_Target.GetPath().RelLineTo(dx, dy); }
    void RelCurveTo(double a, double b, double c, double d, double e, double f) override
    {
        Record("RelCurveTo", a, b, c, d, e, f), m_Target.GetPath().RelCurveTo(a, b, c, d, e, f);
    }
    void Text(const char* pText) override { Record("Text", pText), m_Target.GetPath().Text(pText); }
    void NewSubPath() override { Record("NewSubPath"), m_Target.GetPath().NewSubPath(); }
    void Close() override { Record("Close"), m_Target.GetPath().Close(); }
    void Clear() override { Record("Clear"), m_Target.GetPath().Clear(); }
    // The target can answer because the path calls were forwarded to it.
    DrawRect GetExtents() override { return m_Target.GetPath().GetExtents(); }

    void Translate(double x, double y) override { Record("Translate", x, y), m_Target.GetTransform().Translate(x, y); }
    void Scale(double x, double y) override { Record("Scale", x, y), m_Target.GetTransform().Scale(x, y); }
    // The angle is recorded in degrees, as received.
    void Rotate(double degrees) override { Record("Rotate", degrees), m_Target.GetTransform().Rotate(degrees); }

    DrawRect GetClipExtents() override { return m_Target.GetClipping().GetClipExtents(); }
    void ResetClipHint() override { m_Target.GetClipping().ResetClipHint(); }
    bool IsInClip(double x, double y) override { return m_Target.GetClipping().IsInClip(x, y); }

    DrawRect GetTextExtents(const char* pText, int mode) override
    {
        // A null pointer must not be streamed as text, so a placeholder is recorded while the
        // target still gets the null. The mode is passed on but does not appear in the entry.
        Record("GetTextExtents", pText ? pText : "(null)");
        return m_Target.GetFont().GetTextExtents(pText, mode);
    }
    DrawXY GetTextSize(const char* pText, int mode) override
    {
        Record("GetTextSize", pText ? pText : "(null)");
        return m_Target.GetFont().GetTextSize(pText, mode);
    }
    void SelectFontFace(const char* pFamily, int slant, int weight) override
    {
        Record("SelectFontFace", pFamily ? pFamily : "(null)", slant, weight);
        m_Target.GetFont().SelectFontFace(pFamily, slant, weight);
    }
    void SetFontSize(double size) override { Record("SetFontSize", size), m_Target.GetFont().SetFontSize(size); }
    // Only the call is recorded, since a font reference has no stable text to compare. The same
    // holds for SetFont.
    void SetNativeFont(CTFontRef font) override { Record("SetNativeFont"), m_Target.GetFont().SetNativeFont(font); }
    void SetFont(const IFont* pFont) override { Record("SetFont"), m_Target.GetFont().SetFont(pFont); }

    // Patterns come from the target, so it is given objects of its own making when they are used
    // later.
    IDrawPattern* NewRGB(double r, double g, double b) override { return m_Target.GetPatterns().NewRGB(r, g, b); }
    IDrawPattern* NewRGBA(double r, double g, double b, double a) override
    {
        return m_Target.GetPatterns().NewRGBA(r, g, b, a);
    }
    IDrawPattern* NewBitmap(IBitmap* p, double x, double y) override { return m_Target.GetPatterns().NewBitmap(p, x, y); }
    IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) override
    {
        return m_Target.GetPatterns().NewLinearGradient(x0, y0, x1, y1);
    }
    IGradientDrawPattern* NewRadialGradient(double a, double b, double c, double d, double e, double f) override
    {
        return m_Target.GetPatterns().NewRadialGradient(a, b, c, d, e, f);
    }

private:
    // Stands between the caller and one of the target's two selectors. It writes to the owner's
    // list, so pattern changes appear in order among the other drawing calls.
    class Selector : public virtual IDrawPatternSelect
    {
    public:
        Selector(RecordingDrawSurface& owner, IDrawPatternSelect& target, const char* pName)
            : m_Owner(owner), m_Target(target), m_Name(pName)
        {
        }
        void SetRGB(double r, double g, double b) override
        {
            // The joined name is a temporary that lives until the end of the whole statement, so
            // the pointer stays valid while Record reads it.
            m_Owner.Record((m_Name + ".SetRGB").c_str(), r, g, b), m_Target.SetRGB(r, g, b);
        }
        void SetRGBA(double r, double g, double b, double a) override
        {
            m_Owner.Record((m_Name + ".SetRGBA").c_str(), r, g, b, a), m_Target.SetRGBA(r, g, b, a);
        }
        void SetBitmap(IBitmap* p, double x, double y, int extend, int filter) override
        {
            // The bitmap itself is not recorded. The offsets come first, and DrawnPieces relies on
            // reading them as the first two values.
            m_Owner.Record((m_Name + ".SetBitmap").c_str(), x, y, extend, filter), m_Target.SetBitmap(p, x, y, extend, filter);
        }
        void SetBitmapPart(IBitmap* p, double x, double y, double w, double h, int extend, int filter) override
        {
            // Adds the size of the part after the offsets, so the first two values mean the same
            // as for SetBitmap.
            m_Owner.Record((m_Name + ".SetBitmapPart").c_str(), x, y, w, h, extend, filter);
            m_Target.SetBitmapPart(p, x, y, w, h, extend, filter);
        }

    private:
        RecordingDrawSurface& m_Owner;
        IDrawPatternSelect& m_Target;
        std::string m_Name;
    };

    IDrawSurface& m_Target;
    Selector m_Source;
    Selector m_Mask;
};

// A fixture drawing into a 32-bit bitmap of the given size through a recorder.
template <int Width, int Height>
class RecordingTest : public ::testing::Test
{
protected:
    // The members are built in the order of their declaration: the bitmap, the surface drawing
    // into it, then the recorder that refers to that surface. Reordering them would use a member
    // before it exists. They are destroyed in reverse, so the recorder never outlives its target.
    RecordingTest()
        : m_Bitmap(Vantry::Core::C2DSize(Width, Height), 32), m_pTarget(m_Bitmap.CreateDrawSurface()),
          m_Surface(*m_pTarget)
    {
    }

    // Holds the pixels that the forwarded calls produce, so a test can check the picture as well
    // as the list.
    CDIBBitmap m_Bitmap;
    std::unique_ptr<IDrawSurface> m_pTarget;
    // Hand this one to the code under test; drawing on m_pTarget directly leaves no entry.
    RecordingDrawSurface m_Surface;
};

} // namespace GraphicsTest

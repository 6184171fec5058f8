/*
 * Gives AngelScript code the types and functions of the "Vn::Graphics" namespace: bitmaps, drawing
 * contexts over them or over the shared drawing surface, and the patterns those contexts make. A
 * script call lands on a reference-counted record, which asks DrawSurfaceWrapper::GetLiveSurface
 * for the surface and then forwards the arguments to it. Accessors and patterns hold on to their
 * context, and a context built on a bitmap holds on to that bitmap, so releasing handles in
 * whatever order leaves no record pointing at a freed one. RegisterGraphicsScriptAPI at the end
 * binds the functions to a script engine, natively or through generic wrappers.
 */
#include "Vantry/AngelScriptEngine/ScriptGraphicsAPI.h"

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/AngelScriptEngine/ScriptAPIModules.h"
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Graphics/CurrentDrawSurface.h"
#include "Vantry/Graphics/IBitmap.h"
#include "Vantry/Graphics/ImageFiles.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;
using Graphics::DrawRect;
using Graphics::DrawXY;

namespace {

constexpr char kDeadObjectAccess[] = "Dead object access";

// Sets the exception on the script context active on this thread. SetException does not unwind
// C++, so the caller still has to return normally with some neutral value, and the script stops
// once it has. When C++ code calls in with no script running there is nothing to set, and the
// caller's null result is the one sign of failure.
void RaiseGraphicsException(const char* pText)
{
    if (asIScriptContext* pContext = asGetActiveContext())
        pContext->SetException(pText);
}

// Null when no script is running, so callers have to cope with being used directly from C++.
CASEngine* RunningOwner()
{
    asIScriptContext* pContext = asGetActiveContext();
    return pContext ? CASEngine::FromScriptEngine(pContext->GetEngine()) : nullptr;
}

// No running script counts as not sandboxed, so host code calling these functions itself is not
// held to the sandbox rule.
bool IsSandboxedScriptRunning()
{
    const CASEngine* pEngine = RunningOwner();
    return pEngine != nullptr && pEngine->GetProfile() == CASEngine::EProfile::kSandboxed;
}

} // namespace

// BitmapWrapper

BitmapWrapper::~BitmapWrapper()
{
    // The destructor is private, which keeps records off the stack and leaves Release as the way
    // to end one.
    delete m_pBitmap;
}

void BitmapWrapper::Release()
{
    // The count starts at 1 for whoever created the record: one AddRef makes it 2, two Releases
    // bring it to 0 and delete it. No member may be touched after the delete. The count is a plain
    // int, not an atomic one.
    if (--m_nCount == 0)
        delete this;
}

int BitmapWrapper::GetWidth() const
{
    // The bitmap pointer is dereferenced without a test here, so a record must be built over a
    // real bitmap; ScriptLoadImageFile and ScriptCreateBitmap both do so.
    return m_pBitmap->GetSize().GetWidth();
}

int BitmapWrapper::GetHeight() const
{
    return m_pBitmap->GetSize().GetHeight();
}

DrawSurfaceWrapper* BitmapWrapper::BuildContext()
{
    // Without a native context there are no pixels to draw on, and the script gets a null handle
    // rather than an exception.
    if (!m_pBitmap->GetNativeContext())
        return nullptr;
    // The new surface belongs to the record made on the next line, whose constructor also adds a
    // reference to this bitmap. If the surface cannot be made, nothing has been counted and
    // nothing needs undoing.
    Graphics::IDrawSurface* pSurface = m_pBitmap->CreateDrawSurface();
    return pSurface ? new DrawSurfaceWrapper(pSurface, *this) : nullptr;
}

// Accessors

void CScriptDrawAccessor::AddRef()
{
    // An accessor is a member of its DrawSurfaceWrapper and cannot be freed alone, so counting it
    // means counting the whole context. A script that keeps just a handle to the path therefore
    // keeps the context too.
    m_Owner.AddRef();
}

void CScriptDrawAccessor::Release()
{
    // This may delete the owner and, with it, this accessor, so nothing may follow the call.
    m_Owner.Release();
}

Graphics::IDrawSurface* CScriptDrawAccessor::Surface() const
{
    // The pointer is fetched again for each call and not kept, because the shared surface can go
    // away between two script statements.
    return m_Owner.GetLiveSurface();
}

void CScriptDrawSettings::SetLineWidth(double width)
{
    // The pattern of the forwarding methods here: a null surface means that the exception is
    // already raised, so the call just returns without drawing.
    if (auto* pSurface = Surface())
        pSurface->GetSettings().SetLineWidth(width);
}

void CScriptDrawSettings::SetBlendMode(int mode)
{
    // The mode is the number behind the script's BlendMode value, 14 for kDrawOpMultiply for
    // example, and it is handed on without a range check.
    if (auto* pSurface = Surface())
        pSurface->GetSettings().SetBlendMode(mode);
}

void CScriptDrawPath::MoveTo(double x, double y)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().MoveTo(x, y);
}

void CScriptDrawPath::RelMoveTo(double dx, double dy)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().RelMoveTo(dx, dy);
}

void CScriptDrawPath::LineTo(double x, double y)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().LineTo(x, y);
}

void CScriptDrawPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().CurveTo(x1, y1, x2, y2, x3, y3);
}

void CScriptDrawPath::RelLineTo(double dx, double dy)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().RelLineTo(dx, dy);
}

void CScriptDrawPath::RelCurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().RelCurveTo(x1, y1, x2, y2, x3, y3);
}

void CScriptDrawPath::Arc(double xc, double yc, double radius, double angle1, double angle2)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().Arc(xc, yc, radius, angle1, angle2);
}

void CScriptDrawPath::ArcNegative(double xc, double yc, double radius, double angle1, double angle2)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().ArcNegative(xc, yc, radius, angle1, angle2);
}

void CScriptDrawPath::Rectangle(double x, double y, double w, double h)
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().Rectangle(x, y, w, h);
}

void CScriptDrawPath::Text(const std::string& text)
{
    // Passing c_str() ends the text at the first null character: a script string holding "ab", a
    // null and "cd" adds just "ab" to the path. The other methods that take text or a font family
    // behave alike.
    if (auto* pSurface = Surface())
        pSurface->GetPath().Text(text.c_str());
}

void CScriptDrawPath::NewSubPath()
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().NewSubPath();
}

void CScriptDrawPath::Close()
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().Close();
}

void CScriptDrawPath::Clear()
{
    if (auto* pSurface = Surface())
        pSurface->GetPath().Clear();
}

void CScriptDrawTransform::Translate(double x, double y)
{
    if (auto* pSurface = Surface())
        pSurface->GetTransform().Translate(x, y);
}

void CScriptDrawTransform::Scale(double sx, double sy)
{
    if (auto* pSurface = Surface())
        pSurface->GetTransform().Scale(sx, sy);
}

void CScriptDrawTransform::Rotate(double degrees)
{
    if (auto* pSurface = Surface())
        pSurface->GetTransform().Rotate(degrees);
}

Graphics::IDrawPatternSelect* CScriptDrawPatternSelect::Selector() const
{
    // The surface is checked before GetSource or GetMask is called on it, since both return
    // references into the surface and would have nothing to refer to.
    auto* pSurface = Surface();
    if (!pSurface)
        return nullptr;
    // One class serves both script properties. The flag is fixed when the context is built:
    // m_Source passes false and m_Mask passes true, so the setters below need not know which of
    // the two they change.
    return m_bMask ? &pSurface->GetMask() : &pSurface->GetSource();
}

void CScriptDrawPatternSelect::SetRGB(double r, double g, double b)
{
    if (auto* pSelector = Selector())
        pSelector->SetRGB(r, g, b);
}

void CScriptDrawPatternSelect::SetRGBA(double r, double g, double b, double a)
{
    if (auto* pSelector = Selector())
        pSelector->SetRGBA(r, g, b, a);
}

void CScriptDrawPatternSelect::SetBitmap(const BitmapWrapper& bitmap, double x, double y, int extend, int filter)
{
    // The extend and filter numbers come from the script enums. A script that gives just the
    // bitmap arrives here with 0, 0, kExtendNone (0) and kFilterBilinear (4), filled in by the
    // registered declaration.
    if (auto* pSelector = Selector())
        pSelector->SetBitmap(&bitmap.GetBitmap(), x, y, extend, filter);
}

DrawPatternWrapper* CScriptDrawPatternFactory::NewRGB(double r, double g, double b)
{
    auto* pSurface = Surface();
    // Null has two causes: a dead context, which has raised an exception, and a surface that could
    // not make the pattern, which raises nothing here and leaves the script holding a null handle.
    Graphics::IDrawPattern* pPattern = pSurface ? pSurface->GetPatterns().NewRGB(r, g, b) : nullptr;
    // The record takes over the pattern and adds a reference to the owning context, so the context
    // outlasts the patterns made from it.
    return pPattern ? new DrawPatternWrapper(pPattern, GetOwner()) : nullptr;
}

DrawPatternWrapper* CScriptDrawPatternFactory::NewRGBA(double r, double g, double b, double a)
{
    auto* pSurface = Surface();
    Graphics::IDrawPattern* pPattern = pSurface ? pSurface->GetPatterns().NewRGBA(r, g, b, a) : nullptr;
    return pPattern ? new DrawPatternWrapper(pPattern, GetOwner()) : nullptr;
}

GradientDrawPatternWrapper* CScriptDrawPatternFactory::NewLinearGradient(double x0, double y0, double x1, double y1)
{
    auto* pSurface = Surface();
    Graphics::IGradientDrawPattern* pPattern =
        pSurface ? pSurface->GetPatterns().NewLinearGradient(x0, y0, x1, y1) : nullptr;
    // The gradient gets its own record type because colour stops are added afterwards through
    // AddColorStopRGB and AddColorStopRGBA; none are set here.
    return pPattern ? new GradientDrawPatternWrapper(pPattern, GetOwner()) : nullptr;
}

GradientDrawPatternWrapper* CScriptDrawPatternFactory::NewRadialGradient(double cx0, double cy0, double radius0,
                                                                         double cx1, double cy1, double radius1)
{
    auto* pSurface = Surface();
    Graphics::IGradientDrawPattern* pPattern =
        pSurface ? pSurface->GetPatterns().NewRadialGradient(cx0, cy0, radius0, cx1, cy1, radius1) : nullptr;
    return pPattern ? new GradientDrawPatternWrapper(pPattern, GetOwner()) : nullptr;
}

void CScriptDrawFont::SelectFontFace(const std::string& family, int slant, int weight)
{
    if (auto* pSurface = Surface())
        pSurface->GetFont().SelectFontFace(family.c_str(), slant, weight);
}

void CScriptDrawFont::SetFontSize(double size)
{
    if (auto* pSurface = Surface())
        pSurface->GetFont().SetFontSize(size);
}

DrawXY CScriptDrawFont::GetTextSize(const std::string& text, int mode)
{
    auto* pSurface = Surface();
    // A dead surface still needs a return value, so a value-initialised DrawXY goes back; the
    // script does not get to use it, as the exception ends its run first.
    return pSurface ? pSurface->GetFont().GetTextSize(text.c_str(), mode) : DrawXY{};
}

DrawRect CScriptDrawFont::GetTextExtents(const std::string& text, int mode)
{
    auto* pSurface = Surface();
    return pSurface ? pSurface->GetFont().GetTextExtents(text.c_str(), mode) : DrawRect{};
}

// DrawSurfaceWrapper

DrawSurfaceWrapper::DrawSurfaceWrapper(Graphics::IDrawSurface* pSurface, BitmapWrapper& bitmap)
    : m_pSurface(pSurface), m_bOwned(true), m_pBitmap(&bitmap)
{
    // The surface draws into the bitmap's pixels, so the bitmap must stay for as long as this
    // record does, even if the script drops its own handle.
    bitmap.AddRef();
}

// Remembers the period in which the surface was shared, for IsAlive to compare later. No bitmap is
// held, and the surface remains the property of whoever shared it.
DrawSurfaceWrapper::DrawSurfaceWrapper(Graphics::IDrawSurface* pSurface)
    : m_pSurface(pSurface), m_bOwned(false), m_nPeriod(Graphics::GetSharedDrawSurfacePeriod())
{
}

DrawSurfaceWrapper::~DrawSurfaceWrapper()
{
    // A shared surface is not ours to delete; this record merely pointed at it.
    if (m_bOwned)
        delete m_pSurface;
    // The surface has to go before the bitmap: this Release may be the last one and free the
    // pixels that the surface draws into.
    if (m_pBitmap)
        m_pBitmap->Release();
}

void DrawSurfaceWrapper::Release()
{
    // Deleting the record also ends its seven accessors. That cannot happen while a script holds
    // one of them, or a pattern, because both count through this record.
    if (--m_nCount == 0)
        delete this;
}

bool DrawSurfaceWrapper::IsAlive() const
{
    // An owned surface lives as long as its record. For a shared one the address alone proves
    // little, since a later surface may be allocated in the same place: a record made in period 7
    // is dead once the period reads 8, even if the pointers match. Within one period the pointer
    // test catches a surface that was withdrawn or replaced. The stored pointer is compared here,
    // not dereferenced, so a stale one does no harm.
    return m_bOwned || (m_nPeriod == Graphics::GetSharedDrawSurfacePeriod() &&
                        Graphics::GetSharedDrawSurface() == m_pSurface);
}

// The one gate to the surface for the accessors, patterns and drawing calls. New methods should
// use it instead of reading m_pSurface, or they would reach a surface that may have been
// destroyed.
Graphics::IDrawSurface* DrawSurfaceWrapper::GetLiveSurface() const
{
    if (IsAlive())
        return m_pSurface;
    RaiseGraphicsException(kDeadObjectAccess);
    return nullptr;
}

CScriptDrawSettings& DrawSurfaceWrapper::GetSettings()
{
    // The getters do not check for life: a dead context still hands out its accessors, and the
    // exception comes with the first call made on one.
    return m_Settings;
}

CScriptDrawPath& DrawSurfaceWrapper::GetPath()
{
    return m_Path;
}

CScriptDrawPatternSelect& DrawSurfaceWrapper::GetSource()
{
    return m_Source;
}

CScriptDrawPatternSelect& DrawSurfaceWrapper::GetMask()
{
    return m_Mask;
}

CScriptDrawTransform& DrawSurfaceWrapper::GetTransform()
{
    return m_Transform;
}

CScriptDrawFont& DrawSurfaceWrapper::GetFont()
{
    return m_Font;
}

CScriptDrawPatternFactory& DrawSurfaceWrapper::GetPatternFactory()
{
    return m_Patterns;
}

void DrawSurfaceWrapper::Paint()
{
    if (auto* pSurface = GetLiveSurface())
        pSurface->Paint();
}

void DrawSurfaceWrapper::PaintWithAlpha(double alpha)
{
    // The alpha value is forwarded as the script gave it; no range is enforced at this level.
    if (auto* pSurface = GetLiveSurface())
        pSurface->PaintWithAlpha(alpha);
}

void DrawSurfaceWrapper::PaintWithMask()
{
    if (auto* pSurface = GetLiveSurface())
        pSurface->PaintWithMask();
}

void DrawSurfaceWrapper::StrokePath()
{
    if (auto* pSurface = GetLiveSurface())
        pSurface->StrokePath();
}

void DrawSurfaceWrapper::FillPath()
{
    if (auto* pSurface = GetLiveSurface())
        pSurface->FillPath();
}

void DrawSurfaceWrapper::ClipWithPath()
{
    if (auto* pSurface = GetLiveSurface())
        pSurface->ClipWithPath();
}

void DrawSurfaceWrapper::WriteText(const std::string& text)
{
    if (auto* pSurface = GetLiveSurface())
        pSurface->WriteText(text.c_str());
}

void DrawSurfaceWrapper::SaveState()
{
    // The record keeps no count of nested saves. Saved states belong to the surface, so two
    // records over the same shared surface work on the same states.
    if (auto* pSurface = GetLiveSurface())
        pSurface->SaveState();
}

void DrawSurfaceWrapper::RestoreState()
{
    if (auto* pSurface = GetLiveSurface())
        pSurface->RestoreState();
}

// Patterns

DrawPatternWrapper::DrawPatternWrapper(Graphics::IDrawPattern* pPattern, DrawSurfaceWrapper& context)
    : m_pPattern(pPattern), m_Context(context)
{
    // The reference to the context must be counted because LivePattern asks the context on each
    // use.
    context.AddRef();
}

DrawPatternWrapper::~DrawPatternWrapper()
{
    // The pattern is deleted while its context is still held, since the Release below may destroy
    // the context and the surface that made the pattern.
    delete m_pPattern;
    m_Context.Release();
}

void DrawPatternWrapper::Release()
{
    // The destructor is virtual, so this also ends a GradientDrawPatternWrapper correctly,
    // although the count and Release live in the base class.
    if (--m_nCount == 0)
        delete this;
}

Graphics::IDrawPattern* DrawPatternWrapper::LivePattern() const
{
    // A pattern is usable just as long as its context's surface is, so the context decides.
    // GetLiveSurface raises the exception when the answer is no.
    return m_Context.GetLiveSurface() ? m_pPattern : nullptr;
}

void DrawPatternWrapper::SelectAsSource()
{
    if (auto* pPattern = LivePattern())
        pPattern->SelectAsSource();
}

void DrawPatternWrapper::SelectAsMask()
{
    if (auto* pPattern = LivePattern())
        pPattern->SelectAsMask();
}

void DrawPatternWrapper::SetExtend(int extend)
{
    if (auto* pPattern = LivePattern())
        pPattern->SetExtend(extend);
}

void DrawPatternWrapper::SetFilter(int filter)
{
    if (auto* pPattern = LivePattern())
        pPattern->SetFilter(filter);
}

void GradientDrawPatternWrapper::AddColorStopRGB(double offset, double r, double g, double b)
{
    // LivePattern serves purely as the check here. m_pGradient is the same object as the base's
    // pattern, kept under its gradient type because the base pointer offers no colour stops.
    if (LivePattern())
        m_pGradient->AddColorStopRGB(offset, r, g, b);
}

void GradientDrawPatternWrapper::AddColorStopRGBA(double offset, double r, double g, double b, double a)
{
    if (LivePattern())
        m_pGradient->AddColorStopRGBA(offset, r, g, b, a);
}

// Global functions

BitmapWrapper* ScriptLoadImageFile(const std::string& path)
{
    // The engine of the running script opens the file, so without a running script there is nobody
    // to ask and the load gives null.
    CASEngine* pEngine = RunningOwner();
    if (path.empty() || pEngine == nullptr)
        return nullptr;
    std::string canonical;
    // The open yields both a descriptor and the canonical name. A negative descriptor means that
    // the file was not opened, so there is nothing to close on that path.
    const int descriptor = pEngine->OpenFileToRead(path.c_str(), &canonical);
    if (descriptor < 0)
        return nullptr;
    // Read through the descriptor checked: the path may lead elsewhere by now.
    char opened[64];
    // Linux names a process's open files this way. The text needs at most 14 characters of prefix,
    // 10 digits and the closing null, 25 in all, so 64 is ample.
    std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", descriptor);
    // A name such as /proc/self/fd/7 has no extension, so the canonical name goes along as the
    // second argument.
    CGContextRef context = Graphics::LoadImageFileOfType(opened, canonical.c_str());
    // The descriptor has to stay open until the loader returns, because its /proc entry disappears
    // with it. Closing before the test below covers the failed load as well.
    close(descriptor);
    return context ? new BitmapWrapper(new Graphics::CBitmap(context)) : nullptr;
}

// Returns false both for a refusal and for a failed write, with no exception or log line here, so
// a script cannot tell the two apart.
bool ScriptSaveImageFile(const BitmapWrapper& bitmap, const std::string& path)
{
    // A skin of unknown origin writes no file.
    if (IsSandboxedScriptRunning() || path.empty() || !bitmap.GetBitmap().GetNativeContext())
        return false;
    return Graphics::WriteBitmapToPNG(bitmap.GetBitmap(), path.c_str());
}

// Applies two limits before allocating: fixed bounds on the sides and the pixel count, then the
// memory ceiling of the run. The order matters, because the second check converts the sides to
// size_t, where a negative number would turn into a huge one. For 4000 by 3000 pixels it asks for
// 48,000,000 bytes; the format plays no part, so an 8-bit bitmap is reckoned at four bytes a pixel
// too. A zero side is not refused by the first limit.
BitmapWrapper* ScriptCreateBitmap(int width, int height, int format)
{
    // The bounds of pictures read from files: no script asks for gigabytes in one call.
    if (width < 0 || height < 0 || width > Graphics::kMaxBitmapSide || height > Graphics::kMaxBitmapSide ||
        static_cast<std::int64_t>(width) * height > Graphics::kMaxImagePixels)
    {
        // The warning goes to the log of the running script's engine. A caller from C++ outside a
        // script learns of the refusal from the null alone.
        if (CASEngine* pEngine = RunningOwner())
        {
            Core::CCharString text;
            text.Format("CreateBitmap: a bitmap of %d x %d pixels is not allowed.", width, height);
            pEngine->LogWarning(text.GetString());
        }
        return nullptr;
    }
    // Nor more than the run's memory ceiling leaves it: four bytes a pixel.
    if (!CASEngine::MayAllocate(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4))
    {
        // Logged apart from the fixed limit above, and with the ceiling itself, so the reader can
        // tell which of the two limits refused the bitmap.
        if (CASEngine* pEngine = RunningOwner())
        {
            Core::CCharString text;
            text.Format("CreateBitmap: a bitmap of %d x %d pixels is more than the script's memory ceiling of %lld bytes "
                        "allows.",
                        width, height, CASEngine::GetActiveMemoryCeiling());
            pEngine->LogWarning(text.GetString());
        }
        return nullptr;
    }
    return new BitmapWrapper(new Graphics::CDIBBitmap(Core::C2DSize(width, height), format));
}

DrawSurfaceWrapper* ScriptGetCurrentContext()
{
    // Each call makes a new record, so two calls give different handles that still draw on the
    // same surface and share its state. A handle kept past this drawing fails the test in IsAlive.
    Graphics::IDrawSurface* pSurface = Graphics::GetSharedDrawSurface();
    return pSurface ? new DrawSurfaceWrapper(pSurface) : nullptr;
}

// Registration

namespace {

// Generic-convention adapters: the arguments are read from the call record, passed to the same
// function as the native form, and its result stored back.
template <class T>
T GenericArg(asIScriptGeneric* pGeneric, asUINT index)
{
    // For a reference parameter the argument slot holds a pointer to the object, hence two
    // dereferences; for a double or an int the slot holds the value itself. With const
    // std::string& the slot is read as a pointer to a string pointer.
    if constexpr (std::is_reference_v<T>)
        return **static_cast<std::remove_reference_t<T>**>(pGeneric->GetAddressOfArg(index));
    else
        return *static_cast<T*>(pGeneric->GetAddressOfArg(index));
}

template <class R>
void SetGenericReturn(asIScriptGeneric* pGeneric, R&& value)
{
    // R is the declared return type, given explicitly by the callers. For CScriptDrawPath& the
    // address of the accessor goes back; for int, DrawRect or a record pointer the value is
    // constructed in the engine's return slot. A record pointer is stored as it is, so its count
    // of 1 passes to the script's handle.
    if constexpr (std::is_lvalue_reference_v<R>)
        pGeneric->SetReturnAddress(const_cast<void*>(static_cast<const void*>(&value)));
    else
        new (pGeneric->GetAddressOfReturnLocation()) std::decay_t<R>(std::forward<R>(value));
}

// Left undefined on purpose of matching: one of the specialisations below must fit the function's
// type, and other kinds of function fail to compile.
template <auto F>
struct SGenericCall;

template <class C, class R, class... A, R (C::*F)(A...)>
struct SGenericCall<F>
{
    static void Call(asIScriptGeneric* pGeneric)
    {
        // The index sequence pairs each parameter type with its position: LineTo(double, double)
        // becomes a call with GenericArg<double> for index 0 and for index 1.
        Invoke(pGeneric, std::index_sequence_for<A...>{});
    }
    template <std::size_t... I>
    static void Invoke(asIScriptGeneric* pGeneric, std::index_sequence<I...>)
    {
        C* pObject = static_cast<C*>(pGeneric->GetObject());
        if constexpr (std::is_void_v<R>)
            (pObject->*F)(GenericArg<A>(pGeneric, static_cast<asUINT>(I))...);
        else
            SetGenericReturn<R>(pGeneric, (pObject->*F)(GenericArg<A>(pGeneric, static_cast<asUINT>(I))...));
    }
};

// For const getters without parameters, as GetWidth and GetHeight are. The call passes no
// arguments and stores a result, so a const method with parameters or a void return needs this
// extended before it can be registered.
template <class C, class R, class... A, R (C::*F)(A...) const>
struct SGenericCall<F>
{
    static void Call(asIScriptGeneric* pGeneric)
    {
        const C* pObject = static_cast<const C*>(pGeneric->GetObject());
        SetGenericReturn<R>(pGeneric, (pObject->*F)());
    }
};

// For free functions: there is no object to fetch, and the arguments count from 0 as they do for
// methods.
template <class R, class... A, R (*F)(A...)>
struct SGenericCall<F>
{
    static void Call(asIScriptGeneric* pGeneric)
    {
        Invoke(pGeneric, std::index_sequence_for<A...>{});
    }
    template <std::size_t... I>
    static void Invoke(asIScriptGeneric* pGeneric, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
            F(GenericArg<A>(pGeneric, static_cast<asUINT>(I))...);
        else
            SetGenericReturn<R>(pGeneric, F(GenericArg<A>(pGeneric, static_cast<asUINT>(I))...));
    }
};

// Registers each function natively or through its generic wrapper.
class CGraphicsRegistrar
{
public:
    CGraphicsRegistrar(asIScriptEngine* pEngine, bool generic) : m_pEngine(pEngine), m_bGeneric(generic) {}

    // Takes both forms of a function and uses the one that fits the engine's convention. The
    // declaration is the same for both, so it must agree with the C++ signature in either case.
    void Method(const char* pType, const char* pDeclaration, const asSFuncPtr& native, const asSFuncPtr& wrapped)
    {
        if (m_bGeneric)
            m_pEngine->RegisterObjectMethod(pType, pDeclaration, wrapped, asCALL_GENERIC);
        else
            m_pEngine->RegisterObjectMethod(pType, pDeclaration, native, asCALL_THISCALL);
    }
    // Used for counting alone, which is why the declaration is fixed as "void f()".
    void Behaviour(const char* pType, asEBehaviours behaviour, const asSFuncPtr& native, const asSFuncPtr& wrapped)
    {
        if (m_bGeneric)
            m_pEngine->RegisterObjectBehaviour(pType, behaviour, "void f()", wrapped, asCALL_GENERIC);
        else
            m_pEngine->RegisterObjectBehaviour(pType, behaviour, "void f()", native, asCALL_THISCALL);
    }
    void Global(const char* pDeclaration, const asSFuncPtr& native, const asSFuncPtr& wrapped)
    {
        if (m_bGeneric)
            m_pEngine->RegisterGlobalFunction(pDeclaration, wrapped, asCALL_GENERIC);
        else
            m_pEngine->RegisterGlobalFunction(pDeclaration, native, asCALL_CDECL);
    }

private:
    asIScriptEngine* m_pEngine;
    bool m_bGeneric;
};

// Takes the address of cls::name twice, for the native and the generic form, so a registered
// method must not be overloaded: the address would be ambiguous as a template argument.
#define VN_GRAPHICS_METHOD(r, type, cls, decl, name) r.Method(type, decl, asMETHOD(cls, name), asFUNCTION(SGenericCall<&cls::name>::Call))
// AddRef and Release of an accessor are inherited, so the generic wrapper deduces
// CScriptDrawAccessor as its class and casts the object's void pointer straight to that base. This
// relies on the base lying at the start of the object, as it does with the single, non-virtual
// inheritance used here.
#define VN_GRAPHICS_COUNTED(r, type, cls)                                                                              \
    r.Behaviour(type, asBEHAVE_ADDREF, asMETHOD(cls, AddRef), asFUNCTION(SGenericCall<&cls::AddRef>::Call));                              \
    r.Behaviour(type, asBEHAVE_RELEASE, asMETHOD(cls, Release), asFUNCTION(SGenericCall<&cls::Release>::Call))

struct SGraphicsEnumValue
{
    const char* pName;
    int value;
};

struct SGraphicsEnum
{
    // An initializer_list does not own its elements. Here they last as long as the enums array
    // that is initialised with them, so an entry must not be copied out to outlive that array.
    const char* pName;
    std::initializer_list<SGraphicsEnumValue> values;
};

} // namespace

// Registers in order of dependence: enums, value types, reference types, then the functions whose
// declarations name them. The string type must already be registered, since several declarations
// use it. Returns false just for a null engine.
bool RegisterGraphicsScriptAPI(asIScriptEngine* pEngine)
{
    if (pEngine == nullptr)
        return false;
    // Applies to what is registered from here on, until it is reset at the end.
    pEngine->SetDefaultNamespace("Vn::Graphics");
    // These numbers are handed to the drawing code as plain ints with no translation, so they are
    // part of its contract and not free to be renumbered. The gaps in BlendMode follow cairo's
    // operator numbering.
    const SGraphicsEnum enums[] = {
        {"PatternExtend", {{"kExtendNone", 0}, {"kExtendRepeat", 1}, {"kExtendReflect", 2}, {"kExtendPad", 3}}},
        {"PatternFilter",
         {{"kFilterFast", 0},
          {"kFilterGood", 1},
          {"kFilterBest", 2},
          {"kFilterNearest", 3},
          {"kFilterBilinear", 4},
          {"kFilterGaussian", 5}}},
        {"FontSlant", {{"kFontSlantNormal", 0}, {"kFontSlantItalic", 1}}},
        {"FontWeight", {{"kFontWeightNormal", 0}, {"kFontWeightBold", 1}}},
        {"TextExtentMode", {{"kTextBoundaries", 0}, {"kTextAsTypographicLine", 1}}},
        {"EPixelFormat", {{"k8Bits", 8}, {"k24Bits", 24}, {"k32Bits", 32}}},
        {"BlendMode",
         {{"kDrawOpOver", 2},
          {"kDrawOpXor", 11},
          {"kDrawOpAdd", 12},
          {"kDrawOpMultiply", 14},
          {"kDrawOpDifference", 23}}},
    };
    for (const SGraphicsEnum& entry : enums)
    {
        pEngine->RegisterEnum(entry.pName);
        for (const SGraphicsEnumValue& value : entry.values)
            pEngine->RegisterEnumValue(entry.pName, value.pName, value.value);
    }

    // The flags describe the C++ type to native calls. ALLFLOATS matters because a small structure
    // of doubles may be returned in floating-point registers; without it GetTextSize could be read
    // from the wrong place. This type precedes Rectangle, which has members of it.
    pEngine->RegisterObjectType("XYCoordinates", sizeof(DrawXY),
                                asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS | asOBJ_APP_CLASS_ALLFLOATS);
    // Scripts read and write the C++ fields in place through these offsets, so the fields must
    // remain doubles.
    pEngine->RegisterObjectProperty("XYCoordinates", "double x", offsetof(DrawXY, x));
    pEngine->RegisterObjectProperty("XYCoordinates", "double y", offsetof(DrawXY, y));
    // Holds two pairs of doubles, at least 32 bytes, which 64-bit System V calls return through
    // memory rather than registers, so ALLFLOATS is not given.
    pEngine->RegisterObjectType("Rectangle", sizeof(DrawRect), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS);
    pEngine->RegisterObjectProperty("Rectangle", "XYCoordinates origin", offsetof(DrawRect, origin));
    pEngine->RegisterObjectProperty("Rectangle", "XYCoordinates size", offsetof(DrawRect, size));

    // The convention is read once, so the whole module is bound in one form.
    CGraphicsRegistrar r(pEngine, IsGenericCallingConvention());
    // Reference types are registered with size 0, as scripts hold them by handle. They are
    // declared together before their methods because the signatures refer to one another: Context
    // returns DrawPath&, and DrawPatternFactory returns DrawPattern@.
    pEngine->RegisterObjectType("Bitmap", 0, asOBJ_REF);
    // The accessors are counted through their context; scripts never make them.
    for (const char* pType : {"DrawSettings", "DrawPath", "DrawTransform", "DrawPattern", "GradientDrawPattern",
                              "DrawPatternSelect", "DrawPatternFactory", "DrawFont", "Context"})
        pEngine->RegisterObjectType(pType, 0, asOBJ_REF);

    VN_GRAPHICS_COUNTED(r, "Bitmap", BitmapWrapper);
    // The get_ and set_ prefixes follow AngelScript's naming for property accessors.
    VN_GRAPHICS_METHOD(r, "Bitmap", BitmapWrapper, "int get_width()const", GetWidth);
    VN_GRAPHICS_METHOD(r, "Bitmap", BitmapWrapper, "int get_height()const", GetHeight);
    r.Global("Bitmap@ LoadImageFile(const string& filePath)", asFUNCTION(ScriptLoadImageFile),
             asFUNCTION(SGenericCall<&ScriptLoadImageFile>::Call));
    r.Global("bool SaveImageFile(const Bitmap& bmp,const string& filePath)", asFUNCTION(ScriptSaveImageFile),
             asFUNCTION(SGenericCall<&ScriptSaveImageFile>::Call));
    // The default is written with its full namespace, so it resolves for callers outside that
    // namespace too. The C++ function receives 32 in that case, since script enums travel as
    // 32-bit ints.
    r.Global("Bitmap@  CreateBitmap(int width,int height,EPixelFormat format=Vn::Graphics::k32Bits)",
             asFUNCTION(ScriptCreateBitmap), asFUNCTION(SGenericCall<&ScriptCreateBitmap>::Call));

    VN_GRAPHICS_COUNTED(r, "DrawSettings", CScriptDrawSettings);
    VN_GRAPHICS_METHOD(r, "DrawSettings", CScriptDrawSettings, "void set_lineWidth(double x)", SetLineWidth);
    VN_GRAPHICS_METHOD(r, "DrawSettings", CScriptDrawSettings, "void set_blendMode(BlendMode x)", SetBlendMode);

    VN_GRAPHICS_COUNTED(r, "DrawPath", CScriptDrawPath);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void MoveTo(double x,double y)", MoveTo);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void RelMoveTo(double dx,double dy)", RelMoveTo);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void LineTo(double x,double y)", LineTo);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath,
                       "void CurveTo(double x1,double y1,double x2, double y2,double x3, double y3)", CurveTo);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void RelLineTo(double x,double y)", RelLineTo);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath,
                       "void RelCurveTo(double x1,double y1,double x2, double y2,double x3, double y3)", RelCurveTo);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath,
                       "void Arc(double xc,double yc,double radius, double angle1,double angle2)", Arc);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath,
                       "void ArcNegative(double xc,double yc,double radius, double angle1,double angle2)",
                       ArcNegative);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void Rectangle(double x1,double y1,double w, double h)",
                       Rectangle);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void Text(const string&)", Text);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void NewSubPath()", NewSubPath);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void Close()", Close);
    VN_GRAPHICS_METHOD(r, "DrawPath", CScriptDrawPath, "void Clear()", Clear);

    VN_GRAPHICS_COUNTED(r, "DrawTransform", CScriptDrawTransform);
    VN_GRAPHICS_METHOD(r, "DrawTransform", CScriptDrawTransform, "void Translate(double x,double y)", Translate);
    VN_GRAPHICS_METHOD(r, "DrawTransform", CScriptDrawTransform, "void Scale(double sx,double sy)", Scale);
    VN_GRAPHICS_METHOD(r, "DrawTransform", CScriptDrawTransform, "void Rotate(double x)", Rotate);

    // Both script types share the methods of DrawPatternWrapper. No conversion between them is
    // registered here, so GradientDrawPattern needs its own copy of the bindings. The base class
    // begins at the same address as the gradient record, which lets the same functions take either
    // object.
    for (const char* pType : {"DrawPattern", "GradientDrawPattern"})
    {
        VN_GRAPHICS_COUNTED(r, pType, DrawPatternWrapper);
        VN_GRAPHICS_METHOD(r, pType, DrawPatternWrapper, "void SelectAsSource()", SelectAsSource);
        VN_GRAPHICS_METHOD(r, pType, DrawPatternWrapper, "void SelectAsMask()", SelectAsMask);
        VN_GRAPHICS_METHOD(r, pType, DrawPatternWrapper, "void SetExtend(PatternExtend ext)", SetExtend);
        VN_GRAPHICS_METHOD(r, pType, DrawPatternWrapper, "void SetFilter(PatternFilter filter)", SetFilter);
    }
    VN_GRAPHICS_METHOD(r, "GradientDrawPattern", GradientDrawPatternWrapper,
                       "void AddColorStopRGB(double offset,double r,double g,double b)", AddColorStopRGB);
    VN_GRAPHICS_METHOD(r, "GradientDrawPattern", GradientDrawPatternWrapper,
                       "void AddColorStopRGBA(double offset,double r,double g,double b,double a)", AddColorStopRGBA);

    VN_GRAPHICS_COUNTED(r, "DrawPatternSelect", CScriptDrawPatternSelect);
    VN_GRAPHICS_METHOD(r, "DrawPatternSelect", CScriptDrawPatternSelect, "void SetRGB(double r,double g,double b)",
                       SetRGB);
    VN_GRAPHICS_METHOD(r, "DrawPatternSelect", CScriptDrawPatternSelect,
                       "void SetRGBA(double r,double g,double b,double a)", SetRGBA);
    // The default values exist in this declaration alone; the C++ method receives all five
    // arguments whatever the script leaves out.
    VN_GRAPHICS_METHOD(r, "DrawPatternSelect", CScriptDrawPatternSelect,
                       "void SetBitmap(const Bitmap& bmp,double x=0, double y=0,"
                       "PatternExtend ext=Vn::Graphics::kExtendNone,PatternFilter filter=Vn::Graphics::kFilterBilinear)",
                       SetBitmap);

    VN_GRAPHICS_COUNTED(r, "DrawPatternFactory", CScriptDrawPatternFactory);
    VN_GRAPHICS_METHOD(r, "DrawPatternFactory", CScriptDrawPatternFactory,
                       "DrawPattern@ NewRGB(double r,double g,double b)", NewRGB);
    VN_GRAPHICS_METHOD(r, "DrawPatternFactory", CScriptDrawPatternFactory,
                       "DrawPattern@ NewRGBA(double r,double g,double b,double a)", NewRGBA);
    VN_GRAPHICS_METHOD(r, "DrawPatternFactory", CScriptDrawPatternFactory,
                       "GradientDrawPattern@ NewLinearGradient(double x0,double y0,double x1,double y1)",
                       NewLinearGradient);
    // Arguments match by position, not by name: radius1 and radius2 in this declaration are
    // radius0 and radius1 of the C++ method.
    VN_GRAPHICS_METHOD(r, "DrawPatternFactory", CScriptDrawPatternFactory,
                       "GradientDrawPattern@ NewRadialGradient(double cx0,double cy0,double radius1,double cx1,"
                       "double cy1,double radius2)",
                       NewRadialGradient);

    VN_GRAPHICS_COUNTED(r, "DrawFont", CScriptDrawFont);
    VN_GRAPHICS_METHOD(r, "DrawFont", CScriptDrawFont,
                       "void SelectFontFace(const string& family, FontSlant slant=Vn::Graphics::kFontSlantNormal, "
                       "FontWeight weight=Vn::Graphics::kFontWeightNormal)",
                       SelectFontFace);
    VN_GRAPHICS_METHOD(r, "DrawFont", CScriptDrawFont, "void SetFontSize(double size)", SetFontSize);
    VN_GRAPHICS_METHOD(r, "DrawFont", CScriptDrawFont,
                       "XYCoordinates GetTextSize(const string& text,TextExtentMode mode=Vn::Graphics::"
                       "kTextAsTypographicLine)",
                       GetTextSize);
    VN_GRAPHICS_METHOD(r, "DrawFont", CScriptDrawFont,
                       "Rectangle GetTextExtents(const string& text,TextExtentMode mode=Vn::Graphics::"
                       "kTextAsTypographicLine)",
                       GetTextExtents);

    VN_GRAPHICS_COUNTED(r, "Context", DrawSurfaceWrapper);
    // These getters return references to members of the record, not handles, so no count is added
    // for the caller; a script that stores one as a handle adds its own through the accessor's
    // AddRef.
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "DrawSettings& get_settings()", GetSettings);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "DrawPath& get_path()", GetPath);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "DrawPatternSelect& get_source()", GetSource);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "DrawPatternSelect& get_mask()", GetMask);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "DrawTransform& get_transform()", GetTransform);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "DrawFont& get_font()", GetFont);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "DrawPatternFactory& get_patterns()", GetPatternFactory);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void Paint()", Paint);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void PaintWithAlpha(double alpha)", PaintWithAlpha);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void PaintWithMask()", PaintWithMask);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void StrokePath()", StrokePath);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void FillPath()", FillPath);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void ClipWithPath()", ClipWithPath);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void SaveState()", SaveState);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void RestoreState()", RestoreState);
    VN_GRAPHICS_METHOD(r, "Context", DrawSurfaceWrapper, "void WriteText(const string&)", WriteText);

    // The handle returned here, like the one from GetCurrentContext, takes over the count of 1
    // that a new record starts with, so the C++ side must not add or release one.
    VN_GRAPHICS_METHOD(r, "Bitmap", BitmapWrapper, "Context@ BuildContext()", BuildContext);
    r.Global("Context@ GetCurrentContext()", asFUNCTION(ScriptGetCurrentContext), asFUNCTION(SGenericCall<&ScriptGetCurrentContext>::Call));
    // Put back so that whatever is registered on this engine afterwards does not land in
    // "Vn::Graphics".
    pEngine->SetDefaultNamespace("");
    return true;
}

#undef VN_GRAPHICS_METHOD
#undef VN_GRAPHICS_COUNTED

} // namespace Vantry::AngelScriptEngine

/*
 * Looks up bitmaps by name and scale and hands out shared references, or drawables built on them.
 * The base class keeps the tables, byte counts, budget and lock; subclasses supply the loaders, so
 * a cache over files and a cache over another manager share one lookup path.
 * CSharedResourceGraphics remembers the names, scale and manager it came from, which lets it fetch
 * its bitmap again, so the manager must outlive it. CSharedBitmapProxy forwards pixel work to a
 * wrapped bitmap but counts its own sharers.
 */
#pragma once

// Caches of the pictures skins name by file: images at a scale, images masked by a second file,
// grey hit-test bitmaps and alpha masks, shared by every widget that shows them.

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ILock.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/IBitmap.h"
#include "Vantry/System/CCriticalSection.h"

#include <boost/unordered_map.hpp>

#include <cstdint>
#include <string>

namespace Vantry::Graphics {

// Every bitmap returned is a new reference and every drawable a new object, owned by the caller.
class IGraphicResourcesManager : public virtual Core::ILock
{
public:
    ~IGraphicResourcesManager() override = default;
    virtual ISharedBitmap* GetGrayBitmap(const char* pName, double scale) = 0;
    virtual ISharedBitmap* GetAlphaMask(const char* pName, double scale) = 0;
    virtual ISharedBitmap* GetImage(const char* pName, bool* pHasTransparency, double scale) = 0;
    virtual ISharedBitmap* GetMaskedImage(const char* pName, const char* pMaskName, bool* pHasTransparency,
                                          double scale) = 0;
    // In the Create methods resourceScale stays with the drawable for good, while pixelScale is
    // only the starting value, replaced when it is drawn at another one.
    virtual I2DGraphics* CreateGrayBitmapGraphics(const char* pName, double resourceScale, double pixelScale) = 0;
    virtual I2DGraphics* CreateAlphaMaskGraphics(const char* pName, double resourceScale, double pixelScale) = 0;
    virtual I2DGraphics* CreateImageGraphics(const char* pName, double resourceScale, double pixelScale) = 0;
    virtual I2DGraphics* CreateMaskedImageGraphics(const char* pName, const char* pMaskName, double resourceScale,
                                                   double pixelScale) = 0;
    // Drops every entry (all) or those only the cache holds.
    virtual void Purge(bool all) = 0;
    // Drops the entries only the cache holds when the cached bytes exceed the budget.
    virtual void Trim() = 0;
    virtual void SetMemoryBudget(std::int64_t bytes) = 0;
};

struct SResourceKey
{
    std::string name;
    double scale = 1.0;

    // Scales are compared exactly, so two computed values that differ in the last bit (0.1 + 0.2
    // and 0.3) are separate keys and load the picture twice. A NaN scale would never match, not
    // even itself.
    bool operator==(const SResourceKey& other) const { return scale == other.scale && name == other.name; }
};

// Found by boost::hash through the namespace of the key, so it must stay beside SResourceKey. Keys
// that compare equal must hash alike, including scales 0.0 and -0.0.
std::size_t hash_value(const SResourceKey& key);

class CGraphicResourcesManagerBase : public virtual IGraphicResourcesManager
{
public:
    CGraphicResourcesManagerBase();
    ~CGraphicResourcesManagerBase() override;

    void Lock() override { m_Lock.Lock(); }
    void Unlock() override { m_Lock.Unlock(); }
    bool TryLock() override { return m_Lock.TryLock(); }

    ISharedBitmap* GetGrayBitmap(const char* pName, double scale) override;
    ISharedBitmap* GetAlphaMask(const char* pName, double scale) override;
    ISharedBitmap* GetImage(const char* pName, bool* pHasTransparency, double scale) override;
    ISharedBitmap* GetMaskedImage(const char* pName, const char* pMaskName, bool* pHasTransparency,
                                  double scale) override;
    I2DGraphics* CreateGrayBitmapGraphics(const char* pName, double resourceScale, double pixelScale) override;
    I2DGraphics* CreateAlphaMaskGraphics(const char* pName, double resourceScale, double pixelScale) override;
    I2DGraphics* CreateImageGraphics(const char* pName, double resourceScale, double pixelScale) override;
    I2DGraphics* CreateMaskedImageGraphics(const char* pName, const char* pMaskName, double resourceScale,
                                           double pixelScale) override;
    void Purge(bool all) override;
    void Trim() override;
    void SetMemoryBudget(std::int64_t bytes) override;

    // The bytes held by the image and bitmap tables.
    std::int64_t GetImageBytes() const { return m_ImageBytes; }
    std::int64_t GetBitmapBytes() const { return m_BitmapBytes; }

protected:
    // The loaders are pure here, so neither the constructor nor the destructor of this class may
    // reach them: the subclass part does not exist at those times.
    virtual ISharedBitmap* LoadGrayBitmap(const SResourceKey& key) = 0;
    virtual ISharedBitmap* LoadAlphaMask(const SResourceKey& key) = 0;
    virtual ISharedBitmap* LoadImage(const SResourceKey& key, bool& hasTransparency) = 0;
    // Takes both names instead of a key, since SResourceKey has room for only one name.
    virtual ISharedBitmap* LoadMaskedImage(const char* pName, const char* pMaskName, bool* pMaskFailed,
                                           bool* pHasTransparency, double scale) = 0;

private:
    // Keeps the transparency answer beside the bitmap, so that a cached image can report it
    // without being loaded again.
    struct SImageEntry
    {
        ISharedBitmap* pBitmap = nullptr;
        bool hasTransparency = false;
    };
    using BitmapTable = boost::unordered_map<SResourceKey, ISharedBitmap*>;
    using ImageTable = boost::unordered_map<SResourceKey, SImageEntry>;

    // The key has no field for the kind. A gray bitmap and an alpha mask of the same file and
    // scale can be told apart in one table only if key.name differs, which is why pName is passed
    // separately from the key.
    ISharedBitmap* GetBitmap(const SResourceKey& key, const char* pName, bool alphaMask);
    ISharedBitmap* GetCachedImage(const SResourceKey& key, const char* pName, const char* pMaskName,
                                  bool* pHasTransparency);
    void EvictUnused();

    // Both tables hold raw pointers: erasing or clearing entries releases no bitmap, so the
    // reference must be deleted before its entry goes.
    BitmapTable m_Bitmaps;
    ImageTable m_Images;
    // The two counters must follow each insertion into and removal from their tables, or the
    // comparison with the budget drifts. They need 64 bits: 45 images of 4000 x 3000 pixels at 4
    // bytes make 2,160,000,000 bytes, more than a 32-bit int holds.
    std::int64_t m_ImageBytes = 0;
    std::int64_t m_BitmapBytes = 0;
    std::int64_t m_Budget = 0;
    System::CCriticalSection m_Lock;
};

// The process-wide cache: its loaders read files.
class CGraphicResourcesManager : public CGraphicResourcesManagerBase
{
protected:
    ISharedBitmap* LoadGrayBitmap(const SResourceKey& key) override;
    ISharedBitmap* LoadAlphaMask(const SResourceKey& key) override;
    ISharedBitmap* LoadImage(const SResourceKey& key, bool& hasTransparency) override;
    ISharedBitmap* LoadMaskedImage(const char* pName, const char* pMaskName, bool* pMaskFailed,
                                   bool* pHasTransparency, double scale) override;
};

// A cache of one editor over another manager, holding proxies of its bitmaps.
class CGraphicResourcesManagerProxy : public CGraphicResourcesManagerBase
{
public:
    explicit CGraphicResourcesManagerProxy(IGraphicResourcesManager* pTarget) : m_pTarget(pTarget) {}
    ~CGraphicResourcesManagerProxy() override;

    // Purge and Trim are overridden here but SetMemoryBudget is not. The base knows nothing of
    // m_pTarget, so a budget set on the proxy concerns this cache's own tables and leaves the
    // target's budget alone.
    void Purge(bool all) override;
    void Trim() override;

protected:
    ISharedBitmap* LoadGrayBitmap(const SResourceKey& key) override;
    ISharedBitmap* LoadAlphaMask(const SResourceKey& key) override;
    ISharedBitmap* LoadImage(const SResourceKey& key, bool& hasTransparency) override;
    ISharedBitmap* LoadMaskedImage(const char* pName, const char* pMaskName, bool* pMaskFailed,
                                   bool* pHasTransparency, double scale) override;

private:
    IGraphicResourcesManager* m_pTarget;
};

// One cached resource drawn over its size; reloaded when drawn at another pixel scale.
class CSharedResourceGraphics : public C2DGraphicsBase
{
public:
    enum EKind : unsigned
    {
        kImage = 0,
        kGrayBitmap = 1,
        kAlphaMask = 2,
    };

    // Takes the bitmap reference.
    CSharedResourceGraphics(IGraphicResourcesManager& manager, ISharedBitmap* pBitmap, EKind kind, const char* pName,
                            const char* pMaskName, double resourceScale, double pixelScale, bool hasTransparency);
    ~CSharedResourceGraphics() override;

    // Const, yet it can exchange the bitmap, so IsTransparent and HitTest may answer from a
    // different bitmap after a draw.
    void Draw(IDrawSurface& surface) const override;
    // The point is mapped onto the bitmap by bitmap size over graphics size.
    bool HitTest(const Core::C2DPoint& point) const override;
    // Stores the value without clamping it and raises no redraw event; the caller has to arrange
    // the repaint.
    bool SetOpacity(double opacity) override
    {
        m_dOpacity = opacity;
        return true;
    }
    // Without a bitmap nothing covers the rectangle, so the object counts as transparent and what
    // lies behind it must be painted.
    bool IsTransparent() const override { return !m_pBitmap || m_bHasTransparency; }

private:
    // Const so that Draw can call it. The bitmap, its pixel scale and its transparency flag
    // describe one another and must change together.
    bool Reload() const;

    double m_dResourceScale;
    Core::CCharString m_Name;
    Core::CCharString m_MaskName;
    unsigned m_Kind;
    double m_dOpacity = 1.0;
    mutable double m_dLoadedPixelScale;
    mutable ISharedBitmap* m_pBitmap;
    mutable bool m_bHasTransparency;
    IGraphicResourcesManager& m_Manager;
};

} // namespace Vantry::Graphics

// A shared bitmap over another one with a (non-atomic) count of its own.
class CSharedBitmapProxy : public virtual Vantry::Graphics::ISharedBitmap
{
public:
    // Takes the reference.
    explicit CSharedBitmapProxy(Vantry::Graphics::ISharedBitmap* pBitmap);
    ~CSharedBitmapProxy() override;

    // A memberwise copy would duplicate m_pRecord without raising the count; CreateSharedCopy is
    // the way to get another reference.
    CSharedBitmapProxy(const CSharedBitmapProxy&) = delete;
    CSharedBitmapProxy& operator=(const CSharedBitmapProxy&) = delete;

    // The forwarding calls check neither m_pRecord nor pBitmap, so both must be set for the whole
    // life of the proxy.
    CGContextRef GetNativeContext() const override { return m_pRecord->pBitmap->GetNativeContext(); }
    Vantry::Core::C2DSize GetSize() const override { return m_pRecord->pBitmap->GetSize(); }
    int GetBitsPerPixel() const override { return m_pRecord->pBitmap->GetBitsPerPixel(); }
    // pBitmap points to a non-const bitmap even inside a const method; as_const is needed to pick
    // the const overload.
    const void* GetPixels() const override { return std::as_const(*m_pRecord->pBitmap).GetPixels(); }
    void* GetPixels() override { return m_pRecord->pBitmap->GetPixels(); }
    Vantry::Graphics::IDrawSurface* CreateDrawSurface() override { return m_pRecord->pBitmap->CreateDrawSurface(); }
    // Clears the wrapped pixels themselves, so the other holders of that bitmap see the change
    // too.
    void Clear() override { m_pRecord->pBitmap->Clear(); }
    Vantry::Graphics::ISharedImage* CreateImage() override { return m_pRecord->pBitmap->CreateImage(); }
    Vantry::Graphics::IRGBPixelAccess* GetPixelAccess() override { return m_pRecord->pBitmap->GetPixelAccess(); }
    const Vantry::Graphics::IRGBPixelAccess* GetPixelAccess() const override
    {
        return std::as_const(*m_pRecord->pBitmap).GetPixelAccess();
    }

    ISharedBitmap* CreateSharedCopy() const override;
    ISharedBitmap* CreateSharedCopy() override;
    // Counts the sharers of this record only; references held elsewhere to the wrapped bitmap are
    // not included.
    int GetShareCount() const override { return m_pRecord->count; }

private:
    // Lives apart from the proxies so that several can point to it. The count is a plain int, so
    // proxies of one record must not be copied or deleted on two threads at once.
    struct SRecord
    {
        Vantry::Core::CEventProvider event;
        Vantry::Graphics::ISharedBitmap* pBitmap = nullptr;
        int count = 0;
    };
    // Joins an existing record instead of wrapping a bitmap, so that a copy shares its count.
    explicit CSharedBitmapProxy(SRecord* pRecord);

    SRecord* m_pRecord;
};

/*
 * Caches bitmaps by resource name and scale, grey bitmaps and alpha masks in one map and images in
 * another, and hands out shared references that the caller deletes. A miss calls a virtual loader:
 * CGraphicResourcesManager reads files and derives the other forms from its own cached images,
 * while CGraphicResourcesManagerProxy asks a target manager. Each map entry holds a reference of
 * its own, so a share count of 1 marks a bitmap in use nowhere else, and eviction depends on that.
 * CSharedResourceGraphics draws such a bitmap and returns to its manager when the surface's pixel
 * scale changes.
 */
#include "Vantry/Graphics/GraphicResourcesManager.h"

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Graphics/BitmapOperations.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CImageCatalog.h"
#include "Vantry/Graphics/DrawOperations.h"
#include "Vantry/Graphics/ImageFiles.h"

#include <boost/container_hash/hash.hpp>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace Vantry::Graphics {

namespace {

constexpr float kHitThreshold = 0.2f;

// The size without row padding, used for the memory budget: 100 x 50 at 32 bits counts 20000. The
// first factor is widened so that the product is computed in 64 bits.
std::int64_t BytesOf(const ISharedBitmap* pBitmap)
{
    if (!pBitmap)
        return 0;
    const Core::C2DSize size = pBitmap->GetSize();
    return std::int64_t(size.GetWidth()) * size.GetHeight() * pBitmap->GetBitsPerPixel() / 8;
}

ISharedBitmap* NewReference(ISharedBitmap* pBitmap)
{
    return pBitmap ? pBitmap->CreateSharedCopy() : nullptr;
}

bool IsEmpty(const char* pText)
{
    return !pText || !*pText;
}

ISharedBitmap* WrapInProxy(ISharedBitmap* pBitmap)
{
    return pBitmap ? new CSharedBitmapProxy(pBitmap) : nullptr;
}

// A drawable over the bitmap reference; null without one.
I2DGraphics* NewResourceGraphics(IGraphicResourcesManager& manager, ISharedBitmap* pBitmap,
                                 CSharedResourceGraphics::EKind kind, const char* pName, const char* pMaskName,
                                 double resourceScale, double pixelScale, bool hasTransparency)
{
    if (!pBitmap)
        return nullptr;
    return new CSharedResourceGraphics(manager, pBitmap, kind, pName, pMaskName, resourceScale, pixelScale,
                                       hasTransparency);
}

} // namespace

std::size_t hash_value(const SResourceKey& key)
{
    // A 64-bit FNV-1a hash over the bytes of the name; the upper half is then folded into the
    // lower so that it still counts where size_t is narrower.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key.name)
        h = (h ^ c) * 1099511628211ull;
    std::size_t seed = static_cast<std::size_t>(h ^ (h >> 32));
    // 0.0 and -0.0 compare equal but differ in their bits, so both are hashed as 0 to keep equal
    // scales on equal hashes.
    boost::hash_combine(seed, key.scale == 0.0 ? std::uint64_t(0) : std::bit_cast<std::uint64_t>(key.scale));
    return seed;
}

CGraphicResourcesManagerBase::CGraphicResourcesManagerBase() : m_Bitmaps(16), m_Images(16)
{
    m_Bitmaps.max_load_factor(1.0f);
    m_Images.max_load_factor(1.0f);
}

CGraphicResourcesManagerBase::~CGraphicResourcesManagerBase()
{
    // The derived parts are already gone here, so only the base version can run; the qualified
    // call says so.
    CGraphicResourcesManagerBase::Purge(true);
}

// The key names the cache entry and can carry a suffix, while pName is the plain resource name
// given to the loader. The lock stays held during the load, and a loader may call GetImage, which
// takes it again on the same thread, so it has to be recursive.
ISharedBitmap* CGraphicResourcesManagerBase::GetBitmap(const SResourceKey& key, const char* pName, bool alphaMask)
{
    Core::CAutoLock hold(m_Lock);
    // A null entry is a remembered failure: it is answered with null and nothing is loaded again.
    if (auto found = m_Bitmaps.find(key); found != m_Bitmaps.end())
        return NewReference(found->second);
    // The loaders call back into this manager: no iterator is held across them.
    const SResourceKey plain{pName, key.scale};
    ISharedBitmap* pBitmap = alphaMask ? LoadAlphaMask(plain) : LoadGrayBitmap(plain);
    // Looked up afresh, since the load may have changed the map. If the key has been filled
    // meanwhile, that entry stays and the caller simply receives the bitmap just loaded.
    auto [entry, inserted] = m_Bitmaps.try_emplace(key, nullptr);
    if (inserted)
    {
        // The map gets its own reference and the caller owns pBitmap. After a failed load both are
        // null, which records the failure.
        entry->second = NewReference(pBitmap);
        m_BitmapBytes += BytesOf(entry->second);
    }
    return pBitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::GetGrayBitmap(const char* pName, double scale)
{
    if (IsEmpty(pName))
        return nullptr;
    return GetBitmap(SResourceKey{pName, scale}, pName, false);
}

ISharedBitmap* CGraphicResourcesManagerBase::GetAlphaMask(const char* pName, double scale)
{
    if (IsEmpty(pName))
        return nullptr;
    // The suffix keeps the mask apart from the grey bitmap of the same name, which lives in the
    // same map.
    return GetBitmap(SResourceKey{std::string(pName) + ":alpha", scale}, pName, true);
}

ISharedBitmap* CGraphicResourcesManagerBase::GetCachedImage(const SResourceKey& key, const char* pName,
                                                            const char* pMaskName, bool* pHasTransparency)
{
    Core::CAutoLock hold(m_Lock);
    if (auto found = m_Images.find(key); found != m_Images.end())
    {
        // For a remembered failure the flag keeps the value the caller gave it.
        if (found->second.pBitmap && pHasTransparency)
            *pHasTransparency = found->second.hasTransparency;
        return NewReference(found->second.pBitmap);
    }
    bool hasTransparency = false;
    bool maskFailed = false;
    // A null mask name selects the plain load.
    ISharedBitmap* pBitmap = pMaskName ? LoadMaskedImage(pName, pMaskName, &maskFailed, &hasTransparency, key.scale)
                                       : LoadImage(key, hasTransparency);
    if (pHasTransparency)
        *pHasTransparency = hasTransparency;
    // When the loader reports a missing mask, the plain image is returned without being cached, so
    // it does not settle under the combined key.
    if (maskFailed)
        return pBitmap;
    auto [entry, inserted] = m_Images.try_emplace(key, SImageEntry{});
    if (inserted)
    {
        entry->second = SImageEntry{NewReference(pBitmap), hasTransparency};
        m_ImageBytes += BytesOf(entry->second.pBitmap);
    }
    return pBitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::GetImage(const char* pName, bool* pHasTransparency, double scale)
{
    if (pHasTransparency)
        *pHasTransparency = false;
    if (IsEmpty(pName))
        return nullptr;
    return GetCachedImage(SResourceKey{pName, scale}, pName, nullptr, pHasTransparency);
}

ISharedBitmap* CGraphicResourcesManagerBase::GetMaskedImage(const char* pName, const char* pMaskName,
                                                            bool* pHasTransparency, double scale)
{
    if (IsEmpty(pMaskName))
        return GetImage(pName, pHasTransparency, scale);
    if (IsEmpty(pName))
        return nullptr;
    // Image a.png with mask m.png is cached as a.png<+>m.png, beside the entries for the two plain
    // images.
    return GetCachedImage(SResourceKey{std::string(pName) + "<+>" + pMaskName, scale}, pName, pMaskName,
                          pHasTransparency);
}

I2DGraphics* CGraphicResourcesManagerBase::CreateGrayBitmapGraphics(const char* pName, double resourceScale,
                                                                    double pixelScale)
{
    // The bitmap is fetched at the product of both scales: a resource scale of 1.5 on a pixel
    // scale of 2 asks for 3. The factors are also passed on separately, because Draw later
    // replaces only the pixel scale.
    return NewResourceGraphics(*this, GetGrayBitmap(pName, resourceScale * pixelScale),
                               CSharedResourceGraphics::kGrayBitmap, pName, "", resourceScale, pixelScale, false);
}

I2DGraphics* CGraphicResourcesManagerBase::CreateAlphaMaskGraphics(const char* pName, double resourceScale,
                                                                   double pixelScale)
{
    return NewResourceGraphics(*this, GetAlphaMask(pName, resourceScale * pixelScale),
                               CSharedResourceGraphics::kAlphaMask, pName, "", resourceScale, pixelScale, false);
}

I2DGraphics* CGraphicResourcesManagerBase::CreateImageGraphics(const char* pName, double resourceScale,
                                                               double pixelScale)
{
    // The empty mask name makes GetMaskedImage fall back to GetImage, so the bitmap is cached
    // under its plain name.
    return CreateMaskedImageGraphics(pName, "", resourceScale, pixelScale);
}

I2DGraphics* CGraphicResourcesManagerBase::CreateMaskedImageGraphics(const char* pName, const char* pMaskName,
                                                                     double resourceScale, double pixelScale)
{
    bool hasTransparency = false;
    ISharedBitmap* pBitmap = GetMaskedImage(pName, pMaskName, &hasTransparency, resourceScale * pixelScale);
    return NewResourceGraphics(*this, pBitmap, CSharedResourceGraphics::kImage, pName, pMaskName ? pMaskName : "",
                               resourceScale, pixelScale, hasTransparency);
}

// Drops the entries whose only reference is the map's. The caller must hold m_Lock. Null entries
// are kept, so failed loads stay remembered until a full purge.
void CGraphicResourcesManagerBase::EvictUnused()
{
    for (auto it = m_Bitmaps.begin(); it != m_Bitmaps.end();)
    {
        if (it->second && it->second->GetShareCount() == 1)
        {
            // The bytes are taken off first because BytesOf reads the bitmap that the next line
            // deletes.
            m_BitmapBytes -= BytesOf(it->second);
            delete it->second;
            it = m_Bitmaps.erase(it);
        }
        else
            ++it;
    }
    for (auto it = m_Images.begin(); it != m_Images.end();)
    {
        if (it->second.pBitmap && it->second.pBitmap->GetShareCount() == 1)
        {
            m_ImageBytes -= BytesOf(it->second.pBitmap);
            delete it->second.pBitmap;
            it = m_Images.erase(it);
        }
        else
            ++it;
    }
}

void CGraphicResourcesManagerBase::Purge(bool all)
{
    Core::CAutoLock hold(m_Lock);
    if (!all)
    {
        EvictUnused();
        return;
    }
    // Only the maps' own references are deleted; bitmaps already handed out live on through the
    // references their users hold.
    for (auto& [key, pBitmap] : m_Bitmaps)
        delete pBitmap;
    for (auto& [key, entry] : m_Images)
        delete entry.pBitmap;
    m_Bitmaps.clear();
    m_Images.clear();
    m_BitmapBytes = 0;
    m_ImageBytes = 0;
}

void CGraphicResourcesManagerBase::Trim()
{
    Core::CAutoLock hold(m_Lock);
    // Once over the budget, all unused entries go, not just enough to get below it. Bitmaps still
    // in use can keep the total above the budget.
    if (m_ImageBytes + m_BitmapBytes > m_Budget)
        EvictUnused();
}

void CGraphicResourcesManagerBase::SetMemoryBudget(std::int64_t bytes)
{
    Core::CAutoLock hold(m_Lock);
    m_Budget = bytes;
}

ISharedBitmap* CGraphicResourcesManager::LoadImage(const SResourceKey& key, bool& hasTransparency)
{
    hasTransparency = false;
    CGContextRef context = nullptr;
    // At scale 1 the file is read as it is. At another scale an SVG is rendered directly at that
    // size, while other pictures are scaled from their image at scale 1.
    if (key.scale != 1.0)
    {
        const std::size_t dot = key.name.rfind('.');
        // The comparison is case-sensitive, so a name ending in .SVG is treated as an ordinary
        // picture.
        if (dot != std::string::npos && key.name.compare(dot, std::string::npos, ".svg") == 0)
            context = LoadSVGFile(key.name.c_str(), &hasTransparency, key.scale);
        else
        {
            // This goes through the cache, so further scales of a picture can share one reading of
            // the file. The nested load has scale 1 and therefore cannot come back to this branch.
            std::unique_ptr<ISharedBitmap> pImage(GetImage(key.name.c_str(), &hasTransparency, 1.0));
            if (!pImage)
                return nullptr;
            // The scaled copy is held to the same pixel count as a picture read at that scale.
            const Core::C2DSize size = pImage->GetSize();
            if (!IsImageSizeAccepted(std::round(size.GetWidth() * key.scale), std::round(size.GetHeight() * key.scale)))
            {
                // The flag was set by the unscaled image and must not describe a result that is
                // refused.
                hasTransparency = false;
                return nullptr;
            }
            return ScaleBitmap(*pImage, key.scale);
        }
    }
    else
        context = LoadImageFile(key.name.c_str(), &hasTransparency);
    return context ? new CSharedBitmap(context) : nullptr;
}

ISharedBitmap* CGraphicResourcesManager::LoadGrayBitmap(const SResourceKey& key)
{
    bool hasTransparency = false;
    std::unique_ptr<ISharedBitmap> pImage(GetImage(key.name.c_str(), &hasTransparency, key.scale));
    if (!pImage)
        return nullptr;
    // Drawing the image into an 8-bit bitmap of equal size does the conversion to grey. The image
    // reference is released on return, but the image cache keeps its own.
    auto* pGrey = new CDIBBitmap(pImage->GetSize(), 8);
    DrawImageIntoBitmap(*pImage, *pGrey, Core::C2DPoint(0, 0));
    return pGrey;
}

ISharedBitmap* CGraphicResourcesManager::LoadAlphaMask(const SResourceKey& key)
{
    bool hasTransparency = false;
    std::unique_ptr<ISharedBitmap> pImage(GetImage(key.name.c_str(), &hasTransparency, key.scale));
    // An image without transparency has no mask; the null answer is cached by GetBitmap like a
    // failed load.
    return pImage && hasTransparency ? MakeAlphaMask(*pImage) : nullptr;
}

ISharedBitmap* CGraphicResourcesManager::LoadMaskedImage(const char* pName, const char* pMaskName, bool* pMaskFailed,
                                                         bool* pHasTransparency, double scale)
{
    *pMaskFailed = false;
    *pHasTransparency = false;
    ISharedBitmap* pImage = GetImage(pName, pHasTransparency, scale);
    if (!pImage)
        return nullptr;
    std::unique_ptr<ISharedBitmap> pMask(GetImage(pMaskName, nullptr, scale));
    // Without the mask the plain image is still returned, along with its own transparency flag,
    // and the failure is reported so that the caller does not cache it.
    if (!pMask)
    {
        *pMaskFailed = true;
        return pImage;
    }
    ISharedBitmap* pComposed = ComposeImageWithMask(*pImage, *pMask);
    delete pImage;
    *pHasTransparency = true;
    return pComposed;
}

// Purging here, while the object is still a proxy, also lets the target drop its unused bitmaps;
// the base destructor reaches only the base purge. The target must still exist at this point.
CGraphicResourcesManagerProxy::~CGraphicResourcesManagerProxy()
{
    CGraphicResourcesManagerProxy::Purge(true);
}

void CGraphicResourcesManagerProxy::Purge(bool all)
{
    // Own lock first, then the target's: the order a load through the proxy takes them.
    Core::CAutoLock own(*this);
    Core::CAutoLock hold(*m_pTarget);
    // The proxy's references must go first: only then can bitmaps used by this proxy alone fall to
    // a share count of 1 in the target and be evicted there. The target is never emptied from
    // here, even when all is true.
    CGraphicResourcesManagerBase::Purge(all);
    m_pTarget->Purge(false);
}

void CGraphicResourcesManagerProxy::Trim()
{
    Core::CAutoLock own(*this);
    Core::CAutoLock hold(*m_pTarget);
    CGraphicResourcesManagerBase::Trim();
    // The target evicts its unused entries even when this proxy is within its own budget.
    m_pTarget->Purge(false);
}

ISharedBitmap* CGraphicResourcesManagerProxy::LoadGrayBitmap(const SResourceKey& key)
{
    // The wrapper counts its copies in a record of its own, so the target's bitmap sees one
    // reference however many copies are made of the wrapper.
    return WrapInProxy(m_pTarget->GetGrayBitmap(key.name.c_str(), key.scale));
}

ISharedBitmap* CGraphicResourcesManagerProxy::LoadAlphaMask(const SResourceKey& key)
{
    return m_pTarget->GetAlphaMask(key.name.c_str(), key.scale);
}

ISharedBitmap* CGraphicResourcesManagerProxy::LoadImage(const SResourceKey& key, bool& hasTransparency)
{
    return WrapInProxy(m_pTarget->GetImage(key.name.c_str(), &hasTransparency, key.scale));
}

ISharedBitmap* CGraphicResourcesManagerProxy::LoadMaskedImage(const char* pName, const char* pMaskName,
                                                              bool* pMaskFailed, bool* pHasTransparency, double scale)
{
    *pMaskFailed = false;
    // The target itself falls back to the plain image when the mask is missing, so no failure is
    // reported here and the answer is cached either way.
    return WrapInProxy(m_pTarget->GetMaskedImage(pName, pMaskName, pHasTransparency, scale));
}

// Takes over the bitmap reference, which the destructor deletes. The manager is kept by reference
// for later reloads and must outlive this object.
CSharedResourceGraphics::CSharedResourceGraphics(IGraphicResourcesManager& manager, ISharedBitmap* pBitmap, EKind kind,
                                                 const char* pName, const char* pMaskName, double resourceScale,
                                                 double pixelScale, bool hasTransparency)
    : m_dResourceScale(resourceScale), m_Name(pName), m_MaskName(pMaskName), m_Kind(kind),
      m_dLoadedPixelScale(pixelScale), m_pBitmap(pBitmap), m_bHasTransparency(hasTransparency), m_Manager(manager)
{
}

CSharedResourceGraphics::~CSharedResourceGraphics()
{
    delete m_pBitmap;
}

bool CSharedResourceGraphics::Reload() const
{
    // Holds the old reference until the new one has been fetched. If that fails m_pBitmap stays
    // null, and Draw and HitTest return at once.
    std::unique_ptr<ISharedBitmap> pOld(m_pBitmap);
    m_pBitmap = nullptr;
    const double scale = m_dLoadedPixelScale * m_dResourceScale;
    switch (m_Kind)
    {
    case kImage:
        m_pBitmap = m_Manager.GetMaskedImage(m_Name.GetString(), m_MaskName.GetString(), &m_bHasTransparency, scale);
        break;
    case kGrayBitmap:
        m_pBitmap = m_Manager.GetGrayBitmap(m_Name.GetString(), scale);
        m_bHasTransparency = true;
        break;
    case kAlphaMask:
        m_pBitmap = m_Manager.GetAlphaMask(m_Name.GetString(), scale);
        m_bHasTransparency = true;
        break;
    default:
        break;
    }
    return m_pBitmap != nullptr;
}

void CSharedResourceGraphics::Draw(IDrawSurface& surface) const
{
    if (!m_pBitmap)
        return;
    const double scale = surface.GetPixelScale().x;
    if (scale != m_dLoadedPixelScale)
    {
        // Stored before the reload, because Reload computes its scale from this member.
        m_dLoadedPixelScale = scale;
        if (!Reload())
            return;
    }
    const Core::C2DSize size = m_pBitmap->GetSize();
    // The whole bitmap is fitted to the logical size: one of 200 x 100 pixels for a size of 100 x
    // 50 covers 100 x 50 units, which at a pixel scale of 2 is one bitmap pixel per device pixel.
    DrawBitmap(surface, *m_pBitmap, Core::C2DRectangle(0, 0, size.GetWidth(), size.GetHeight()),
               Core::C2DRectangle(0, 0, GetSize().GetWidth(), GetSize().GetHeight()), kFilterBilinear, m_dOpacity);
}

bool CSharedResourceGraphics::HitTest(const Core::C2DPoint& point) const
{
    if (!m_pBitmap)
        return false;
    const Core::C2DSize bitmap = m_pBitmap->GetSize();
    const Core::C2DSize size = GetSize();
    // Negative points are refused before the mapping, since integer division rounds toward zero
    // and could turn -1 into pixel 0. The sizes are divisors below, so they must be positive.
    if (point.GetX() < 0 || point.GetY() < 0 || size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return false;
    // Maps the point to a bitmap pixel: with a size of 100 and a bitmap 200 wide, x 30 becomes 60,
    // and x 100 becomes 200, which the next test refuses. The 64-bit product cannot overflow.
    const Core::C2DPoint mapped(static_cast<int>(std::int64_t(point.GetX()) * bitmap.GetWidth() / size.GetWidth()),
                                static_cast<int>(std::int64_t(point.GetY()) * bitmap.GetHeight() / size.GetHeight()));
    if (mapped.GetX() >= bitmap.GetWidth() || mapped.GetY() >= bitmap.GetHeight())
        return false;
    return PassesLuminanceTest(GetBitmapPixel(*m_pBitmap, mapped), kHitThreshold);
}

} // namespace Vantry::Graphics

using Vantry::Graphics::ISharedBitmap;

// Takes over the given reference and opens a new record with a count of 1; copies made by
// CreateSharedCopy join this record.
CSharedBitmapProxy::CSharedBitmapProxy(ISharedBitmap* pBitmap) : m_pRecord(new SRecord)
{
    m_pRecord->pBitmap = pBitmap;
    m_pRecord->count = 1;
}

CSharedBitmapProxy::CSharedBitmapProxy(SRecord* pRecord) : m_pRecord(pRecord)
{
    ++m_pRecord->count;
    // Notified after the count has changed, so that a listener reading it sees the new value.
    m_pRecord->event.Notify();
}

CSharedBitmapProxy::~CSharedBitmapProxy()
{
    --m_pRecord->count;
    m_pRecord->event.Notify();
    // The last proxy deletes the wrapped reference and the record. The notification has to come
    // earlier because the event is part of the record.
    if (m_pRecord->count == 0)
    {
        delete m_pRecord->pBitmap;
        delete m_pRecord;
    }
}

ISharedBitmap* CSharedBitmapProxy::CreateSharedCopy() const
{
    return new CSharedBitmapProxy(m_pRecord);
}

ISharedBitmap* CSharedBitmapProxy::CreateSharedCopy()
{
    return new CSharedBitmapProxy(m_pRecord);
}

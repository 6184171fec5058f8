#pragma once

#include "Vantry/Graphics/IImage.h"

namespace Vantry::Graphics {

struct SharedNativeHolder;

class CImage : public virtual IImage
{
public:
    // Takes the image (an owning holder, one sharer); null gives an empty image.
    explicit CImage(CGImageRef image);
    ~CImage() override;

    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    CGImageRef GetNativeImage() const override;
    CGImageRef GetNativeImage() override;
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;

protected:
    // Shares the holder: one more sharer, the holder's event raised.
    explicit CImage(SharedNativeHolder* pHolder);

    SharedNativeHolder* GetHolder() const { return m_pHolder; }

private:
    SharedNativeHolder* m_pHolder;
};

class CSharedImage : public CImage, public virtual ISharedImage
{
public:
    explicit CSharedImage(CGImageRef image);

    ISharedImage* CreateSharedCopy() const override;
    ISharedImage* CreateSharedCopy() override;
    int GetShareCount() const override;

private:
    explicit CSharedImage(SharedNativeHolder* pHolder);
};

} // namespace Vantry::Graphics

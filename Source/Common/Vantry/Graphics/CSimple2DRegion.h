#pragma once

// Regions of integer rectangles over a mutable platform shape. Rectangles with a width or
// height of 0 or less cover nothing.

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/C2DVector.h"

#include <HIShape/HIShape.h>

namespace Vantry::Graphics {

class ISimple2DRegion
{
public:
    // Origin truncated, size rounded; (0, 0, 0, 0) when empty.
    virtual Core::C2DRectangle GetBounds() const = 0;
    virtual bool IsEmpty() const = 0;
    // An independent copy owned by the caller.
    virtual ISimple2DRegion* Clone() const = 0;
    virtual void Intersect(const Core::C2DRectangle& rectangle) = 0;
    virtual void Offset(const Core::C2DVector& vector) = 0;
    // The bounds of the intersection with the rectangle; the region is left as it is.
    virtual Core::C2DRectangle GetIntersectionBounds(const Core::C2DRectangle& rectangle) const = 0;
    virtual ~ISimple2DRegion() = default;
    virtual void Union(const Core::C2DRectangle& rectangle) = 0;
};

class CSimple2DRegion : public virtual ISimple2DRegion
{
public:
    explicit CSimple2DRegion(const Core::C2DRectangle& rectangle);
    ~CSimple2DRegion() override;

    CSimple2DRegion(const CSimple2DRegion&) = delete;
    CSimple2DRegion& operator=(const CSimple2DRegion&) = delete;

    Core::C2DRectangle GetBounds() const override;
    bool IsEmpty() const override;
    ISimple2DRegion* Clone() const override;
    void Intersect(const Core::C2DRectangle& rectangle) override;
    void Offset(const Core::C2DVector& vector) override;
    Core::C2DRectangle GetIntersectionBounds(const Core::C2DRectangle& rectangle) const override;
    void Union(const Core::C2DRectangle& rectangle) override;

private:
    // Takes the shape (released at destruction when owned).
    CSimple2DRegion(HIMutableShapeRef shape, bool owns);

    HIMutableShapeRef m_Shape = nullptr;
    bool m_bOwns = true;
};

} // namespace Vantry::Graphics

/*
 * Keeps a region as one mutable HIShape and changes it in place by union, intersection and offset.
 * Rectangles enter through ToCGRect, which flattens those that cover nothing, and results leave
 * through BoundsOf, which turns the shape's bounds back into integers. A null m_Shape is read as
 * an empty region, and changes to it do nothing.
 */
#include "Vantry/Graphics/CSimple2DRegion.h"

namespace Vantry::Graphics {

namespace {

// The platform turns negative sizes around; here they cover nothing.
CGRect ToCGRect(const Core::C2DRectangle& rectangle)
{
    if (rectangle.IsEmpty())
        return CGRectMake(0, 0, 0, 0);
    return CGRectMake(rectangle.GetX(), rectangle.GetY(), rectangle.GetWidth(), rectangle.GetHeight());
}

// The caller owns the returned shape and releases it with CFRelease.
HIShapeRef NewRectangleShape(const Core::C2DRectangle& rectangle)
{
    const CGRect rect = ToCGRect(rectangle);
    return HIShapeCreateWithRect(&rect);
}

Core::C2DRectangle BoundsOf(HIShapeRef shape)
{
    CGRect bounds;
    HIShapeGetBounds(shape, &bounds);
    // The cast truncates, so adding 0.5 rounds the size: a width of 9.6 becomes 10.1 and then 10.
    return Core::C2DRectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                              static_cast<int>(bounds.size.width + 0.5), static_cast<int>(bounds.size.height + 0.5));
}

} // namespace

CSimple2DRegion::CSimple2DRegion(const Core::C2DRectangle& rectangle)
{
    const CGRect rect = ToCGRect(rectangle);
    // m_bOwns keeps its default of true here, so the destructor releases this shape.
    m_Shape = HIShapeCreateMutableWithRect(&rect);
}

CSimple2DRegion::CSimple2DRegion(HIMutableShapeRef shape, bool owns)
    : m_Shape(shape), m_bOwns(owns)
{
}

CSimple2DRegion::~CSimple2DRegion()
{
    if (m_Shape && m_bOwns)
        CFRelease(m_Shape);
}

Core::C2DRectangle CSimple2DRegion::GetBounds() const
{
    return m_Shape ? BoundsOf(m_Shape) : Core::C2DRectangle();
}

bool CSimple2DRegion::IsEmpty() const
{
    return !m_Shape || HIShapeIsEmpty(m_Shape);
}

ISimple2DRegion* CSimple2DRegion::Clone() const
{
    if (!m_Shape)
        return new CSimple2DRegion(Core::C2DRectangle());
    // The copy is handed over as owned, so each region releases its own shape.
    return new CSimple2DRegion(HIShapeCreateMutableCopy(m_Shape), true);
}

void CSimple2DRegion::Intersect(const Core::C2DRectangle& rectangle)
{
    if (!m_Shape)
        return;
    HIShapeRef rectangleShape = NewRectangleShape(rectangle);
    // The region's own shape is both operand and result, so the change happens in place.
    HIShapeIntersect(m_Shape, rectangleShape, m_Shape);
    CFRelease(rectangleShape);
}

void CSimple2DRegion::Offset(const Core::C2DVector& vector)
{
    if (m_Shape)
        HIShapeOffset(m_Shape, vector.GetDX(), vector.GetDY());
}

Core::C2DRectangle CSimple2DRegion::GetIntersectionBounds(const Core::C2DRectangle& rectangle) const
{
    if (!m_Shape)
        return Core::C2DRectangle();
    HIShapeRef rectangleShape = NewRectangleShape(rectangle);
    HIMutableShapeRef intersection = HIShapeCreateMutable();
    HIShapeIntersect(m_Shape, rectangleShape, intersection);
    const Core::C2DRectangle bounds = BoundsOf(intersection);
    CFRelease(intersection);
    CFRelease(rectangleShape);
    return bounds;
}

void CSimple2DRegion::Union(const Core::C2DRectangle& rectangle)
{
    if (!m_Shape)
        return;
    HIShapeRef rectangleShape = NewRectangleShape(rectangle);
    HIShapeUnion(m_Shape, rectangleShape, m_Shape);
    CFRelease(rectangleShape);
}

} // namespace Vantry::Graphics

#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Graphics/I2DGraphics.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::Graphics {

// The size and the two events every drawable has; derived classes raise the redraw event
// themselves when their appearance changes.
class C2DGraphicsBase : public virtual I2DGraphics
{
public:
    C2DGraphicsBase() = default;
    C2DGraphicsBase(const C2DGraphicsBase&) = delete;
    C2DGraphicsBase& operator=(const C2DGraphicsBase&) = delete;
    ~C2DGraphicsBase() override = default;

    Core::TArgEventProvider<const Core::C2DRectangle&>& GetRedrawEvent() const override { return m_RedrawEvent; }
    // A different size (compared before clamping) is stored clamped to >= 0 and announced.
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override { return m_Size; }
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }

protected:
    // Raises the redraw event with the whole rectangle.
    void RaiseRedraw();
    // Stores a different value and raises the redraw event; an equal one changes nothing.
    template <class T>
    void SetAndRedraw(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        RaiseRedraw();
    }

private:
    Core::C2DSize m_Size;
    mutable Core::CEventProvider m_SizeEvent;
    mutable Core::TArgEventProvider<const Core::C2DRectangle&> m_RedrawEvent;
};

// Draws nothing.
class C2DEmptyGraphics : public C2DGraphicsBase
{
public:
    C2DEmptyGraphics(bool transparent = true, bool hitTestable = true)
        : m_bTransparent(transparent), m_bHitTestable(hitTestable)
    {
    }

    void Draw(IDrawSurface&) const override {}
    // Inside [0, width) x [0, height) when hit-testable.
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double) override { return true; }
    bool IsTransparent() const override { return m_bTransparent; }

private:
    bool m_bTransparent;
    bool m_bHitTestable;
};

// Fills its rectangle with one colour.
class CColorDrawer : public C2DGraphicsBase
{
public:
    CColorDrawer(const RGBColor& color, bool hitTestable) : m_Color(color), m_bHitTestable(hitTestable) {}

    void Draw(IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return m_bHitTestable; }
    bool SetOpacity(double alpha) override
    {
        m_dOpacity = alpha;
        return true;
    }
    // Never, whatever the opacity.
    bool IsTransparent() const override { return false; }

private:
    RGBColor m_Color;
    bool m_bHitTestable;
    double m_dOpacity = 1.0;
};

} // namespace Vantry::Graphics

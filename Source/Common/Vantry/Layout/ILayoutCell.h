#pragma once

#include "Vantry/Core/C2DDoublePoint.h"
#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/C2DVector.h"
#include "Vantry/Graphics/I2DSize.h"

namespace Vantry::Layout {

class IGroupLayoutCell;
class ILayoutOptions;

// A node of the layout tree: an integer size and position in its parent's content area, a
// fractional origin in the root's scaled coordinates, a scaling, limits and an offset.
class ILayoutCell : public virtual Graphics::I2DSize
{
public:
    // Takes the dimensions that are not fixed, then applies the limits; raises the size event.
    void SetSize(const Core::C2DSize& size) override = 0;
    virtual void Clear() = 0;
    // Measures, then arranges at the origin with position (0, 0).
    virtual void LayoutAt(const Core::C2DDoublePoint& origin) = 0;
    // LayoutAt the stored origin.
    virtual void Relayout() = 0;
    virtual void UpdateSize() = 0;
    virtual void UpdateVisibility() = 0;
    virtual void Arrange(const Core::C2DDoublePoint& origin, const Core::C2DPoint& position) = 0;
    virtual ILayoutCell* GetParent() const = 0;
    // Stores the parent and the options it keeps for this cell (both may be null).
    virtual void SetParent(IGroupLayoutCell* pParent, ILayoutOptions* pOptions) = 0;
    virtual void Detach() = 0;
    virtual void SetDisplay(bool display) = 0;
    virtual bool IsDisplayed() const = 0;
    virtual bool IsDisplayedInHierarchy() const = 0;
    virtual void SetScaling(double scaling) = 0;
    virtual double GetScaling() const = 0;
    virtual double GetTotalScaling() const = 0;
    virtual void EnableLayout(bool enable, bool layoutNow) = 0;
    virtual bool IsLayoutEnabled() const = 0;
    // Measures again, then arranges in place or asks the parent when the size changed.
    virtual void Update() = 0;
    // Switches the size and position events off or on; switching on raises the changes
    // made meanwhile. Returns the previous state.
    virtual bool EnableNotifications(bool enable) = 0;
    virtual Core::C2DPoint GetPosition() const = 0;
    virtual Core::IEventProvider& GetPositionEvent() const = 0;
    virtual void SetFixedSize(const Core::C2DSize& size) = 0;
    // Only the height of the size is used; limits do not apply.
    virtual void SetFixedHeight(const Core::C2DSize& size) = 0;
    // Only the width of the size is used; limits do not apply.
    virtual void SetFixedWidth(const Core::C2DSize& size) = 0;
    // -1 in a dimension: no limit.
    virtual void SetMaxSize(const Core::C2DSize& size) = 0;
    virtual Core::C2DSize GetMaxSize() const = 0;
    virtual void SetMinSize(const Core::C2DSize& size) = 0;
    virtual Core::C2DSize GetMinSize() const = 0;
    virtual Core::C2DVector GetOffset() const = 0;
    virtual void SetOffset(const Core::C2DVector& offset) = 0;
};

} // namespace Vantry::Layout

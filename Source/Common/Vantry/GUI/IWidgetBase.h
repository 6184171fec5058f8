/*
 * Declares what callers may ask of a widget whether or not it has its own Cocoa view: focus and
 * mouse state, input events, drag and drop, redrawing, cursor and absolute position. Input and
 * state changes are heard by adding listeners to the event providers, which the getters hand out
 * as references.
 */
#pragma once

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"
#include "Vantry/GUI/IObject.h"

namespace Vantry::GUI {

class ICursor;
class IDragDropSource;
class IDragDropTarget;
class IKeyEventFilter;
class IWidget;

// What native and windowless widgets share.
class IWidgetBase : public virtual IObject
{
public:
    // The values are spelled out and run from 0 to 3 without gaps, so code may store or index by
    // them; keep the numbers when adding a state.
    enum EWidgetState : int
    {
        kDisabled = 0,
        kNormal = 1,
        kFocused = 2,
        kMouseOver = 3
    };

    virtual void SetFocusable(bool focusable) = 0;
    virtual bool IsFocusable() const = 0;
    virtual void SetFocusOnHover(bool focusOnHover) = 0;
    virtual bool IsFocusOnHover() const = 0;
    virtual bool IsMouseOver() const = 0;
    virtual bool HasCapture() const = 0;
    // The point is in the widget's own coordinates.
    virtual bool HitTest(const Core::C2DPoint& point) const = 0;
    // The getter is const yet answers a mutable provider, so a listener can be added through a
    // const widget.
    virtual Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseOverPointEvent() const = 0;
    virtual Core::IEventProvider& GetMouseOverChangedEvent() const = 0;
    virtual Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseMoveEvent() const = 0;
    virtual Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() const = 0;
    virtual Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() const = 0;
    virtual void SetMouseSensitive(bool sensitive) = 0;
    virtual bool IsMouseSensitive() const = 0;
    // The provider of the filter's key events (null: every key).
    virtual Core::TIArgEventProvider<const IKeyEvent&>& GetKeyDownEvent(IKeyEventFilter* pFilter) = 0;
    virtual Core::TIArgEventProvider<const IKeyEvent&>& GetKeyUpEvent(IKeyEventFilter* pFilter) = 0;
    virtual bool AddDragSource(IDragDropSource* pSource) = 0;
    virtual bool RemoveDragSource(IDragDropSource* pSource) = 0;
    virtual bool AddDropTarget(IDragDropTarget* pTarget) = 0;
    virtual bool RemoveDropTarget(IDragDropTarget* pTarget) = 0;
    virtual void Invalidate(const Core::C2DRectangle& rectangle) = 0;
    virtual void InvalidateAll() = 0;
    // Keeps a clone of the cursor (null: none).
    virtual void SetCursor(const ICursor* pCursor) = 0;
    virtual ICursor* GetCursor() const = 0;
    // Answers the native widget type, which gives code that holds only this shared base a way to a
    // Cocoa view.
    virtual IWidget* GetHostWidget() = 0;
    virtual Core::C2DPoint GetAbsolutePosition() const = 0;
    virtual Core::IEventProvider& GetAbsolutePositionChangedEvent() const = 0;
};

} // namespace Vantry::GUI

#pragma once

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/GUI/DragDropOperation.h"
#include "Vantry/GUI/IClipboardDataProvider.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/Graphics/I2DGraphics.h"

namespace Vantry::GUI {

// Where a drag starts: the data it offers, its picture and the operations it allows.
class IDragDropSource : public virtual IClipboardDataProvider
{
public:
    ~IDragDropSource() override = default;
    // Whether a drag can start at the point of the widget.
    virtual bool HitTest(const Core::C2DPoint& point) const = 0;
    virtual Graphics::I2DGraphics* GetDragImage() const = 0;
    virtual Core::C2DPoint GetDragImageOffset() const = 0;
    virtual bool HasFormat(const char* format) const = 0;
    // The allowed operations; 0: no drag.
    virtual int BeginDrag(const IMouseEvent& event) = 0;
    virtual void SetOperation(DragDropOperation operation) = 0;
    // The operation performed.
    virtual void EndDrag(DragDropOperation operation) = 0;
};

} // namespace Vantry::GUI

#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Core/C2DPoint.h"
#include "Vantry/GUI/DragDropOperation.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/System/IClipboard.h"

namespace Vantry::GUI {

// Where a drag can drop. Each answer is the chosen operation (0: none).
class IDragDropTarget
{
public:
    virtual bool HitTest(const Core::C2DPoint& point) const = 0;
    // A new iterator over the accepted format names (the caller deletes it), or null.
    virtual Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const = 0;
    virtual DragDropOperation OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) = 0;
    virtual DragDropOperation OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) = 0;
    virtual void OnDragLeave() = 0;
    virtual DragDropOperation OnPrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event,
                                            int allowed) = 0;
    // The operation performed; 0 when nothing was received.
    virtual DragDropOperation OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) = 0;
    virtual ~IDragDropTarget() = default;
};

} // namespace Vantry::GUI

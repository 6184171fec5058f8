#pragma once

// The drag sources and drop targets a widget carries, which of them takes part in a drag,
// and the routing of a system drag to the current drop target. The newest entry is asked
// first.

#include "Vantry/GUI/IDragDropSource.h"
#include "Vantry/GUI/IDragDropTarget.h"

#include <vector>

namespace Vantry::GUI {

// Sources and targets, not owned, in the order added. Null is refused.
class CDragDropLists
{
public:
    // Appends; false only for null.
    bool AddDragSource(IDragDropSource* pSource);
    // Removes the first entry equal to it; false when absent.
    bool RemoveDragSource(IDragDropSource* pSource);
    bool AddDropTarget(IDragDropTarget* pTarget);
    bool RemoveDropTarget(IDragDropTarget* pTarget);

    const std::vector<IDragDropSource*>& GetSources() const { return m_Sources; }
    const std::vector<IDragDropTarget*>& GetTargets() const { return m_Targets; }

private:
    std::vector<IDragDropSource*> m_Sources;
    std::vector<IDragDropTarget*> m_Targets;
};

// The most recently added source whose HitTest accepts the point, or null.
IDragDropSource* FindAcceptingDragSource(const CDragDropLists& lists, const Core::C2DPoint& point);
// The most recently added target whose HitTest accepts the point, or null.
IDragDropTarget* FindDropTargetAt(const CDragDropLists& lists, const Core::C2DPoint& point);

// The target under a running drag: null or one of the widget's targets.
class CCurrentDropTarget
{
public:
    IDragDropTarget* Get() const { return m_pTarget; }
    void Set(IDragDropTarget* pTarget) { m_pTarget = pTarget; }
    void Clear() { m_pTarget = nullptr; }

private:
    IDragDropTarget* m_pTarget = nullptr;
};

// The found target (possibly null) becomes current, the previous one having been left;
// answers its OnDragEnter, 0 without one.
DragDropOperation DragEnter(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                            const IMouseEvent& event, int allowed);
// The current target's OnDragOver when the found one is current; otherwise as DragEnter.
DragDropOperation DragOver(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                           const IMouseEvent& event, int allowed);
// The current target's OnDragLeave, then none is current.
void DragLeave(CCurrentDropTarget& current);
// Switches as DragOver does, then the current target's OnPrepareDrop; a 0 answer forgets
// the current target.
DragDropOperation PrepareDrop(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                              const IMouseEvent& event, int allowed);
// Switches as DragOver does, then the current target's OnDrop; the target is forgotten.
DragDropOperation Drop(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                       const IMouseEvent& event, int allowed);
inline IDragDropTarget* GetCurrentTarget(const CCurrentDropTarget& current)
{
    return current.Get();
}

} // namespace Vantry::GUI

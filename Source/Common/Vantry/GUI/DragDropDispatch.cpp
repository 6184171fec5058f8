/*
 * Chooses the drag source or drop target under a point and passes the stages of a system drag to
 * the target. The caller looks a target up with FindDropTargetAt and hands it to DragEnter,
 * DragOver, PrepareDrop or Drop together with one CCurrentDropTarget, which carries the state from
 * call to call. That state lets a target hear OnDragLeave before another one is entered.
 */
#include "Vantry/GUI/DragDropDispatch.h"

#include <algorithm>

namespace Vantry::GUI {

namespace {

// The same pointer may be added twice and then needs two removals.
template <typename T>
bool Append(std::vector<T*>& list, T* pEntry)
{
    if (!pEntry)
        return false;
    list.push_back(pEntry);
    return true;
}

template <typename T>
bool RemoveFirst(std::vector<T*>& list, T* pEntry)
{
    const auto found = std::find(list.begin(), list.end(), pEntry);
    if (!pEntry || found == list.end())
        return false;
    // The remaining entries keep their order, on which the newest-first search depends. Removing A
    // from A, B, A leaves B, A.
    list.erase(found);
    return true;
}

template <typename T>
T* FindNewestAccepting(const std::vector<T*>& list, const Core::C2DPoint& point)
{
    // If A and then B were added and both accept the point, B is returned. HitTest must not change
    // the list, as that could invalidate the iterator.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        if (*it && (*it)->HitTest(point))
            return *it;
    }
    return nullptr;
}

// Leaves the current target when the found one is another, and makes the found one
// current; true when it was already current.
bool SwitchTo(CCurrentDropTarget& current, IDragDropTarget* pTarget)
{
    IDragDropTarget* pCurrent = current.Get();
    // Two nulls also count as already current, so callers still test the pointer before using it.
    if (pCurrent == pTarget)
        return true;
    if (pCurrent)
        pCurrent->OnDragLeave();
    current.Set(pTarget);
    return false;
}

} // namespace

bool CDragDropLists::AddDragSource(IDragDropSource* pSource)
{
    return Append(m_Sources, pSource);
}

bool CDragDropLists::RemoveDragSource(IDragDropSource* pSource)
{
    return RemoveFirst(m_Sources, pSource);
}

bool CDragDropLists::AddDropTarget(IDragDropTarget* pTarget)
{
    return Append(m_Targets, pTarget);
}

bool CDragDropLists::RemoveDropTarget(IDragDropTarget* pTarget)
{
    return RemoveFirst(m_Targets, pTarget);
}

IDragDropSource* FindAcceptingDragSource(const CDragDropLists& lists, const Core::C2DPoint& point)
{
    return FindNewestAccepting(lists.GetSources(), point);
}

IDragDropTarget* FindDropTargetAt(const CDragDropLists& lists, const Core::C2DPoint& point)
{
    return FindNewestAccepting(lists.GetTargets(), point);
}

DragDropOperation DragEnter(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                            const IMouseEvent& event, int allowed)
{
    IDragDropTarget* pCurrent = current.Get();
    // Entering the target that is already current does not send it a leave, but it does get
    // OnDragEnter again below.
    if (pCurrent && pCurrent != pTarget)
        pCurrent->OnDragLeave();
    current.Set(pTarget);
    return pTarget ? pTarget->OnDragEnter(clipboard, event, allowed) : DragDropOperationNone;
}

DragDropOperation DragOver(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                           const IMouseEvent& event, int allowed)
{
    // The first move over a new target is answered by its OnDragEnter; OnDragOver follows from the
    // next move on.
    if (!SwitchTo(current, pTarget))
        return pTarget ? pTarget->OnDragEnter(clipboard, event, allowed) : DragDropOperationNone;
    return pTarget ? pTarget->OnDragOver(clipboard, event, allowed) : DragDropOperationNone;
}

void DragLeave(CCurrentDropTarget& current)
{
    IDragDropTarget* pCurrent = current.Get();
    // Cleared before the callback, so code run by OnDragLeave already finds no current target.
    current.Clear();
    if (pCurrent)
        pCurrent->OnDragLeave();
}

DragDropOperation PrepareDrop(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                              const IMouseEvent& event, int allowed)
{
    // A target reached without an earlier enter gets one first. That answer is dropped, since only
    // OnPrepareDrop decides here.
    if (!SwitchTo(current, pTarget) && pTarget)
        pTarget->OnDragEnter(clipboard, event, allowed);
    IDragDropTarget* pCurrent = current.Get();
    const DragDropOperation answer =
        pCurrent ? pCurrent->OnPrepareDrop(clipboard, event, allowed) : DragDropOperationNone;
    // The refusing target gets no OnDragLeave. A later Drop on it would find nothing current and
    // enter it again.
    if (answer == DragDropOperationNone)
        current.Clear();
    return answer;
}

DragDropOperation Drop(CCurrentDropTarget& current, IDragDropTarget* pTarget, System::IClipboard& clipboard,
                       const IMouseEvent& event, int allowed)
{
    if (!SwitchTo(current, pTarget) && pTarget)
        pTarget->OnDragEnter(clipboard, event, allowed);
    // The pointer is kept in a local and the state emptied first, so the drag is already over for
    // anything OnDrop calls.
    IDragDropTarget* pCurrent = current.Get();
    current.Clear();
    return pCurrent ? pCurrent->OnDrop(clipboard, event, allowed) : DragDropOperationNone;
}

} // namespace Vantry::GUI

#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEnable.h"
#include "Vantry/GUI/CDragDropState.h"
#include "Vantry/GUI/IClipboardDataReceiver.h"
#include "Vantry/GUI/IDragDropTarget.h"

#include <list>
#include <set>

namespace Vantry::GUI {

// The operation a drop takes from the allowed ones: copy with Alt held, link with Ctrl held,
// else move, copy, link in that order of preference; 0 when none is allowed.
DragDropOperation ChooseDragDropOperation(int allowed, const IMouseEvent& event);

// A drop target: an enable state, data receivers with their operations, the union of their
// formats, and the operation and active state of the drag over it with their events.
// Owners remove it from its widget before destroying it.
class CDragDropTargetBase : public Core::CEnable, public CDragDropState, public virtual IDragDropTarget
{
public:
    CDragDropTargetBase();
    ~CDragDropTargetBase() override;
    CDragDropTargetBase(const CDragDropTargetBase&) = delete;
    CDragDropTargetBase& operator=(const CDragDropTargetBase&) = delete;

    bool HitTest(const Core::C2DPoint& point) const override;
    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const override;
    DragDropOperation OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;
    DragDropOperation OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;
    void OnDragLeave() override;
    DragDropOperation OnPrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;
    DragDropOperation OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int allowed) override;

    // Appends the receiver (not owned) with its operations and adds its formats; true.
    bool AddDataReceiver(IClipboardDataReceiver* pReceiver, int operations);


private:
    struct SReceiver
    {
        IClipboardDataReceiver* pReceiver;
        int operations;
    };
    struct SFormatLess
    {
        bool operator()(const Core::CCharString& a, const Core::CCharString& b) const { return a < b; }
    };
    using FormatSet = std::set<Core::CCharString, SFormatLess>;

    // The rule of enter, over and prepare.
    DragDropOperation Choose(System::IClipboard& clipboard, const IMouseEvent& event, int allowed);

    std::list<SReceiver> m_Receivers;
    FormatSet m_Formats;
};

} // namespace Vantry::GUI

/*
 * Decides which operation a drag over the target would perform and hands dropped data to the
 * receivers. Enter, over and prepare share Choose, which asks the receivers anew each time; OnDrop
 * loads the data and then resets the operation and active state, as OnDragLeave does. Receivers
 * are kept as raw pointers and are not deleted here, so they must stay valid as long as events
 * arrive.
 */
#include "Vantry/GUI/CDragDropTargetBase.h"

#include "Vantry/Containers/TStdConstValueIterator.h"

#include <memory>

namespace Vantry::GUI {

namespace {

const int kAlt = 0;
const int kCtrl = 3;

// Hands out the set's texts.
struct SSetTextAccess
{
    template <class Entry>
    const char* operator()(const Entry& entry) const
    {
        return entry.GetString();
    }
};

} // namespace

// Copy is tested before link, so both keys held give copy when it is allowed. A held key whose
// operation is not allowed falls through to the preference order: with move and copy allowed and
// Ctrl held, the result is move.
DragDropOperation ChooseDragDropOperation(int allowed, const IMouseEvent& event)
{
    if ((allowed & DragDropOperationCopy) && event.IsModifierKeyDown(kAlt))
        return DragDropOperationCopy;
    if ((allowed & DragDropOperationLink) && event.IsModifierKeyDown(kCtrl))
        return DragDropOperationLink;
    for (DragDropOperation operation : {DragDropOperationMove, DragDropOperationCopy, DragDropOperationLink})
    {
        if (allowed & operation)
            return operation;
    }
    return DragDropOperationNone;
}

CDragDropTargetBase::CDragDropTargetBase() = default;

CDragDropTargetBase::~CDragDropTargetBase() = default;

bool CDragDropTargetBase::HitTest(const Core::C2DPoint&) const
{
    return IsEnabled();
}

Containers::IConstValueIterator<const char*>* CDragDropTargetBase::BuildSupportedTypesIterator() const
{
    return new Containers::TStdConstValueIterator<const char*, FormatSet, SSetTextAccess>(&m_Formats);
}

bool CDragDropTargetBase::AddDataReceiver(IClipboardDataReceiver* pReceiver, int operations)
{
    if (!pReceiver)
        return false;
    // Stored before its formats are asked for, so a receiver that gives no iterator still takes
    // part in choosing and dropping.
    m_Receivers.push_back({pReceiver, operations});
    std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(pReceiver->GetFormats());
    if (formats)
    {
        for (formats->Begin(); !formats->IsEnd(); formats->Next())
        {
            if (const char* format = formats->GetValue())
                m_Formats.insert(Core::CCharString(format));
        }
    }
    return true;
}

DragDropOperation CDragDropTargetBase::Choose(System::IClipboard& clipboard, const IMouseEvent& event, int allowed)
{
    // The union of the operations of the receivers that can load this clipboard. If one takes
    // copy, another move, and the source allows move and link, just move is left.
    int receivable = 0;
    for (const SReceiver& receiver : m_Receivers)
    {
        if (receiver.pReceiver->CanLoadData(clipboard))
            receivable |= receiver.operations;
    }
    const DragDropOperation operation = ChooseDragDropOperation(allowed & receivable, event);
    StoreOperation(operation);
    // A result of none leaves the active flag as it is; leaving or dropping clears it.
    if (operation != DragDropOperationNone)
        StoreActive(true);
    return operation;
}

DragDropOperation CDragDropTargetBase::OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event,
                                                   int allowed)
{
    return Choose(clipboard, event, allowed);
}

DragDropOperation CDragDropTargetBase::OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event,
                                                  int allowed)
{
    return Choose(clipboard, event, allowed);
}

DragDropOperation CDragDropTargetBase::OnPrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event,
                                                     int allowed)
{
    return Choose(clipboard, event, allowed);
}

void CDragDropTargetBase::OnDragLeave()
{
    StoreOperation(DragDropOperationNone);
    StoreActive(false);
}

DragDropOperation CDragDropTargetBase::OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int allowed)
{
    const DragDropOperation chosen = ChooseDragDropOperation(allowed, event);
    bool received = false;
    for (const SReceiver& receiver : m_Receivers)
    {
        // Each receiver that can load gets the data, not just the first; one success is enough.
        if (receiver.pReceiver->CanLoadData(clipboard) && receiver.pReceiver->LoadData(clipboard))
            received = true;
    }
    const DragDropOperation result = received ? chosen : DragDropOperationNone;
    StoreOperation(result);
    StoreActive(false);
    StoreOperation(DragDropOperationNone);
    return result;
}

} // namespace Vantry::GUI

/*
 * Offers data for dragging by looking up the provider mapped to a format name, and tracks the drag
 * from start to end. A drag goes through BeginDrag, then SetOperation as the choice changes, then
 * EndDrag, which runs the move commands and resets the state. Neither providers nor commands are
 * deleted here, so they must stay valid for as long as the source uses them.
 */
#include "Vantry/GUI/CDragDropSourceBase.h"

#include "Vantry/Containers/TStdConstValueIterator.h"

#include <memory>

namespace Vantry::GUI {

CDragDropSourceBase::CDragDropSourceBase() = default;

CDragDropSourceBase::~CDragDropSourceBase() = default;

bool CDragDropSourceBase::HitTest(const Core::C2DPoint&) const
{
    return IsEnabled();
}

Containers::IConstValueIterator<const char*>* CDragDropSourceBase::GetFormats() const
{
    return new Containers::TStdConstValueIterator<const char*, ProviderMap>(&m_DataProviders);
}

bool CDragDropSourceBase::HasFormat(const char* format) const
{
    if (!format)
        return false;
    const auto found = m_DataProviders.find(Core::CCharString(format));
    return found != m_DataProviders.end() && found->second;
}

bool CDragDropSourceBase::SaveDataForType(System::IClipboard& clipboard, const char* format) const
{
    if (!format)
        return false;
    const auto found = m_DataProviders.find(Core::CCharString(format));
    return found != m_DataProviders.end() && found->second && found->second->SaveDataForType(clipboard, format);
}

bool CDragDropSourceBase::AddDataProvider(IClipboardDataProvider* pProvider)
{
    if (!pProvider)
        return false;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(pProvider->GetFormats());
    if (!formats)
        return false;
    bool added = false;
    for (formats->Begin(); !formats->IsEnd(); formats->Next())
    {
        const char* format = formats->GetValue();
        // The first provider of a format keeps it, as emplace does not replace. emplace stands
        // left of || so that it still runs once added is true.
        if (format)
            added = m_DataProviders.emplace(Core::CCharString(format), pProvider).second || added;
    }
    return added;
}

void CDragDropSourceBase::AddMoveCommand(Core::ICommand* pCommand)
{
    if (pCommand)
        m_MoveCommands.push_back(pCommand);
}

int CDragDropSourceBase::BeginDrag(const IMouseEvent&)
{
    StoreOperation(DragDropOperationNone);
    StoreActive(true);
    return m_AllowedOperations;
}

void CDragDropSourceBase::SetOperation(DragDropOperation operation)
{
    StoreOperation(operation);
}

void CDragDropSourceBase::EndDrag(DragDropOperation operation)
{
    StoreOperation(operation);
    // The commands run while the drag is still active and its operation still reads move; a move
    // outside the allowed mask runs none.
    if (operation == DragDropOperationMove && (m_AllowedOperations & DragDropOperationMove))
    {
        for (Core::ICommand* pCommand : m_MoveCommands)
            pCommand->Execute();
    }
    StoreActive(false);
    StoreOperation(DragDropOperationNone);
}

} // namespace Vantry::GUI

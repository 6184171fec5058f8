#pragma once

#include <cstdint>

namespace Vantry::GUI {

// One drag-and-drop operation; sets of allowed operations are ORs of copy, move and link.
enum DragDropOperation : std::int32_t
{
    DragDropOperationNone = 0,
    DragDropOperationCopy = 1,
    DragDropOperationMove = 2,
    DragDropOperationLink = 4
};

} // namespace Vantry::GUI

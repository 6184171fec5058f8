#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/System/IClipboard.h"

namespace Vantry::GUI {

// Supplies data to a clipboard under named formats.
class IClipboardDataProvider
{
public:
    // A new iterator over the format names it can supply (the caller deletes it), or null.
    virtual Containers::IConstValueIterator<const char*>* GetFormats() const = 0;
    // Writes the data of the format to the clipboard.
    virtual bool SaveDataForType(System::IClipboard& clipboard, const char* format) const = 0;
    virtual ~IClipboardDataProvider() = default;
};

} // namespace Vantry::GUI

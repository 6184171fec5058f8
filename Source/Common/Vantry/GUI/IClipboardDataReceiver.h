#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/System/IClipboard.h"

namespace Vantry::GUI {

// Reads data of named formats from a clipboard.
class IClipboardDataReceiver
{
public:
    // A new iterator over the accepted format names (the caller deletes it), or null.
    virtual Containers::IConstValueIterator<const char*>* GetFormats() const = 0;
    // The clipboard holds data this receiver can read.
    virtual bool CanLoadData(System::IClipboard& clipboard) = 0;
    // Reads it; true on success.
    virtual bool LoadData(System::IClipboard& clipboard) = 0;
    virtual ~IClipboardDataReceiver() = default;
};

} // namespace Vantry::GUI

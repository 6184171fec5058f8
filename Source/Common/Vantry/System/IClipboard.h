#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Core/IConstBuffer.h"

namespace Vantry::System {

// Byte blocks stored under format names on the system clipboard.
class IClipboard
{
public:
    // Empties the clipboard.
    virtual bool Clear() = 0;
    // Stores the bytes under the format, beside the entries of other formats.
    virtual bool SetData(const void* bytes, int size, const char* format) = 0;
    virtual bool HasFormat(const char* format) = 0;
    // The pasteboard's change counter; -1 without a pasteboard.
    virtual int GetChangeCount() = 0;
    // A new buffer (the caller deletes it) or null.
    virtual Core::IConstBuffer* GetData(const char* format) = 0;
    // A new iterator over the type names present (the caller deletes it) or null.
    virtual Containers::IConstValueIterator<const char*>* CreateFormatsIterator() = 0;
    virtual ~IClipboard() = default;
};

} // namespace Vantry::System

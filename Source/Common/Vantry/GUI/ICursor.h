#pragma once

#include <AppKit/NSTrackingArea.h>

namespace Vantry::GUI {

// A mouse cursor.
class ICursor
{
public:
    // Null for an empty cursor.
    virtual NSCursor* GetNativeCursor() = 0;
    virtual NSCursor* GetNativeCursor() const = 0;
    // A new handle owned by the caller.
    virtual ICursor* Clone() = 0;
    virtual ICursor* Clone() const = 0;
    virtual ~ICursor() = default;
    // Drops this handle's cursor and takes the given one.
    virtual void SetNativeCursor(NSCursor* cursor) = 0;
};

} // namespace Vantry::GUI

#pragma once

// Paths between the dialogs and their panels.

#include <AppKit/AppKit.h>

#include "Vantry/Core/CCharString.h"

namespace Vantry::GUI::Dialogs::Private {

// The path normalised into the slot; null empties it.
void StoreNormalizedPath(Core::CCharString& slot, const char* path);
// An autoreleased string of the text; nil when it is empty or not UTF-8.
NSString* PanelString(const char* text);
// The panel's chosen path as UTF-8, or null when it has none.
const char* PanelFilename(NSSavePanel* panel);

} // namespace Vantry::GUI::Dialogs::Private

/*
 * Converts stored paths to Cocoa strings and reads a panel's choice back. The results are tied to
 * autoreleased objects, so callers hold a pool and copy what they keep.
 */
#include "Vantry/GUI/Dialogs/PanelPaths.h"

#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/System/PathUtilities.h"

namespace Vantry::GUI::Dialogs::Private {

void StoreNormalizedPath(Core::CCharString& slot, const char* path)
{
    slot = path;
    if (path)
        System::NormalizePath(slot);
}

NSString* PanelString(const char* text)
{
    // Empty text gives nil, so the panel receives no folder or file name.
    if (!text || !*text)
        return nil;
    return static_cast<NSString*>(
        ObjCSendClass<id>(objc_getClass("NSString"), sel_registerName("stringWithUTF8String:"), text));
}

const char* PanelFilename(NSSavePanel* panel)
{
    id name = ObjCSend<id>(panel, sel_registerName("filename"));
    return name ? ObjCSend<const char*>(name, sel_registerName("UTF8String")) : nullptr;
}

} // namespace Vantry::GUI::Dialogs::Private

#pragma once

// Save and open panels, answered by the scripted responder (AppKitTestHooks.h).
//
// NSSavePanel (NSPanel)    -init -setTitle: (the window's) -setTreatsFilePackagesAsDirectories:
//                          -treatsFilePackagesAsDirectories -setAllowedFileTypes:
//                          -runModalForDirectory:file: -filename
// NSOpenPanel (NSSavePanel) -setCanChooseDirectories: -canChooseDirectories
//                          -setCanChooseFiles: -canChooseFiles -runModalForDirectory:file:types:
//
// A run presents the panel as a modal thing of kind Panel and records its title, folder, file,
// allowed types and flags. A scripted OK carries a path: a relative one is taken from the
// panel's folder (the current folder without one), "." and ".." are resolved and trailing '/'
// dropped; a save panel with allowed types gives a name without an extension (not an existing
// folder) the first type's. It is refused (answer NSModalResponseCancel, recorded as refused) when it is not
// UTF-8, when its extension is not one of the allowed types (compared without letter case; no
// list, or an empty one, allows every type), or when it does not fit the choice: an open panel
// takes only what exists, a folder only when it can choose folders, anything else only when it
// can choose files (a folder whose extension is an allowed type is a file package, taken as a file
// while packages are not treated as folders); a save panel refuses an existing folder. Types apply to files only. An
// accepted path answers NSModalResponseOK and becomes the filename; a cancel or no script
// answers NSModalResponseCancel. filename is nil until a run is accepted and after a run that
// is not. runModalForDirectory:file:types: sets the allowed types for that run. A refusal names
// the path by its last part. Answered by a person, the panel shows a path field, OK (the
// default button, which Return in the field presses) and Cancel.
// Defaults: files can be chosen, folders not; packages are not treated as folders.

#include <AppKit/NSAlert.h>
#include <AppKit/NSWindow.h>

struct NSSavePanel : NSPanel
{
};
struct NSOpenPanel : NSSavePanel
{
};

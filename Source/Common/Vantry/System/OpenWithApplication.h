#pragma once

namespace Vantry::System {

// Hands a path or URL to the system's "open" tool, run with an argument vector (never through
// a shell), and waits for the tool, which returns once the request is handed over. With the
// application "Finder" and a path the item is shown in its folder ("-R" path); with another
// application the path is opened in it ("-a" application [path]); without one, with the
// default handler (path). A relative path beginning with '-' is passed as "./" + path so it is
// not read as an option. True when the tool exits with status 0; false when there is nothing
// to open or the tool cannot be run.
//
// The tool is the program named by the setting VANTRY_OPEN_TOOL when that is set and not
// empty, else the program "open" beside the module that holds this code.
bool OpenWithApplication(const char* path, const char* application);

} // namespace Vantry::System

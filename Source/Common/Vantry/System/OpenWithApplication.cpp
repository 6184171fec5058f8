/*
 * Opens a path, an application or both by running an external open tool and waiting for it to
 * exit. The arguments are chosen first, then the tool is located, and a missing tool or a non-zero
 * exit gives false. The call blocks its thread until the tool ends.
 */
#include "Vantry/System/OpenWithApplication.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/CModuleLocation.h"
#include "Vantry/System/PathUtilities.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace Vantry::System {

using Core::CCharString;

namespace {

CCharString FindOpenTool()
{
    // A non-empty environment value takes precedence over the tool beside the module.
    if (const char* tool = std::getenv("VANTRY_OPEN_TOOL"); tool && *tool)
        return tool;
    // Empty when the module's folder is unknown: never a name looked up in the current folder.
    const CModuleLocation module(&OpenWithApplication);
    CCharString tool(std::unique_ptr<char[]>(GetFolderPath(module.GetPath())).get());
    if (!tool.IsEmpty())
        AppendPathComponent(tool, "open");
    return tool;
}

CCharString AsPathArgument(const char* path)
{
    CCharString argument;
    // A leading dash would be read as an option, so "-x" is passed as "./-x".
    if (path && path[0] == '-')
        argument = "./";
    argument.Append(path);
    return argument;
}

// Runs the program with the arguments and waits for it; true when it exits with status 0.
bool Run(const char* program, const std::vector<const char*>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    // The argument array must start with the program and end with a null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    // The program is used as a path, without a PATH search; failure is the returned error number,
    // not errno.
    if (posix_spawn(&child, program, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait, so it is repeated; giving up would leave the child
    // unreaped.
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool OpenWithApplication(const char* path, const char* application)
{
    const CCharString target = AsPathArgument(path);
    std::vector<const char*> arguments;
    if (application && *application)
    {
        // With a target, "Finder" reveals the item in its folder through -R; without one it is
        // launched like other applications.
        if (std::strcmp(application, "Finder") == 0 && !target.IsEmpty())
            arguments = {"-R", target.GetString()};
        else
        {
            arguments = {"-a", application};
            if (!target.IsEmpty())
                arguments.push_back(target.GetString());
        }
    }
    else if (!target.IsEmpty())
        arguments = {target.GetString()};
    else
        return false;
    const CCharString tool = FindOpenTool();
    return !tool.IsEmpty() && Run(tool.GetString(), arguments);
}

} // namespace Vantry::System

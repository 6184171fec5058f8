// open: opens files, folders and URLs from the command line.
//
//   open path                     opens the path (or URL) with the user's default application
//   open -R path                  shows the item: opens the folder that holds it
//   open -a application [path]    starts the application, with the path when one is given
//
// Paths go to xdg-open, which is waited for; its exit status is the tool's. A named
// application is a program found on PATH (or a path to one); it is started in a session of
// its own and not waited for: the tool answers 0 once it runs. Nothing passes through a
// shell. A relative path beginning with '-' is handed on as "./" + path.

// This folder lies under the platform library's sources; only the tool's own target builds
// the program.
#ifndef VantryPlatform_EXPORTS

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

int Usage()
{
    std::fputs("usage: open path\n"
               "       open -R path\n"
               "       open -a application [path]\n",
               stderr);
    return 1;
}

std::string AsOperand(const std::string& path)
{
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder that holds the item: "a/b/" gives "a", "/x" gives "/", "x" gives ".".
std::string ContainingFolder(const std::string& path)
{
    const std::string item = WithoutTrailingSlashes(path);
    const std::size_t slash = item.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return WithoutTrailingSlashes(item.substr(0, slash));
}

// Starts the program (searched on PATH) with the arguments; 0 when it could not be started.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments, bool ownSession)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
    {
        std::fprintf(stderr, "open: cannot run %s: %s\n", program.c_str(), std::strerror(error));
        return 0;
    }
    return child;
}

// Runs the program and answers its exit status (1 when it could not run or was killed).
int Run(const std::string& program, const std::vector<std::string>& arguments)
{
    const pid_t child = Start(program, arguments, false);
    if (child == 0)
        return 1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty())
        return Usage();

    if (arguments[0] == "-R")
    {
        if (arguments.size() != 2 || arguments[1].empty())
            return Usage();
        return Run("xdg-open", {AsOperand(ContainingFolder(arguments[1]))});
    }

    if (arguments[0] == "-a")
    {
        if (arguments.size() < 2 || arguments.size() > 3 || arguments[1].empty())
            return Usage();
        std::vector<std::string> operands;
        if (arguments.size() == 3 && !arguments[2].empty())
            operands.push_back(AsOperand(arguments[2]));
        return Start(arguments[1], operands, true) != 0 ? 0 : 1;
    }

    if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-')
        return Usage();
    return Run("xdg-open", {arguments[0]});
}

#endif

#pragma once

// An X server of the test's own: Xvfb on a free display number with a fixed screen, started
// as a child process (never through a shell) and stopped by its process id; and the X11
// presenter showing the windows on it.

#include <AppKit/AppKitTestHooks.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace XvfbTest {

// In a child process started for a test: it ends with the test program, and never holds its
// output open (a test program that fails must not leave the child, or the test runner's pipe).
inline void QuietChild()
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0)
    {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        close(quiet);
    }
}

class CXvfb
{
public:
    CXvfb(int width = 1280, int height = 1024)
    {
        for (int number = 90 + int(getpid() % 400); number < 990 && m_Pid <= 0; number += 7)
        {
            struct stat info{};
            const std::string digits = std::to_string(number);
            const std::string socket = std::string("/tmp/.X11-unix/X").append(digits);
            const std::string lock = std::string("/tmp/.X").append(digits).append("-lock");
            if (stat(socket.c_str(), &info) == 0 || stat(lock.c_str(), &info) == 0)
                continue;
            m_Name = std::string(":").append(digits);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            m_Pid = fork();
            if (m_Pid == 0)
            {
                QuietChild();
                execlp("Xvfb", "Xvfb", m_Name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                       "-noreset", static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        // Wait until it accepts connections (at most 10 s).
        for (int i = 0; i < 200 && m_Pid > 0; ++i)
        {
            if (Display* display = XOpenDisplay(m_Name.c_str()))
            {
                m_pDisplay = display;
                // A window of another client can go between two requests about it: the request
                // fails, where Xlib's own handler would end the test program.
                m_PreviousHandler = XSetErrorHandler(&IgnoreError);
                break;
            }
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~CXvfb()
    {
        if (m_pDisplay)
        {
            XCloseDisplay(m_pDisplay);
            XSetErrorHandler(m_PreviousHandler);
        }
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
    }
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    bool IsRunning() const { return m_pDisplay != nullptr; }
    // The display's name (":N").
    const std::string& Name() const { return m_Name; }
    // The test's own connection.
    Display* Connection() const { return m_pDisplay; }

private:
    static int IgnoreError(Display*, XErrorEvent*) { return 0; }

    XErrorHandler m_PreviousHandler = nullptr;
    pid_t m_Pid = -1;
    std::string m_Name;
    Display* m_pDisplay = nullptr;
};

// A window manager (openbox) on the server, started as a child process with its home in the
// folder given and stopped by its process id; running once it has announced itself on the
// root window (at most 10 s).
class CWindowManager
{
public:
    CWindowManager(const CXvfb& server, const std::string& home)
    {
        Display* display = server.Connection();
        if (!display)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            QuietChild();
            setenv("DISPLAY", server.Name().c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_Pid < 0)
            return;
        // Serving once it frames a window of its own (at most 30 s).
        const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(display, probe, StructureNotifyMask);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_Running && std::chrono::steady_clock::now() < end)
        {
            // Mapped again until a manager takes it: a map before the manager started is its own.
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, probe, &attributes);
            if (attributes.map_state == IsUnmapped)
                XMapWindow(display, probe);
            XFlush(display);
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                break;
            }
            pollfd wake{ConnectionNumber(display), POLLIN, 0};
            poll(&wake, 1, 100);
            while (XPending(display) > 0)
            {
                XEvent event{};
                XNextEvent(display, &event);
                if (event.type == ReparentNotify && event.xreparent.window == probe &&
                    event.xreparent.parent != DefaultRootWindow(display))
                    m_Running = true;
            }
            if (!m_Running && attributes.map_state == IsViewable)
                XUnmapWindow(display, probe);
        }
        XDestroyWindow(display, probe);
        XSync(display, False);
    }
    ~CWindowManager()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
    }
    CWindowManager(const CWindowManager&) = delete;
    CWindowManager& operator=(const CWindowManager&) = delete;

    bool IsRunning() const { return m_Running; }

private:
    pid_t m_Pid = -1;
    bool m_Running = false;
};

// While it lives, the application kit's windows are shown on the server: DISPLAY names it,
// VANTRY_PRESENTER is "x11" and the presenter starts afresh; afterwards both are as before and
// the presenter forgets the server.
class CPresenterOnServer
{
public:
    explicit CPresenterOnServer(const CXvfb& server)
    {
        const char* display = getenv("DISPLAY");
        m_OldDisplay = display ? display : "";
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("VANTRY_PRESENTER", "x11", 1);
        NSWindowTestResetPresenter();
    }
    ~CPresenterOnServer()
    {
        NSWindowTestResetPresenter();
        unsetenv("VANTRY_PRESENTER");
        if (m_OldDisplay.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_OldDisplay.c_str(), 1);
    }
    CPresenterOnServer(const CPresenterOnServer&) = delete;
    CPresenterOnServer& operator=(const CPresenterOnServer&) = delete;

private:
    std::string m_OldDisplay;
};

} // namespace XvfbTest

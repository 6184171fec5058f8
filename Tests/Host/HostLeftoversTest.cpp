// What a run that fails late or is interrupted leaves: nothing. Outputs are renamed into place
// only once all are written; temporaries and the folders the run made go otherwise.

#include "Host/HostToolFixture.h"

#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>

#include <poll.h>

#include <chrono>
#include <filesystem>

using namespace HostTest;

namespace {

// Every entry under the folder whose name is one of auhost's temporaries.
std::vector<std::string> TemporariesUnder(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(".auhost-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

class CHostLeftovers : public CHostEffect
{
protected:
    // Runs the tool on the test effect with a limit on the size of the files it writes, as
    // `ulimit -f` with SIGXFSZ ignored gives it (a write past the limit fails with EFBIG).
    // False when this process cannot set the limit.
    bool RunLimited(rlim_t bytes, const Arguments& arguments, SRun& run)
    {
        rlimit previous{};
        if (getrlimit(RLIMIT_FSIZE, &previous) != 0 ||
            (previous.rlim_max != RLIM_INFINITY && previous.rlim_max < bytes))
            return false;
        const rlimit limited{bytes, previous.rlim_max};
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previousAction{};
        if (sigaction(SIGXFSZ, &ignore, &previousAction) != 0)
            return false;
        Arguments all = {"--plugin-path", plugins, "--component", "aumf:htfx:Vtst"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        pid_t pid = -1;
        if (setrlimit(RLIMIT_FSIZE, &limited) == 0)
        {
            pid = StartProgram(VANTRY_AUHOST, all, root, {{"VANTRY_HOME", home}, {"VANTRY_AU_PLUGIN_PATH", ""}});
            setrlimit(RLIMIT_FSIZE, &previous);
        }
        sigaction(SIGXFSZ, &previousAction, nullptr);
        if (pid < 0)
            return false;
        run = WaitProgram(pid, root);
        return true;
    }
};

} // namespace

// Whichever output fails to be written, none is renamed into place: a file already there keeps
// its content, no temporary stays and the folders the run made are gone.
TEST_F(CHostLeftovers, ALateFailureRenamesNothingAndLeavesNoTemporary)
{
    const std::string kept = root.MakeFile("kept/state.plist", "old");
    const std::string brief = Wav("brief.wav", {Sine(1000.0, 0.5, 0.1)});
    const std::string longer = Wav("longer.wav", {Sine(1000.0, 0.5, 2.0)});
    const std::string made = root / "made/deeper";
    struct SCase
    {
        const char* what;
        Arguments arguments;
        std::string failed;
    };
    const std::vector<SCase> cases = {
        // The rendered output of the second track (768 kB) is the last file written.
        {"rendered output", {"--track", brief, "--track", longer, "--spectra", made, "--write-output", made},
         made + "/longer-output.wav"},
        // The spectra (200 snapshots of both tracks) after the states.
        {"spectra",
         {"--track", brief, "--track", longer, "--spectra", made, "--snapshot-every", "0.01", "--points", "64"},
         made + "/brief-spectra.csv"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Arguments arguments = c.arguments;
        arguments.insert(arguments.end(), {"--save-state", "1:" + kept, "--save-state", "2:" + made + "/state.plist"});
        SRun run;
        if (!RunLimited(256 * 1024, arguments, run))
            GTEST_SKIP() << "the file size limit (RLIMIT_FSIZE) cannot be set here";
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("cannot write " + c.failed + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(ReadText(kept), "old");
        EXPECT_FALSE(std::filesystem::exists(root / "made")) << "the folders the run made are removed";
        EXPECT_TRUE(TemporariesUnder(root.Root()).empty()) << ::testing::PrintToString(TemporariesUnder(root.Root()));
    }
    // Without the limit the same run writes everything.
    const SRun run = RunEffect(cases[0].arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(made), (std::vector<std::string>{"brief-output.wav", "brief-spectra.csv", "longer-output.wav",
                                                       "longer-spectra.csv"}));
}

namespace {

// Waits until a file in the folder holds at least the bytes (the render thread writes one block
// after another into its output's temporary), or with 0 bytes until a first file is made there
// (the outputs' names are tried before the plug-in opens); false when that took longer than
// the bound.
bool WaitForBytesIn(int notify, const std::string& folder, std::uintmax_t bytes)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end)
    {
        for (const std::string& name : FilesIn(folder))
        {
            std::error_code error;
            if (bytes > 0 && std::filesystem::file_size(folder + "/" + name, error) >= bytes && !error)
                return true;
        }
        pollfd event{notify, POLLIN, 0};
        if (poll(&event, 1, 1000) > 0)
        {
            char buffer[4096];
            if (read(notify, buffer, sizeof(buffer)) > 0 && bytes == 0)
                return true;
        }
    }
    return false;
}

} // namespace

// SIGINT or SIGTERM while the run opens its outputs or renders: the render stops, the
// temporaries and the folders made are removed, and the process ends by the signal (a shell's
// 130 or 143).
TEST_F(CHostLeftovers, ASignalEndsTheRunByItWithNothingLeft)
{
    const std::string wav = Wav("long.wav", {Sine(1000.0, 0.5, 30.0)});
    const std::string outputs = root.MakeFolder("outputs");
    struct SCase
    {
        int signal;
        int status;
        const char* name;
        // 0: as soon as the outputs' names are tried; else once the output holds that much.
        std::uintmax_t bytes;
    };
    for (const SCase& c : {SCase{SIGINT, 130, "SIGINT", 16 * 1024}, SCase{SIGTERM, 143, "SIGTERM", 16 * 1024},
                           SCase{SIGINT, 130, "SIGINT", 0}, SCase{SIGTERM, 143, "SIGTERM", 0}})
    {
        SCOPED_TRACE(std::string(c.name) + (c.bytes > 0 ? " while rendering" : " while opening"));
        const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(notify, 0);
        ASSERT_GE(inotify_add_watch(notify, outputs.c_str(), IN_MODIFY | IN_CREATE), 0);
        const pid_t pid = StartProgram(VANTRY_AUHOST,
                                       {"--plugin-path", plugins, "--component", "aumf:htfx:Vtst", "--track", wav,
                                        "--speed", "1", "--write-output", outputs, "--spectra", root / "new/spectra"},
                                       root, {{"VANTRY_HOME", home}, {"VANTRY_AU_PLUGIN_PATH", ""}});
        ASSERT_GT(pid, 0);
        const bool reached = WaitForBytesIn(notify, outputs, c.bytes);
        close(notify);
        EXPECT_TRUE(reached);
        kill(pid, c.signal);
        const SRun run = WaitProgram(pid, root);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(std::string("interrupted by ") + c.name + "; no files written"), std::string::npos)
            << run.err;
        EXPECT_TRUE(FilesIn(outputs).empty()) << ::testing::PrintToString(FilesIn(outputs));
        EXPECT_FALSE(std::filesystem::exists(root / "new"));
        EXPECT_TRUE(TemporariesUnder(root.Root()).empty());
    }
}

// A junk file is named as such, whatever its extension, in one line: the decoders' own lines
// stay off the terminal.
TEST_F(CHostLeftovers, AJunkFileIsNotASoundFileTheReaderKnows)
{
    std::string junk(20000, '\0');
    unsigned seed = 7;
    for (char& byte : junk)
        byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    for (const char* extension : {"wav", "flac", "ogg", "mp3", "aiff", "caf", "w64", "opus"})
    {
        SCOPED_TRACE(extension);
        const std::string path = root.MakeFile(std::string("junk.") + extension, junk);
        const SRun run = RunEffect({"--track", path, "--spectra", out});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "auhost: track file " + path + ": not readable as audio (not a sound file the reader "
                                                          "knows)\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

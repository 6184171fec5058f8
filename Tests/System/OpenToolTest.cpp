// OpenWithApplication with a recording stand-in for the tool, and the project's "open" tool
// with xdg-open and the applications replaced by recording scripts.

#include <gtest/gtest.h>

#include "System/FileSystemTestSupport.h"
#include "Vantry/System/OpenWithApplication.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace Vantry::System;
using FileSystemTest::CScopedEnvironment;
using FileSystemTest::CTempFolder;

namespace {

using Arguments = std::vector<std::string>;

// A request and the arguments expected to arrive.
struct OpenCase
{
    const char* path;
    const char* application;
    Arguments expected;
};

// Script body that writes its argument count and arguments, each ended by a NUL, to target.
std::string RecordArguments(const std::string& target, int status = 0)
{
    // printf reuses its format for each argument, so "-a Finder" is stored as 2, -a and Finder,
    // each followed by a NUL. The NUL keeps spaces, quotes and newlines in arguments intact. The
    // target stands in single quotes and so must not contain one. The record is written before the
    // exit, so a failing status still leaves one.
    return "printf '%s\\0' \"$#\" \"$@\" > '" + target + "'\nexit " + std::to_string(status) + "\n";
}

// Splits a record made by RecordArguments; checks the count it holds.
Arguments ParseRecord(const std::string& record)
{
    Arguments pieces;
    std::size_t start = 0;
    // Each piece ends at a NUL, and text after the last NUL is ignored. The first piece is the
    // count and the rest are the arguments.
    for (std::size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1)
        pieces.push_back(record.substr(start, end - start));
    if (pieces.empty())
    {
        ADD_FAILURE() << "empty record";
        return {};
    }
    const Arguments arguments(pieces.begin() + 1, pieces.end());
    // A mismatch means the record was cut short or mixed with another.
    EXPECT_EQ(pieces[0], std::to_string(arguments.size()));
    return arguments;
}

// The arguments recorded in the file, which is consumed; nothing when it was not written.
std::optional<Arguments> TakeRecord(const std::string& path)
{
    // A missing file means that the script did not run, which differs from a run without
    // arguments: that one leaves a record with the count 0.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Removed so that the next call cannot take an old record for its own.
    std::filesystem::remove(path);
    return ParseRecord(record);
}

// Waits for a writer on the FIFO and reads what it records.
Arguments ReadFromFifo(const std::string& fifo)
{
    // Opening a FIFO for reading blocks until a writer opens it, so the test waits for the started
    // application without sleeping. The read loop ends when the writer closes its end.
    const int fd = open(fifo.c_str(), O_RDONLY);
    std::string record;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;)
        record.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return ParseRecord(record);
}

// Runs a program with the arguments and answers its exit status (-1 when it did not exit).
int RunProgram(const std::string& program, const Arguments& arguments)
{
    // argv starts with the program itself and must end with a null pointer. The pointers refer to
    // the caller's strings, which outlive the spawn.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // A program killed by a signal gives -1, so a crash cannot pass for an expected exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class OpenWithFakeToolTest : public ::testing::Test
{
protected:
    // m_Temp is declared before m_Tool and thus built first; swapping the two would use the folder
    // before it exists.
    OpenWithFakeToolTest() : m_Tool(m_Temp.MakeScript("fake-open", RecordArguments(m_Temp / "record"))) {}

    std::optional<Arguments> Open(const char* path, const char* application)
    {
        // Set for each call, so a test can assign another m_Tool between calls.
        const CScopedEnvironment tool("VANTRY_OPEN_TOOL", m_Tool.c_str());
        m_bResult = OpenWithApplication(path, application);
        return TakeRecord(m_Temp / "record");
    }

    CTempFolder m_Temp;
    std::string m_Tool;
    bool m_bResult = false;
};

} // namespace

TEST_F(OpenWithFakeToolTest, ArgumentsByApplication)
{
    // With a path, "Finder" means showing the item, hence -R; without one it is started like any
    // other application. Null and empty texts count as absent, for the path and the application
    // alike.
    const OpenCase cases[] = {
        {"/Users/me/My Presets/a b.preset", "Finder", {"-R", "/Users/me/My Presets/a b.preset"}},
        {"", "Finder", {"-a", "Finder"}},
        {nullptr, "Finder", {"-a", "Finder"}},
        {"doc's \"manual\".pdf", "Preview", {"-a", "Preview", "doc's \"manual\".pdf"}},
        {"/p", "", {"/p"}},
        {"http://example.com/Skins/?plugin&a=$HOME", nullptr, {"http://example.com/Skins/?plugin&a=$HOME"}},
        // A leading '-' would be read as an option.
        {"-rf", nullptr, {"./-rf"}},
        {"-x/y", "Finder", {"-R", "./-x/y"}},
        {"--help", "TextEdit", {"-a", "TextEdit", "./--help"}},
    };
    for (const OpenCase& c : cases)
    {
        const std::string label = std::string(c.path ? c.path : "(null)") + " with " +
                                  (c.application ? c.application : "(null)");
        EXPECT_EQ(Open(c.path, c.application), c.expected) << label;
        EXPECT_TRUE(m_bResult) << label;
    }
}

TEST_F(OpenWithFakeToolTest, NothingToOpenRunsNothing)
{
    // No record, as opposed to an empty one, shows that the tool was not started at all.
    EXPECT_EQ(Open(nullptr, nullptr), std::nullopt);
    EXPECT_FALSE(m_bResult);
    EXPECT_EQ(Open("", ""), std::nullopt);
    EXPECT_FALSE(m_bResult);
}

TEST_F(OpenWithFakeToolTest, FailingOrMissingToolReportsFalse)
{
    // This script records its arguments and then exits with 3, so the arguments arrive although
    // the result is false.
    m_Tool = m_Temp.MakeScript("failing-open", RecordArguments(m_Temp / "record", 3));
    EXPECT_EQ(Open("/p", nullptr), Arguments{"/p"});
    EXPECT_FALSE(m_bResult);

    m_Tool = m_Temp / "no-such-tool";
    EXPECT_EQ(Open("/p", nullptr), std::nullopt);
    EXPECT_FALSE(m_bResult);
}

namespace {

// The project's tool, found beside the test program as OpenWithApplication finds it, with a
// folder of stand-ins put first on PATH.
class OpenToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Tool = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "open").string();
        // Skipped rather than failed, since the tool is a separate program that may not have been
        // built.
        if (access(m_Tool.c_str(), X_OK) != 0)
            GTEST_SKIP() << "the open tool is not built beside the test program (" << m_Tool << ")";
        m_Temp.MakeFolder("bin");
        UseXdgOpen(0);
        const char* path = std::getenv("PATH");
        m_Path.emplace("PATH", (m_Temp / "bin:" + (path ? path : "/usr/bin:/bin")).c_str());
    }

    // Calling it again replaces the script under the same name, which changes the status for later
    // calls.
    void UseXdgOpen(int status) { m_Temp.MakeScript("bin/xdg-open", RecordArguments(m_Temp / "record", status)); }

    // The arguments xdg-open received.
    std::optional<Arguments> Open(const char* path, const char* application, bool expected = true)
    {
        EXPECT_EQ(OpenWithApplication(path, application), expected)
            << (path ? path : "(null)") << " with " << (application ? application : "(null)");
        return TakeRecord(m_Temp / "record");
    }

    CTempFolder m_Temp;
    std::string m_Tool;
    // Without the setting, OpenWithApplication uses the tool beside the executable.
    CScopedEnvironment m_NoSetting{"VANTRY_OPEN_TOOL", nullptr};
    std::optional<CScopedEnvironment> m_Path;
};

} // namespace

TEST_F(OpenToolTest, PathsGoToXdgOpen)
{
    // With "Finder" the item's own name is dropped: "/Users/me/folder/" gives "/Users/me", as the
    // trailing slash does not count as a component. A bare "file" gives ".", and a folder with a
    // leading '-' still gets its "./" prefix.
    const OpenCase cases[] = {
        {"/Users/me/a b/file name.txt", nullptr, {"/Users/me/a b/file name.txt"}},
        {"http://example.com/?a=1&b=`x`", nullptr, {"http://example.com/?a=1&b=`x`"}},
        {"-rf", nullptr, {"./-rf"}},
        // Showing an item opens the folder that holds it.
        {"/Users/me/a b/file name.txt", "Finder", {"/Users/me/a b"}},
        {"/Users/me/folder/", "Finder", {"/Users/me"}},
        {"/top", "Finder", {"/"}},
        {"file", "Finder", {"."}},
        {"-dir/-file", "Finder", {"./-dir"}},
    };
    for (const OpenCase& c : cases)
        EXPECT_EQ(Open(c.path, c.application), c.expected) << c.path;
}

TEST_F(OpenToolTest, XdgOpenFailureIsTheToolsFailure)
{
    // xdg-open receives the path and then fails with 4, which has to come back through the tool as
    // false.
    UseXdgOpen(4);
    EXPECT_EQ(Open("/p", nullptr, false), Arguments{"/p"});

    // PATH now holds just an empty folder, so xdg-open cannot be found and nothing is recorded.
    const CScopedEnvironment emptyPath("PATH", m_Temp.MakeFolder("empty").c_str());
    EXPECT_EQ(Open("/p", nullptr, false), std::nullopt) << "no xdg-open to run";
}

TEST_F(OpenToolTest, NamedApplicationIsStartedWithThePath)
{
    // The script blocks while opening the FIFO until ReadFromFifo opens the other end, which
    // happens after OpenWithApplication has returned. The calls therefore succeed only if the
    // application is started without waiting for it to finish; otherwise the test would hang.
    const std::string fifo = m_Temp / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string application = m_Temp.MakeScript("bin/Viewer", RecordArguments(fifo));

    EXPECT_TRUE(OpenWithApplication("/a b/c.pdf", application.c_str()));
    EXPECT_EQ(ReadFromFifo(fifo), Arguments{"/a b/c.pdf"});
    EXPECT_TRUE(OpenWithApplication("-c.pdf", "Viewer")) << "found on PATH";
    EXPECT_EQ(ReadFromFifo(fifo), Arguments{"./-c.pdf"});
    // Without a path the application gets no arguments, not an empty one: the record is the count
    // 0 alone.
    EXPECT_TRUE(OpenWithApplication(nullptr, "Viewer"));
    EXPECT_EQ(ReadFromFifo(fifo), Arguments{});

    EXPECT_FALSE(OpenWithApplication("/a", "no-such-application"));
    EXPECT_EQ(TakeRecord(m_Temp / "record"), std::nullopt) << "xdg-open not involved";
}

TEST_F(OpenToolTest, BadArgumentsAreRefused)
{
    // In order: nothing at all, -R without a path, an empty application name, too many arguments
    // after -a, an unknown option and two paths.
    const Arguments cases[] = {{}, {"-R"}, {"-a", ""}, {"-a", "x", "y", "z"}, {"-x"}, {"a", "b"}};
    for (const Arguments& arguments : cases)
        EXPECT_EQ(RunProgram(m_Tool, arguments), 1) << ::testing::PrintToString(arguments);
    // None of the refused calls may have reached xdg-open.
    EXPECT_EQ(TakeRecord(m_Temp / "record"), std::nullopt);
}

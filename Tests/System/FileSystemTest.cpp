// File-system queries, folder creation and the package search.

#include <gtest/gtest.h>

#include "System/FileSystemTestSupport.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/IFindFileCheck.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace Vantry::System;
using FileSystemTest::CTempFolder;
using FileSystemTest::TakeText;

namespace {

// Clears the file-mode mask for one scope, so created modes show exactly what was asked for.
class CScopedUmask
{
public:
    // umask can't be read without being set: the call that clears the mask answers the previous
    // one, which the destructor puts back. The mask belongs to the whole process, so it also
    // affects whatever other threads create while this object lives.
    CScopedUmask() : m_Old(umask(0)) {}
    ~CScopedUmask() { umask(m_Old); }
    // A copy would put the old mask back a second time, at the end of some other scope.
    CScopedUmask(const CScopedUmask&) = delete;
    CScopedUmask& operator=(const CScopedUmask&) = delete;

private:
    mode_t m_Old;
};

// Keeps the permission, set-ID and sticky bits and drops the file type, so a folder whose st_mode
// is 040700 compares equal to 0700. If stat fails, the failure is reported with the path and the
// zeroed info yields 0.
mode_t ModeOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A listening Unix-domain socket bound at the path; answers the descriptor.
int MakeSocket(const std::string& path)
{
    // The caller owns the descriptor and closes it. Closing does not remove the bound name; that
    // goes with the temporary folder.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the zeroed array holds keeps the path terminated. A longer path
    // would be cut and bound under another name, so the temporary root must stay short.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
    return fd;
}

} // namespace

TEST(FileSystemTest, CreateFolderRecursiveMakesEveryMissingFolderOwnerOnly)
{
    CTempFolder temp;
    // With a mask of 077, a folder asked for as 0777 would also end up as 0700, and the mode
    // checks below would prove nothing.
    CScopedUmask noMask;
    ASSERT_TRUE(CreateFolderRecursive((temp / "a/b/c").c_str()));
    for (const char* folder : {"a", "a/b", "a/b/c"})
    {
        EXPECT_TRUE(IsFolder((temp / folder).c_str())) << folder;
        EXPECT_EQ(ModeOf(temp / folder), 0700u) << folder;
    }
    EXPECT_TRUE(CreateFolderRecursive((temp / "a/b/c").c_str())) << "an existing folder";
    // The missing folder x is entered and left again within the path, so the result that counts is
    // a/y, checked on the next line.
    EXPECT_TRUE(CreateFolderRecursive((temp / "a/./x/../y/").c_str())) << "an unnormalised path";
    EXPECT_TRUE(IsFolder((temp / "a/y").c_str()));

    temp.MakeFile("file");
    // The obstacle is in the middle of the path: "file" is a regular file, so "sub" cannot be made
    // and the failure has to reach the result.
    EXPECT_FALSE(CreateFolderRecursive((temp / "file/sub/deeper").c_str())) << "a file in the way";
    EXPECT_FALSE(CreateFolderRecursive(""));
    EXPECT_FALSE(CreateFolderRecursive(nullptr));
}

TEST(FileSystemTest, CreateFolderMakesOneOwnerOnlyFolder)
{
    CTempFolder temp;
    CScopedUmask noMask;
    EXPECT_TRUE(CreateFolder((temp / "one").c_str()));
    EXPECT_EQ(ModeOf(temp / "one"), 0700u);
    EXPECT_TRUE(CreateFolder((temp / "one").c_str())) << "an existing entry counts as success";
    EXPECT_FALSE(CreateFolder((temp / "missing/two").c_str())) << "the parent is not made";
    EXPECT_FALSE(CreateFolder(nullptr));
}

TEST(FileSystemTest, EntryKinds)
{
    CTempFolder temp;
    temp.MakeFolder("folder");
    temp.MakeFile("file", "x");
    ASSERT_EQ(symlink((temp / "folder").c_str(), (temp / "link-to-folder").c_str()), 0);
    // The target "gone" is not created, so a lookup through this link finds nothing although the
    // link itself exists.
    ASSERT_EQ(symlink((temp / "gone").c_str(), (temp / "dangling").c_str()), 0);
    // A socket is neither a folder nor a regular file, which shows that PathExists is not limited
    // to those two kinds.
    const int socketFd = MakeSocket(temp / "socket");

    struct Case
    {
        const char* name;
        bool exists;
        bool folder;
    };
    static const Case cases[] = {
        {"folder", true, true},
        {"file", true, false},
        {"socket", true, false},
        {"missing", false, false},
        {"link-to-folder", true, true}, // a path through a link is what the link points to
        {"dangling", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PathExists((temp / c.name).c_str()), c.exists) << c.name;
        EXPECT_EQ(IsFolder((temp / c.name).c_str()), c.folder) << c.name;
    }
    EXPECT_FALSE(PathExists(nullptr));
    EXPECT_FALSE(IsFolder(nullptr));
    close(socketFd);
}

TEST(FileSystemTest, IsPackage)
{
    CTempFolder temp;
    temp.MakeFolder("Effect.vst3");
    temp.MakeFolder("Plain");
    // MakeFile also makes the parents, so this one call creates "Described" and "Contents". The
    // outer name has no extension, which leaves the plist as the reason to accept it.
    temp.MakeFile("Described/Contents/Info.plist");
    temp.MakeFile("file.app");
    EXPECT_TRUE(IsPackage((temp / "Effect.vst3").c_str()));
    EXPECT_TRUE(IsPackage((temp / "Described").c_str())) << "a folder with Contents/Info.plist";
    EXPECT_FALSE(IsPackage((temp / "Plain").c_str()));
    EXPECT_FALSE(IsPackage((temp / "file.app").c_str())) << "a file is never a package";
    // The extension alone is not enough; the folder has to exist.
    EXPECT_FALSE(IsPackage((temp / "missing.vst3").c_str()));
    EXPECT_FALSE(IsPackage(""));
    EXPECT_FALSE(IsPackage(nullptr));
}

namespace {

// A tree of plain folders and packages:
//   Plain/Deep/Target.vst3/        a package below plain folders
//   Outer.bundle/Inner.vst3/       a package inside a package
//   file.vst3                      a file with a package name
//   Loop -> .                      a link back to the root, never followed
class PackageSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Temp.MakeFolder("Plain/Deep/Target.vst3");
        m_Temp.MakeFolder("Outer.bundle/Inner.vst3");
        m_Temp.MakeFile("file.vst3");
        // A search that followed this link would meet the same tree again under ever longer paths.
        // Looking for a missing name covers the whole tree and so has to pass the link by.
        ASSERT_EQ(symlink(m_Temp.Root().c_str(), (m_Temp / "Loop").c_str()), 0);
    }

    // The found path, or "(null)".
    std::pair<bool, std::string> Find(const char* name, bool descend, IFindFileCheck* check = nullptr)
    {
        char* found = reinterpret_cast<char*>(1); // must be reset
        const bool result = FindPackageInFolder(m_Temp.Root().c_str(), name, found, descend, check);
        // TakeText adopts the pointer and frees it with array delete, so the search must answer
        // either null or text made with array new.
        return {result, TakeText(found)};
    }

    CTempFolder m_Temp;
};

// Accepts the ".vst3" packages and records every question.
class CVst3Check : public IFindFileCheck
{
public:
    bool Accept(const char* folderPath, const char* name) override
    {
        // The strings are copied, so the record does not depend on how long the caller's pointers
        // stay valid.
        m_Asked.emplace_back(folderPath, name);
        const std::size_t length = std::strlen(name);
        // The length test keeps the pointer arithmetic inside the name and refuses a bare ".vst3".
        // For "Target.vst3", 11 characters long, the comparison starts at index 6.
        return length > 5 && std::strcmp(name + length - 5, ".vst3") == 0;
    }
    std::vector<std::pair<std::string, std::string>> m_Asked;
};

} // namespace

TEST_F(PackageSearchTest, FindsAPackageBelowPlainFolders)
{
    EXPECT_EQ(Find("Target.vst3", false), std::make_pair(true, m_Temp / "Plain/Deep/Target.vst3"));
    EXPECT_EQ(Find("Deep", true), std::make_pair(false, std::string("(null)"))) << "a plain folder is no package";
    EXPECT_EQ(Find("Missing.vst3", true), std::make_pair(false, std::string("(null)")));
}

TEST_F(PackageSearchTest, EntersPackagesOnlyWhenAsked)
{
    EXPECT_EQ(Find("Inner.vst3", false), std::make_pair(false, std::string("(null)")));
    // The tree and the name are the same as above, so the descend flag alone makes the difference.
    EXPECT_EQ(Find("Inner.vst3", true), std::make_pair(true, m_Temp / "Outer.bundle/Inner.vst3"));
}

TEST_F(PackageSearchTest, CheckDecidesInsteadOfTheName)
{
    CVst3Check check;
    EXPECT_EQ(Find("ignored", false, &check), std::make_pair(true, m_Temp / "Plain/Deep/Target.vst3"));
    // The bundle was a candidate (refused, not entered); the file was never asked about.
    for (const auto& [folder, name] : check.m_Asked)
    {
        EXPECT_NE(name, "file.vst3");
        EXPECT_NE(name, "Inner.vst3");
        if (name == "Target.vst3")
        {
            EXPECT_EQ(folder, m_Temp / "Plain/Deep");
        }
        else
        {
            // Every other question must concern the bundle at the root; Plain, Deep and the link
            // are not candidates. Folder entries come in no fixed order, so the target may be
            // found before the bundle is met, and the loop does not require that the bundle was
            // asked about.
            EXPECT_EQ(std::make_pair(folder, name), std::make_pair(m_Temp.Root(), std::string("Outer.bundle")));
        }
    }
}

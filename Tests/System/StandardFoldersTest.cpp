// The user's standard folders under a moved home.

#include <gtest/gtest.h>

#include "System/FileSystemTestSupport.h"
#include "Vantry/System/StandardFolders.h"

#include <string>

using namespace Vantry::System;
using FileSystemTest::CScopedEnvironment;
using FileSystemTest::CTempFolder;
using FileSystemTest::TakeText;

namespace {

// One row per folder function. A row has either userRelative, a path below the home, or fixed, an
// absolute path that does not depend on the home; the tests pick the expected text by testing
// userRelative for null.
struct FolderCase
{
    const char* name;
    bool (*get)(char*&);
    const char* userRelative; // null: not in the home
    const char* fixed;
};

const FolderCase kFolders[] = {
    {"preferences", GetUserPreferencesFolder, "Library/Preferences", nullptr},
    {"library", GetUserLibraryFolder, "Library", nullptr},
    {"documents", GetUserDocumentsFolder, "Documents", nullptr},
    {"program files", GetProgramFilesFolder, nullptr, "/Applications"},
    {"program files x86", GetProgramFilesX86Folder, nullptr, "/Applications"},
    {"program files x64", GetProgramFilesX64Folder, nullptr, "/Applications"},
};

} // namespace

TEST(StandardFoldersTest, UserFoldersLieUnderTheHome)
{
    CTempFolder home;
    // The home is given once as it is and once with a trailing slash. Both must lead to the same
    // path, without a doubled separator.
    for (const std::string& setting : {home.Root(), home.Root() + "/"})
    {
        CScopedEnvironment movedHome("VANTRY_HOME", setting.c_str());
        for (const FolderCase& c : kFolders)
        {
            char* folder = nullptr;
            EXPECT_TRUE(c.get(folder)) << c.name;
            EXPECT_EQ(TakeText(folder), c.userRelative ? home / c.userRelative : std::string(c.fixed)) << c.name;
        }
    }
}

TEST(StandardFoldersTest, NoHomeGivesNoUserFolder)
{
    CScopedEnvironment noHome("VANTRY_HOME", "");
    for (const FolderCase& c : kFolders)
    {
        // Starts as a non-null pointer so that a function which fails without writing its output
        // is noticed.
        char* folder = reinterpret_cast<char*>(1); // must be reset
        // Without a home the functions for home folders must fail and give null, while those with
        // a fixed path still succeed.
        EXPECT_EQ(c.get(folder), c.userRelative == nullptr) << c.name;
        EXPECT_EQ(TakeText(folder), c.userRelative ? std::string("(null)") : std::string(c.fixed)) << c.name;
    }
}

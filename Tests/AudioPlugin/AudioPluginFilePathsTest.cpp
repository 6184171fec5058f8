/*
 * Checks how a plug-in's file locations are derived: the executable's path gives the factory data
 * folder, the package gives the maker and product folders, and the user folders give the roots for
 * preferences and documents. Path objects are built from literal strings, over a temporary home
 * where user folders are needed, and then both the strings and the folders created on disk are
 * examined. Constructing a path object creates the user folders where it can, but the strings do
 * not depend on that succeeding. The last test uses the running module and the standard folders
 * instead.
 */
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Support/TemporaryFolder.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/System/CModuleLocation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Vantry::Audio::Plugin;
using Vantry::Audio::DSP::CPackageInfo;

namespace {

std::string DataPathFor(const char* executable)
{
    // The returned array belongs to the caller; it is copied into the result before the pointer
    // frees it.
    const std::unique_ptr<char[]> path(GetPluginDataPathFor(executable));
    return path.get();
}

bool IsPrivateFolder(const std::string& path)
{
    struct stat info{};
    // The mask strips the file type and special bits, so the permissions must be exactly 0700. A
    // missing path or a plain file gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700;
}

// A user home in which only Library exists. Preferences and Documents are just named, so whatever
// appears there was created by the code being tested.
class CTempHome
{
public:
    CTempHome()
    {
        m_Path = m_TemporaryFolder.Path();
        m_Preferences = m_Path + "/Library/Preferences";
        m_Documents = m_Path + "/Documents";
        ::mkdir((m_Path + "/Library").c_str(), 0700);
    }
    ~CTempHome()
    {
        std::error_code ignored;
        // A test may leave the home at 0500, which would keep its entries from being deleted, so
        // the owner's rights are restored first.
        std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_Path, ignored);
    }
    // The destructor deletes the folder, so a copy going out of scope would take it away from the
    // original.
    CTempHome(const CTempHome&) = delete;
    CTempHome& operator=(const CTempHome&) = delete;

    // The pointers lead into this object's strings and stay valid only while it lives.
    SUserFolders Folders() const { return SUserFolders{m_Preferences.c_str(), m_Documents.c_str()}; }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"pluginpaths"};
    std::string m_Path;
    std::string m_Preferences;
    std::string m_Documents;
};

} // namespace

TEST(AudioPluginFilePaths, FactoryDataFolderFollowsTheLayout)
{
    struct SCase
    {
        const char* executable;
        const char* expected;
    };
    // The Resources folder is chosen only when the executable lies in Contents/MacOS, matched with
    // case. Otherwise the data folder sits beside the executable. The extension is dropped, so
    // M.so also gives "M data", and a bare file name gives a relative path.
    const SCase cases[] = {
        {"/L/X.component/Contents/MacOS/M", "/L/X.component/Contents/Resources/M data"},
        {"/L/X.component/Contents/MacOS/M.so", "/L/X.component/Contents/Resources/M data"},
        {"/opt/plugins/M.so", "/opt/plugins/M data"},
        {"/L/X.component/contents/MacOS/M", "/L/X.component/contents/MacOS/M data"},
        {"/L/X.component/Other/MacOS/M", "/L/X.component/Other/MacOS/M data"},
        {"/L/X.component/Contents/macos/M", "/L/X.component/Contents/macos/M data"},
        {"/MacOS/M", "/MacOS/M data"},
        {"M", "M data"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(DataPathFor(c.executable), c.expected) << c.executable;
}

TEST(AudioPluginFilePaths, FactoryPathsHangOffTheDataFolder)
{
    CTempHome home;
    // No bundle needs to exist under /L, since the factory paths are computed from the string
    // alone.
    const CAudioPluginDllFilePaths paths(nullptr, "/L/X.component/Contents/MacOS/M", home.Folders());
    const std::string data = "/L/X.component/Contents/Resources/M data";
    EXPECT_EQ(paths.GetModelFilePath(), data + "/Model/model.model");
    EXPECT_EQ(paths.GetSharedModelFilePath(), data + "/Model/shared.model");
    EXPECT_EQ(paths.GetGlobalModelFilePath(), data + "/Model/global.model");
    EXPECT_EQ(paths.GetManualFilePath(), data + "/manual.pdf");
    EXPECT_EQ(paths.GetAboutFilePath(), data + "/About/about.xml");
    EXPECT_EQ(paths.GetDefaultSkinFilePath(), data + "/Skins/default.xml");
    EXPECT_EQ(paths.GetFactoryDataPath(), data);
    EXPECT_EQ(paths.GetFactoryPresetsPath(), data + "/Presets");
    EXPECT_EQ(paths.GetFactorySkinsPath(), data + "/Skins");
    EXPECT_EQ(paths.GetLegalPath(), data + "/Legal");
}

TEST(AudioPluginFilePaths, UserPathsFollowThePackage)
{
    struct SCase
    {
        bool hasPackage;
        const char* maker;
        const char* name;
        const char* comment;
        const char* makerFolder;
        const char* documentsFolder;
        const char* userData;
        const char* packageId;
    };
    // A missing or empty maker is replaced by a built-in one, and an empty name by the
    // executable's name, M. The package id keeps the empty name, so Maker without a name has the
    // folder Maker/M but the id Maker__. The comment becomes the last part of the user data path,
    // and when it is empty the path ends in a slash.
    const SCase cases[] = {
        {true, "Quillon Audio", "N", "", "Quillon Audio", "N", "/Documents/Quillon Audio/N/", "Quillon Audio_N_"},
        {false, nullptr, nullptr, nullptr, "Quillon Audio", "M", "/Documents/Quillon Audio/M/", "Quillon Audio__"},
        {true, "", "N", "", "Quillon Audio", "N", "/Documents/Quillon Audio/N/", "Quillon Audio_N_"},
        {true, "Maker", "", "", "Maker", "M", "/Documents/Maker/M/", "Maker__"},
        {true, "Maker", "Name", "Sub", "Maker", "Name", "/Documents/Maker/Name/Sub", "Maker_Name_Sub"},
    };
    for (const SCase& c : cases)
    {
        CTempHome home;
        const CPackageInfo package(c.maker, c.name, c.comment);
        const CAudioPluginDllFilePaths paths(c.hasPackage ? &package : nullptr, "/opt/M.so", home.Folders());
        // The preferences folder takes the executable's name even when the package has its own:
        // Maker with Name still uses Maker/M.
        const std::string preferences = home.m_Preferences + "/" + c.makerFolder + "/M";
        EXPECT_EQ(paths.GetGlobalSettingsFilePath(), preferences + "/global.pref") << c.packageId;
        EXPECT_EQ(paths.GetUserPreferencesPath(), preferences + "/") << c.packageId;
        const std::string userData = home.m_Path + c.userData;
        EXPECT_EQ(paths.GetUserDataPath(), userData) << c.packageId;
        // User data ends in a slash only when the comment is empty, so the separator is added
        // where it is lacking, as after Name/Sub.
        std::string base = userData;
        if (base.back() != '/')
            base += "/";
        EXPECT_EQ(paths.GetUserPresetsPath(), base + "Presets") << c.packageId;
        EXPECT_EQ(paths.GetUserSkinsPath(), base + "Skins") << c.packageId;
        EXPECT_EQ(paths.GetPackageId(), std::string(c.packageId));
        EXPECT_TRUE(IsPrivateFolder(preferences)) << c.packageId;
        EXPECT_TRUE(IsPrivateFolder(base + "Presets")) << c.packageId;
        EXPECT_TRUE(IsPrivateFolder(base + "Skins")) << c.packageId;
        // Construction creates the folders but not the settings file.
        EXPECT_FALSE(std::filesystem::exists(preferences + "/global.pref"));
    }
}

TEST(AudioPluginFilePaths, ExistingFoldersAreKept)
{
    CTempHome home;
    const CPackageInfo package("Maker", "Name", "");
    const CAudioPluginDllFilePaths first(&package, "/opt/M.so", home.Folders());
    const std::string marker = std::string(first.GetUserPresetsPath()) + "/keep.preset";
    // Does nothing if the first object has already created the folder.
    std::filesystem::create_directories(std::string(first.GetUserPresetsPath()));
    { std::FILE* file = std::fopen(marker.c_str(), "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
    // A second object over the same folders has to accept them as they are and keep their content.
    const CAudioPluginDllFilePaths second(&package, "/opt/M.so", home.Folders());
    EXPECT_STREQ(second.GetUserPresetsPath(), first.GetUserPresetsPath());
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(AudioPluginFilePaths, UnwritableHomeLeavesPathsComputedAndFoldersMissing)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    CTempHome home;
    ::chmod((home.m_Path + "/Library").c_str(), 0500);
    ::chmod(home.m_Path.c_str(), 0500);
    const CPackageInfo package("Maker", "Name", "");
    const CAudioPluginDllFilePaths paths(&package, "/opt/M.so", home.Folders());
    // Nothing can be created below the locked folders, yet the paths come out in full. A path that
    // is not empty is therefore no proof that its folder exists.
    EXPECT_EQ(paths.GetGlobalSettingsFilePath(), home.m_Preferences + "/Maker/M/global.pref");
    EXPECT_EQ(paths.GetUserPresetsPath(), home.m_Documents + "/Maker/Name/Presets");
    EXPECT_FALSE(std::filesystem::exists(home.m_Preferences + "/Maker"));
    EXPECT_FALSE(std::filesystem::exists(home.m_Documents));
}

TEST(AudioPluginFilePaths, UnknownUserFoldersLeaveUserPathsEmpty)
{
    // Without user folders the user paths are empty rather than relative to the working directory.
    // The package id and the factory path do not depend on them.
    const CAudioPluginDllFilePaths paths(nullptr, "/opt/M.so", SUserFolders{});
    EXPECT_STREQ(paths.GetGlobalSettingsFilePath(), "");
    EXPECT_STREQ(paths.GetUserPreferencesPath(), "");
    EXPECT_STREQ(paths.GetUserDataPath(), "");
    EXPECT_STREQ(paths.GetUserPresetsPath(), "");
    EXPECT_STREQ(paths.GetUserSkinsPath(), "");
    EXPECT_STREQ(paths.GetPackageId(), "Quillon Audio__");
    EXPECT_STREQ(paths.GetFactoryDataPath(), "/opt/M data");
}

TEST(AudioPluginFilePaths, OwnModuleAndStandardFoldersAreUsed)
{
    const char* home = std::getenv("VANTRY_HOME");
    ASSERT_NE(home, nullptr) << "tests run with VANTRY_HOME set to a temporary folder";
    const Vantry::System::CModuleLocation module;
    const std::unique_ptr<char[]> data(GetPluginDataPath());
    EXPECT_EQ(std::string(data.get()), DataPathFor(module.GetPath()));
    const CPackageInfo package("Maker", "Name", "");
    // Given the package alone, the object finds its own module and the standard folders, and it
    // really creates folders there. That is why the test insists on VANTRY_HOME.
    const CAudioPluginDllFilePaths paths(&package);
    EXPECT_STREQ(paths.GetFactoryDataPath(), data.get());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path begins with home.
    EXPECT_EQ(std::string(paths.GetUserPresetsPath()).rfind(home, 0), 0u) << paths.GetUserPresetsPath();
    EXPECT_TRUE(IsPrivateFolder(paths.GetUserPresetsPath()));
}

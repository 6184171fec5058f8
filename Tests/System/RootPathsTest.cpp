// Root-folder lists: parsing, lookup, resolution of relative paths and the package search.

#include <gtest/gtest.h>

#include "System/FileSystemTestSupport.h"
#include "Vantry/System/RootPaths.h"

#include <string>
#include <vector>

using namespace Vantry::System;
using Vantry::Core::CCharString;
using FileSystemTest::CTempFolder;

namespace {

// Copies the list into standard strings, which the tests can compare in one step and print on
// failure.
std::vector<std::string> Entries(const CRootPathList& roots)
{
    std::vector<std::string> entries;
    for (const CCharString& root : roots)
        entries.emplace_back(root.GetString());
    return entries;
}

// Parsing appends, so the folders keep their order and their positions become the root indices. A
// folder name containing ';' would be split in two.
CRootPathList MakeRoots(const std::vector<std::string>& folders)
{
    CRootPathList roots;
    for (const std::string& folder : folders)
        ParseRootPaths(roots, folder.c_str(), ';');
    return roots;
}

} // namespace

TEST(RootPathsTest, ParseNormalisesAndDropsEmptyPieces)
{
    CRootPathList roots;
    EXPECT_TRUE(IsPathListEmpty(roots));
    // An empty list has no first entry to fall back to, so the answer is null.
    EXPECT_EQ(GetRootPath(roots, 0), nullptr);

    // The empty piece is skipped, and so is "/", which normalises to an empty text; five pieces
    // leave three entries.
    ParseRootPaths(roots, "/a/b/;;x\\y;/c/./d;/;", ';');
    EXPECT_EQ(Entries(roots), (std::vector<std::string>{"/a/b", "x/y", "/c/d"}));
    ParseRootPaths(roots, "/e:/f", ':');
    ParseRootPaths(roots, nullptr, ';');
    EXPECT_EQ(Entries(roots), (std::vector<std::string>{"/a/b", "x/y", "/c/d", "/e", "/f"})) << "appended";
    EXPECT_FALSE(IsPathListEmpty(roots));
}

TEST(RootPathsTest, GetRootPathFallsBackToTheFirstEntry)
{
    const CRootPathList roots = MakeRoots({"/first", "/second"});
    EXPECT_STREQ(GetRootPath(roots, 1), "/second");
    // The list has two entries, so 5, 2 and -1 are all out of range; 2 checks the edge just past
    // the end.
    EXPECT_STREQ(GetRootPath(roots, 5), "/first");
    EXPECT_STREQ(GetRootPath(roots, 2), "/first");
    EXPECT_STREQ(GetRootPath(roots, -1), "/first");
}

namespace {

// Three roots; "sub/f.txt" exists under the second and the third.
class RootResolutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Temp.MakeFolder("r0");
        m_Temp.MakeFile("r1/sub/f.txt");
        m_Temp.MakeFile("r2/sub/f.txt");
        // The order matters, as the tests expect r0, r1 and r2 at the indices 0, 1 and 2.
        m_Roots = MakeRoots({m_Temp / "r0", m_Temp / "r1", m_Temp / "r2"});
    }

    std::pair<int, std::string> Resolve(const char* path, bool mustExist, int preferred) const
    {
        // FindRootPathIndex rewrites its argument when it finds a root, so index and text are
        // returned together and checked as a pair.
        CCharString resolved(path);
        const int index = FindRootPathIndex(m_Roots, resolved, mustExist, preferred);
        return {index, resolved.GetString()};
    }

    CTempFolder m_Temp;
    CRootPathList m_Roots;
};

} // namespace

TEST_F(RootResolutionTest, ExistingFileIsLookedForInThePreferredRootFirst)
{
    EXPECT_EQ(Resolve("sub/f.txt", true, 2), std::make_pair(2, m_Temp / "r2/sub/f.txt"));
    // Root 0 is preferred but lacks the file, so the search goes on to root 1 and stops there,
    // although root 2 has the file too.
    EXPECT_EQ(Resolve("sub/f.txt", true, 0), std::make_pair(1, m_Temp / "r1/sub/f.txt")) << "then in list order";
    EXPECT_EQ(Resolve("sub/f.txt", true, -1), std::make_pair(1, m_Temp / "r1/sub/f.txt"));
    // The index 9 is out of range and counts as no preference. The path is normalised before it is
    // joined to the root.
    EXPECT_EQ(Resolve("./sub//f.txt", true, 9), std::make_pair(1, m_Temp / "r1/sub/f.txt"));
    EXPECT_EQ(Resolve("sub/none.txt", true, 1), std::make_pair(-1, std::string("sub/none.txt"))) << "unchanged";
}

TEST_F(RootResolutionTest, WithoutExistenceThePreferredOrFirstRootWins)
{
    // No file of this name exists; a preferred index within the list is taken as it is, and -1 or
    // 3 falls back to root 0.
    EXPECT_EQ(Resolve("new.txt", false, 2), std::make_pair(2, m_Temp / "r2/new.txt"));
    EXPECT_EQ(Resolve("new.txt", false, -1), std::make_pair(0, m_Temp / "r0/new.txt"));
    EXPECT_EQ(Resolve("new.txt", false, 3), std::make_pair(0, m_Temp / "r0/new.txt"));
}

TEST_F(RootResolutionTest, AbsolutePathsAndEmptyListsResolveNothing)
{
    // An unresolved path comes back exactly as given, with its "/./" still in place.
    EXPECT_EQ(Resolve("/abs/./x", false, 0), std::make_pair(-1, std::string("/abs/./x")));
    EXPECT_EQ(Resolve("\\abs", false, 0), std::make_pair(-1, std::string("\\abs"))) << "absolute once normalised";
    CCharString path("sub/f.txt");
    EXPECT_EQ(FindRootPathIndex(CRootPathList(), path, false, 0), -1);
    EXPECT_STREQ(path.GetString(), "sub/f.txt");
}

TEST(RootPathsTest, FindContainingRootPathMakesThePathRelative)
{
    const CRootPathList roots = MakeRoots({"/Presets/Factory", "/Users/Me/Presets"});
    struct Case
    {
        const char* path;
        int index;
        const char* expected;
    };
    // The root is matched without regard to letter case and at whole components, so
    // "/Presets/FactoryExtra" is not inside "/Presets/Factory". On a match the path is cut down to
    // the part below the root.
    static const Case cases[] = {
        {"/users/me/presets/Bass/x.preset", 1, "Bass/x.preset"},
        {"/Presets/Factory/./Lead.preset", 0, "Lead.preset"},
        {"/Presets/FactoryExtra/x.preset", -1, "/Presets/FactoryExtra/x.preset"},
        {"Relative/x.preset", -1, "Relative/x.preset"},
    };
    for (const Case& c : cases)
    {
        CCharString path(c.path);
        EXPECT_EQ(FindContainingRootPath(roots, path), c.index) << c.path;
        EXPECT_STREQ(path.GetString(), c.expected) << c.path;
    }
}

TEST(RootPathsTest, FindPackageInRootPathsSearchesThePreferredRootFirst)
{
    CTempFolder temp;
    // The same package lies in both roots, directly in A and one folder deeper in B, so the path
    // found shows which root was searched first.
    temp.MakeFolder("A/Plug.vst3");
    temp.MakeFolder("B/Vendor/Plug.vst3");
    temp.MakeFolder("B/Only.component");
    const CRootPathList roots = MakeRoots({temp / "A", temp / "B"});

    struct Case
    {
        const char* path;
        int preferred;
        int index;
        std::string expected;
    };
    // Just the last component of the path is looked for: "old/location/Plug.vst3" is found as
    // "Vendor/Plug.vst3" in B, which is searched before A because 1 is preferred. If the preferred
    // root lacks the package, the other one is tried. "/" has no last component and finds nothing,
    // and a failed search leaves the path unchanged.
    const Case cases[] = {
        {"Plug.vst3", -1, 0, temp / "A/Plug.vst3"},
        {"old/location/Plug.vst3", 1, 1, temp / "B/Vendor/Plug.vst3"},
        {"Only.component", 0, 1, temp / "B/Only.component"},
        {"Missing.vst3", 0, -1, "Missing.vst3"},
        {"/", 0, -1, "/"},
    };
    for (const Case& c : cases)
    {
        CCharString path(c.path);
        EXPECT_EQ(FindPackageInRootPaths(roots, path, c.preferred, false, nullptr), c.index) << c.path;
        EXPECT_EQ(std::string(path.GetString()), c.expected) << c.path;
    }
}

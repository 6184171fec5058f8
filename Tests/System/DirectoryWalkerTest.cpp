// The plain and the sorted directory walkers.

#include <gtest/gtest.h>

#include "System/FileSystemTestSupport.h"
#include "Vantry/System/CDirectoryWalker.h"
#include "Vantry/System/CSortedDirectoryWalker.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::System;
using FileSystemTest::CTempFolder;

namespace {

// Every entry of a walk with its folder flag, in walk order.
template <class TWalker>
std::vector<std::pair<std::string, bool>> Walk(TWalker& walker)
{
    // Takes either walker, since both offer the same calls. Values are copied at once, because
    // Next may replace them, and the walker is left standing at its end.
    std::vector<std::pair<std::string, bool>> entries;
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
        entries.emplace_back(walker.GetValue(), walker.IsFolder());
    return entries;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, bool>>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    return names;
}

// Builds a new walker for each call, so the result shows the folder as it is now.
std::vector<std::string> SortedNames(const std::string& folder, int mode)
{
    CSortedDirectoryWalker walker(folder.c_str(), mode);
    return Names(Walk(walker));
}

// The descriptors of this process open on the folder: files that other code opens or closes
// meanwhile do not count.
int DescriptorsOpenOn(const std::string& folder)
{
    // The links under /proc/self/fd hold resolved paths, so the folder's own path is resolved
    // before comparing.
    const std::filesystem::path target = std::filesystem::canonical(folder);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        // A descriptor can be closed between the listing and this read. The error code keeps that
        // from throwing, and the empty path it gives matches nothing.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == target)
            ++count;
    }
    return count;
}

// A folder, a file and a link to the folder.
class WalkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Temp.MakeFolder("folder");
        m_Temp.MakeFile("file.txt");
        // The link points to a folder, which lets the tests tell an entry's own kind from its
        // target's. If it can't be made, the assertion keeps the test body from running.
        ASSERT_EQ(symlink((m_Temp / "folder").c_str(), (m_Temp / "link").c_str()), 0);
    }

    CTempFolder m_Temp;
};

} // namespace

TEST_F(WalkerTest, PlainWalkerListsEveryEntryWithItsKind)
{
    CDirectoryWalker walker(m_Temp.Root().c_str());
    EXPECT_TRUE(walker.IsEnd()) << "nothing open before Begin";
    const auto entries = Walk(walker);
    // The plain walker promises no order, so the entries are compared as a map. A map would hide a
    // name listed twice, which is why the sizes are compared as well.
    const std::map<std::string, bool> kinds(entries.begin(), entries.end());
    // The link counts as no folder although its target is one.
    EXPECT_EQ(kinds, (std::map<std::string, bool>{
                         {".", true}, {"..", true}, {"folder", true}, {"file.txt", false}, {"link", false}}));
    EXPECT_EQ(entries.size(), kinds.size());
    EXPECT_EQ(walker.GetValue(), nullptr) << "at the end";
    EXPECT_FALSE(walker.IsFolder());
    // Moving on from the end is allowed and changes nothing.
    walker.Next();
    EXPECT_TRUE(walker.IsEnd());
}

TEST(DirectoryWalkerTest, MissingFolderGivesNoEntries)
{
    CTempFolder temp;
    // A folder that can't be opened is no error to the caller: the walk is simply empty, with a
    // null value. The sorted walker and a null path behave the same.
    CDirectoryWalker plain((temp / "missing").c_str());
    plain.Begin();
    EXPECT_TRUE(plain.IsEnd());
    EXPECT_EQ(plain.GetValue(), nullptr);

    CSortedDirectoryWalker sorted((temp / "missing").c_str(), CSortedDirectoryWalker::kSortByStem);
    sorted.Begin();
    EXPECT_TRUE(sorted.IsEnd());
    EXPECT_EQ(sorted.GetValue(), nullptr);
    EXPECT_FALSE(sorted.IsFolder());

    CDirectoryWalker unnamed(nullptr);
    unnamed.Begin();
    EXPECT_TRUE(unnamed.IsEnd());
}

TEST_F(WalkerTest, WalkerLeftOpenClosesItsDirectoryWhenDestroyed)
{
    const std::string& root = m_Temp.Root();
    // Each walker is destroyed in mid-walk. A descriptor left open by one round would make the
    // next round count 2 instead of 1.
    for (int i = 0; i < 8; ++i)
    {
        CDirectoryWalker walker(root.c_str());
        walker.Begin();
        ASSERT_FALSE(walker.IsEnd());
        EXPECT_EQ(DescriptorsOpenOn(root), 1);
    }
    EXPECT_EQ(DescriptorsOpenOn(root), 0);

    CDirectoryWalker walker(root.c_str());
    walker.Begin();
    walker.Begin(); // a new walk closes the old one
    EXPECT_EQ(DescriptorsOpenOn(root), 1);
    // Close gives the descriptor back at once, while the walker still exists.
    walker.Close();
    EXPECT_TRUE(walker.IsEnd());
    EXPECT_EQ(walker.GetValue(), nullptr);
    EXPECT_EQ(DescriptorsOpenOn(root), 0);
}

TEST_F(WalkerTest, EntryOfUnknownTypeIsLookedUpWithoutFollowingLinks)
{
    const std::string root = m_Temp.Root();
    // Some file systems list entries without their type, as DT_UNKNOWN, and the entry itself must
    // then be looked up. The link is judged as a link, and a name that does not exist is no
    // folder.
    EXPECT_TRUE(CDirectoryWalker::IsFolderEntry(root.c_str(), "folder", DT_UNKNOWN));
    EXPECT_FALSE(CDirectoryWalker::IsFolderEntry(root.c_str(), "file.txt", DT_UNKNOWN));
    EXPECT_FALSE(CDirectoryWalker::IsFolderEntry(root.c_str(), "link", DT_UNKNOWN));
    EXPECT_FALSE(CDirectoryWalker::IsFolderEntry(root.c_str(), "missing", DT_UNKNOWN));
    // A type the listing gives is taken as it is.
    EXPECT_TRUE(CDirectoryWalker::IsFolderEntry(root.c_str(), "file.txt", DT_DIR));
    // The types passed here contradict what is on disk on purpose: the answer follows the type,
    // which shows that no lookup is made.
    EXPECT_FALSE(CDirectoryWalker::IsFolderEntry(root.c_str(), "folder", DT_LNK));
}

TEST(SortedDirectoryWalkerTest, SortsByStemOrByWholeName)
{
    CTempFolder temp;
    for (const char* name : {"a-b.txt", "b", "a.txt", "B.txt"})
        temp.MakeFile(name);
    temp.MakeFolder("sub");

    // Stems decide: "a" is a prefix of "a-b", so "a.txt" comes before "a-b.txt". Capitals sort
    // before small letters, and folders are mixed in with files.
    EXPECT_EQ(SortedNames(temp.Root(), CSortedDirectoryWalker::kSortByStem),
              (std::vector<std::string>{".", "..", "B.txt", "a.txt", "a-b.txt", "b", "sub"}));
    // With whole names the two change places, because '-' (0x2D) is below '.' (0x2E) at the first
    // character that differs.
    EXPECT_EQ(SortedNames(temp.Root(), 0),
              (std::vector<std::string>{".", "..", "B.txt", "a-b.txt", "a.txt", "b", "sub"}));
    EXPECT_EQ(SortedNames(temp.Root(), 7), SortedNames(temp.Root(), 0)) << "any other mode sorts by name";
}

TEST(SortedDirectoryWalkerTest, ListsDotEntriesAsFoldersAndRereadsOnBegin)
{
    CTempFolder temp;
    temp.MakeFile("file");
    temp.MakeFolder("sub");
    CSortedDirectoryWalker walker(temp.Root().c_str(), CSortedDirectoryWalker::kSortByName);
    EXPECT_TRUE(walker.IsEnd()) << "empty until Begin";
    EXPECT_EQ(Walk(walker), (std::vector<std::pair<std::string, bool>>{
                                {".", true}, {"..", true}, {"file", false}, {"sub", true}}));

    // Made after the first walk, so a list kept from that walk would not hold it.
    temp.MakeFile("added");
    walker.Begin();
    EXPECT_STREQ(walker.GetValue(), ".");
    // Closing in mid-walk drops the remaining entries.
    walker.Close();
    EXPECT_TRUE(walker.IsEnd());
    EXPECT_EQ(SortedNames(temp.Root(), 0), (std::vector<std::string>{".", "..", "added", "file", "sub"}));
}

TEST(SortedDirectoryWalkerTest, EqualStemsKeepTheListingOrder)
{
    CTempFolder temp;
    // Three names share the stem "x", so the stem gives no order among them; "w.zz" must still
    // come before them all.
    for (const char* name : {"x.wav", "x.aif", "x.mp3", "w.zz"})
        temp.MakeFile(name);
    // The order of a raw listing depends on the file system, so the expected order is taken from
    // the plain walker and not written out. This holds only while the folder stays unchanged
    // between the two walks.
    CDirectoryWalker plain(temp.Root().c_str());
    std::vector<std::string> listed;
    for (const std::string& name : Names(Walk(plain)))
    {
        if (name[0] == 'x')
            listed.push_back(name);
    }
    const std::vector<std::string> sorted = SortedNames(temp.Root(), CSortedDirectoryWalker::kSortByStem);
    // Two dot entries and four files. The assertion also protects the iterator steps of 3 below.
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.begin() + 3),
              (std::vector<std::string>{".", "..", "w.zz"}));
    EXPECT_EQ(std::vector<std::string>(sorted.begin() + 3, sorted.end()), listed);
}

// Standard sorting needs a strict weak order: nothing before itself, no two names each before the
// other, and both "before" and "equivalent" carrying over from pair to pair. With a broken order
// the result of a sort is undefined.
TEST(SortedDirectoryWalkerTest, StemOrderIsStrictWeakWhenNamesWithoutDotsMixIn)
{
    // Before the fix "a.x" < "a-.x" < "a-0" < "a.x" went round in a circle.
    const std::vector<std::string> names = {"a.x", "a-.x", "a-0", "a", "a.", ".a", "ab", "a-", "a.y", ""};
    // Calls the comparison directly, without files, so that names no folder can hold, such as the
    // empty one, are tested too.
    const auto before = [](const std::string& a, const std::string& b) {
        return CSortedDirectoryWalker::IsBefore(a.c_str(), b.c_str(), CSortedDirectoryWalker::kSortByStem);
    };
    // Ten names give 1000 triples, so every combination is tried, including names with no dot, a
    // leading dot or a final dot.
    for (const std::string& a : names)
    {
        EXPECT_FALSE(before(a, a)) << a;
        for (const std::string& b : names)
        {
            if (before(a, b))
            {
                EXPECT_FALSE(before(b, a)) << a << " / " << b;
            }
            for (const std::string& c : names)
            {
                if (before(a, b) && before(b, c))
                {
                    EXPECT_TRUE(before(a, c)) << a << " < " << b << " < " << c;
                }
                // Equivalence is transitive too.
                const bool ab = !before(a, b) && !before(b, a);
                const bool bc = !before(b, c) && !before(c, b);
                // Names with equal stems, such as "a.x" and "a.y", are equivalent: neither is
                // before the other.
                if (ab && bc)
                {
                    EXPECT_TRUE(!before(a, c) && !before(c, a)) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }

    CTempFolder temp;
    for (const char* name : {"a-0", "a.x", "a-.x"})
        temp.MakeFile(name);
    // The stems are "a", "a-" and "a-0", each a prefix of the next. By whole name "a.x" would come
    // last instead.
    EXPECT_EQ(SortedNames(temp.Root(), CSortedDirectoryWalker::kSortByStem),
              (std::vector<std::string>{".", "..", "a.x", "a-.x", "a-0"}));
}

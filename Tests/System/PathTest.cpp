// Path texts: normalisation, parents, components, extensions, absolute and relative forms.

#include <gtest/gtest.h>

#include "System/FileSystemTestSupport.h"
#include "Vantry/System/PathUtilities.h"

#include <string>

using namespace Vantry::System;
using Vantry::Core::CCharString;
using FileSystemTest::TakeText;

namespace {

// One row of a table: a text and what the operation must make of it.
struct TextCase
{
    const char* input;
    const char* expected;
};

// Runs an in-place operation over a table.
template <class TOperation>
void CheckInPlace(const TextCase* cases, std::size_t count, TOperation operation)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // A fresh copy for each row, since the operation changes it in place.
        CCharString path(cases[i].input);
        operation(path);
        EXPECT_STREQ(path.GetString(), cases[i].expected) << "input \"" << cases[i].input << "\"";
    }
}

// Runs an operation returning a new text over a table (a null input included).
template <std::size_t N>
void CheckNewText(const TextCase (&cases)[N], char* (*operation)(const char*))
{
    // A null input is printed as "(null)", so a failing row can still be told apart.
    for (const TextCase& c : cases)
        EXPECT_EQ(TakeText(operation(c.input)), c.expected) << "input \"" << (c.input ? c.input : "(null)") << "\"";
}

} // namespace

TEST(PathTest, NormalizePath)
{
    // A ".." removes the component before it and is kept once none is left: in "a/../../b" the
    // first cancels "a" and the second stays, giving "../b". Backslashes become slashes, and
    // repeated or trailing slashes go. Note that "/" becomes empty while "/a/.." becomes "/", and
    // that "..." is an ordinary name.
    static const TextCase cases[] = {
        {"a/b/../c", "a/c"},       {"/a/./b//c/", "/a/b/c"},    {"a/../../b", "../b"},
        {"..\\x", "../x"},         {"/..", "/.."},              {"C:\\dir\\file", "C:/dir/file"},
        {"a//b", "a/b"},           {"./a", "a"},                {"/", ""},
        {"", ""},                  {"a/b///", "a/b"},           {"../a/../..", "../.."},
        {"a/b/../../..", ".."},    {"/a/..", "/"},              {"x.txt", "x.txt"},
        {"a/.../b", "a/.../b"},    {"/a/b/./../c/./", "/a/c"},  {"..", ".."},
    };
    CheckInPlace(cases, std::size(cases), [](CCharString& path) { NormalizePath(path); });
}

TEST(PathTest, GetParentFolder)
{
    // The path is normalised first: "a/../../b" becomes "../b", whose parent is "..". Where there
    // is no component to cut, ".." is appended instead, so "x" gives "x/.." and ".." gives
    // "../..".
    static const TextCase cases[] = {
        {"a/b/c", "a/b"},    {"/x", "/"},         {"x", "x/.."},         {"..", "../.."},
        {"", ".."},          {".", ".."},         {"/..", "/../.."},     {"a/../../b", ".."},
        {"a/b/", "a"},       {"/a/b///", "/a"},   {"a\\b\\c", "a/b"},    {"../x", ".."},
    };
    CheckInPlace(cases, std::size(cases), [](CCharString& path) { GetParentFolder(path); });
}

TEST(PathTest, ComponentsAndExtensions)
{
    // The search takes the last dot of the whole text, not of the last component, so a dot in a
    // folder name counts: "/folder.old/file" gives ".old/file". The dot belongs to the result.
    static const TextCase extensions[] = {
        {"name.tar.gz", ".gz"}, {"/folder.old/file", ".old/file"}, {"file", ""}, {".hidden", ".hidden"},
        {"a/b.", "."},          {"", ""},                          {nullptr, ""},
    };
    CheckNewText(extensions, GetFileExtension);

    // A trailing slash is ignored, and a text made of slashes alone has no component.
    static const TextCase lastComponents[] = {
        {"/a/b/", "b"}, {"b", "b"}, {"x/ab/", "ab"}, {"ab/", "ab"}, {"/a/b.txt", "b.txt"},
        {"/", ""},      {"//", ""}, {"", ""},        {nullptr, ""},
    };
    CheckNewText(lastComponents, GetLastPathComponent);

    // Here the folders are cut off before the dot is looked for, so "dir.d/file" gives "file",
    // unlike the extension above. A leading dot counts as well, which leaves ".hidden" with an
    // empty name.
    static const TextCase names[] = {
        {"/a/b/name.tar.gz", "name.tar"}, {"dir.d/file", "file"}, {"file", "file"}, {"/a/b.txt/", "b"},
        {".hidden", ""},                  {"/", ""},               {nullptr, ""},
    };
    CheckNewText(names, GetFileNameWithoutExtension);

    // The result keeps its final slash, so a file name can be appended directly; a bare name has
    // an empty folder.
    static const TextCase folders[] = {
        {"/a/b/c.txt", "/a/b/"}, {"c.txt", ""}, {"/a/", "/a/"}, {"/", "/"}, {nullptr, ""},
    };
    CheckNewText(folders, GetFolderPath);
}

TEST(PathTest, EditingOperations)
{
    struct EditCase
    {
        const char* path;
        const char* text;
        const char* expected;
    };
    // The text goes before the last dot of the whole path, even one in a folder name: "a.b/c"
    // becomes "aX.b/c". Without a dot the path stays as it is.
    static const EditCase inserts[] = {
        {"a/b.txt", "-1", "a/b-1.txt"}, {"a.b/c", "X", "aX.b/c"}, {"abc", "X", "abc"}, {"x.", "_", "x_."},
    };
    for (const EditCase& c : inserts)
    {
        CCharString path(c.path);
        InsertBeforeExtension(path, c.text);
        EXPECT_STREQ(path.GetString(), c.expected);
    }

    // A slash is added only if the path is neither empty nor already ends in one. An empty
    // component still brings the slash: "x" becomes "x/".
    static const EditCase appends[] = {
        {"", "a", "a"}, {"x", "a", "x/a"}, {"x/", "a", "x/a"}, {"/", "a", "/a"}, {"x", "", "x/"},
    };
    for (const EditCase& c : appends)
    {
        CCharString path(c.path);
        AppendPathComponent(path, c.text);
        EXPECT_STREQ(path.GetString(), c.expected) << c.path << " + " << c.text;
    }

    // An empty path stays empty; a slash would turn it into the root folder.
    static const TextCase slashes[] = {{"", ""}, {"/", "/"}, {"a", "a/"}, {"a/", "a/"}};
    CheckInPlace(slashes, std::size(slashes), [](CCharString& path) { EnsureTrailingSlash(path); });

    CCharString mixed("a\\b\\c/d");
    // The result is the number of characters replaced.
    EXPECT_EQ(ReplaceBackslashes(mixed), 2);
    EXPECT_STREQ(mixed.GetString(), "a/b/c/d");
    CCharString empty;
    EXPECT_EQ(ReplaceBackslashes(empty), 0);

    EXPECT_TRUE(IsAbsolutePath("/a"));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath(nullptr));
}

TEST(PathTest, MakeAbsoluteAndRelative)
{
    struct ResolveCase
    {
        const char* path;
        const char* base;
        bool result;
        const char* expected;
    };
    // The result tells whether the base was applied. The path is normalised before joining and the
    // joined text is not, so "./x/" loses its extras while "../x" stays visible behind the base.
    // An absolute path returns false but is normalised all the same.
    static const ResolveCase absolutes[] = {
        {"x/y", "/a/b", true, "/a/b/x/y"},
        {"../x", "/a/b", true, "/a/b/../x"}, // not normalised again
        {"./x/", "/a/b/", true, "/a/b/x"},
        {"x", "a\\b", true, "a/b/x"},
        {"x", "", true, "x"},
        {"/abs", "/a", false, "/abs"},
        {"/abs/./c/", "/a", false, "/abs/c"}, // left normalised
    };
    for (const ResolveCase& c : absolutes)
    {
        CCharString path(c.path);
        EXPECT_EQ(MakeAbsolutePath(path, c.base), c.result) << c.path << " against " << c.base;
        EXPECT_STREQ(path.GetString(), c.expected) << c.path << " against " << c.base;
    }

    // Letter case is ignored in the comparison, and the remainder keeps its own. The base must end
    // at a component boundary: "/Users/X/Mus" does not contain "/Users/X/Music/a.wav". A path
    // equal to its base is not inside it, and an empty or null base matches nothing. On false the
    // path is left normalised, so "/a//b/" becomes "/a/b".
    static const ResolveCase relatives[] = {
        {"/Users/X/Music/a.wav", "/users/x/music", true, "a.wav"},
        {"/Users/X/Music/a.wav", "/Users/X/Mus", false, "/Users/X/Music/a.wav"},
        {"/A/B/C/", "/a/", true, "B/C"},
        {"/a/./b/c", "/a/b/../b", true, "c"},
        {"/a/b", "/a/b", false, "/a/b"},
        {"/a//b/", "", false, "/a/b"},
        {"/a/b", nullptr, false, "/a/b"},
    };
    for (const ResolveCase& c : relatives)
    {
        CCharString path(c.path);
        EXPECT_EQ(MakeRelativePath(path, c.base), c.result) << c.path << " against " << (c.base ? c.base : "(null)");
        EXPECT_STREQ(path.GetString(), c.expected) << c.path << " against " << (c.base ? c.base : "(null)");
    }
}

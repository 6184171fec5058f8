// Whole-file reads and writes through file URLs.

#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>

#include "Support/FileSizeLimit.h"
#include "System/FileSystemTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileSystemTest::CTempFolder;

// Sends whole files through CoreFoundation's URL resource calls and checks both the answers and
// what is left on disk. URLDataWrite and URLDataLoad turn a path into a URL with URLDataFileURL,
// make one call and release what was created, so whoever calls URLDataFileURL owns its result.
// URLDataRead goes through a plain stream instead, which lets a test judge a write without relying
// on the read call. URLDataLeftovers counts stray entries in a test's temporary folder, to show
// that a write leaves no temporary file behind.
CFURLRef URLDataFileURL(const std::string& path, bool folder = false)
{
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), folder);
}

std::string URLDataRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes text to the path through a URL; the call's answer.
bool URLDataWrite(const std::string& path, const std::string& text, SInt32* code = nullptr)
{
    CFURLRef url = URLDataFileURL(path);
    CFDataRef data =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
    const bool written = CFURLWriteDataAndPropertiesToResource(url, data, nullptr, code);
    CFRelease(data);
    CFRelease(url);
    return written;
}

// Reads the path through a URL; false when the call refuses.
bool URLDataLoad(const std::string& path, std::string& text, SInt32* code = nullptr, bool folder = false)
{
    CFURLRef url = URLDataFileURL(path, folder);
    CFDataRef data = nullptr;
    const bool read = CFURLCreateDataAndPropertiesFromResource(nullptr, url, &data, nullptr, nullptr, code);
    CFRelease(url);
    // A read that yields no data leaves text as the caller had it.
    if (data)
    {
        text.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
        CFRelease(data);
    }
    EXPECT_EQ(read, data != nullptr);
    return read;
}

// Files other than the given one left in the folder.
int URLDataLeftovers(const std::string& folder, const std::string& keep)
{
    int count = 0;
    // The iterator does not descend into subfolders but does list dot files, so a hidden temporary
    // is counted too.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != keep)
            ++count;
    return count;
}

TEST(URLDataTest, WrittenFileReadsBackAndIsReplacedWhole)
{
    CTempFolder root;
    const std::string path = root / "state.aupreset";
    // The explicit length keeps the zero byte inside the string: 5 + 1 + 11 = 17. Without it the
    // text would end after "bytes".
    const std::string first("bytes\0with a zero", 17);
    ASSERT_TRUE(URLDataWrite(path, first));
    std::string text;
    ASSERT_TRUE(URLDataLoad(path, text));
    EXPECT_EQ(text, first);
    // Shorter than the first text, so a write that did not cut the old file would leave a tail
    // behind.
    ASSERT_TRUE(URLDataWrite(path, "short"));
    ASSERT_TRUE(URLDataLoad(path, text));
    EXPECT_EQ(text, "short");
    EXPECT_EQ(URLDataLeftovers(root.Root(), "state.aupreset"), 0);
    ASSERT_TRUE(URLDataWrite(path, ""));
    ASSERT_TRUE(URLDataLoad(path, text));
    EXPECT_EQ(text, "");
}

// AU preset files of names up to the system's limit are written: the temporary's name is short.
TEST(URLDataTest, NamesUpToTheSystemsLimitAreWritten)
{
    CTempFolder root;
    for (std::size_t length : {240u, 249u, 255u})
    {
        SCOPED_TRACE(length);
        // The extension takes 9 characters, so 255 gives a stem of 246.
        const std::string name = std::string(length - 9, 'p') + ".aupreset";
        ASSERT_TRUE(URLDataWrite(root / name, "state"));
        EXPECT_EQ(URLDataRead(root / name), "state");
        EXPECT_EQ(URLDataLeftovers(root.Root(), name), 0);
        // The next round counts every name but its own, so this file has to go first.
        std::filesystem::remove(root / name);
    }
    SInt32 code = 0;
    // 247 + 9 = 256 characters, one more than the longest name that worked.
    EXPECT_FALSE(URLDataWrite(root / (std::string(247, 'p') + ".aupreset"), "state", &code));
    EXPECT_NE(code, 0);
    EXPECT_EQ(URLDataLeftovers(root.Root(), ""), 0);
}

TEST(URLDataTest, MissingFilesFoldersAndLargeFilesAreRefused)
{
    CTempFolder root;
    std::string text = "kept";
    SInt32 code = 0;
    EXPECT_FALSE(URLDataLoad(root / "missing", text, &code));
    EXPECT_EQ(code, kCFURLResourceNotFoundError);
    EXPECT_FALSE(URLDataLoad(root.MakeFolder("folder"), text, &code, true));
    EXPECT_NE(code, 0);
    // A sparse file one byte above 64 MB.
    const std::string large = root.MakeFile("large");
    ASSERT_EQ(truncate(large.c_str(), 64 * 1024 * 1024 + 1), 0);
    EXPECT_FALSE(URLDataLoad(large, text, &code));
    // Cut back to exactly 64 MB the same file is accepted, so the limit itself is still allowed.
    ASSERT_EQ(truncate(large.c_str(), 64 * 1024 * 1024), 0);
    EXPECT_TRUE(URLDataLoad(large, text));
    EXPECT_EQ(text.size(), 64u * 1024 * 1024);
    // The path names the folder made above; a write must neither succeed nor put a file in its
    // place.
    EXPECT_FALSE(URLDataWrite(root / "folder", "x", &code));
    EXPECT_TRUE(std::filesystem::is_directory(root / "folder"));
}

TEST(URLDataTest, AFailedWriteLeavesTheOldFile)
{
    CTempFolder root;
    const std::string path = root / "preset.aupreset";
    ASSERT_TRUE(URLDataWrite(path, "old"));
    {
        // A full disk: the new file cannot take the bytes.
        TestSupport::CFileSizeLimit limit(4);
        EXPECT_FALSE(URLDataWrite(path, "new and much longer"));
    }
    EXPECT_EQ(URLDataRead(path), "old");
    EXPECT_EQ(URLDataLeftovers(root.Root(), "preset.aupreset"), 0);
    EXPECT_FALSE(URLDataWrite(root / "no-folder/preset.aupreset", "new"));
}

TEST(URLDataTest, AWriteIntoAReadOnlyFolderLeavesTheOldFile)
{
    CTempFolder root;
    const std::string path = root / "preset.aupreset";
    ASSERT_TRUE(URLDataWrite(path, "old"));
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    // Without write permission on the folder no entry can be added or renamed in it, although the
    // old file itself stays writable.
    chmod(root.Root().c_str(), 0555);
    EXPECT_FALSE(URLDataWrite(path, "new"));
    // Given back before anything else, since entries cannot be deleted from a read-only folder.
    // The check above is an EXPECT so that this line runs even when it fails.
    chmod(root.Root().c_str(), 0755);
    EXPECT_EQ(URLDataRead(path), "old");
}

} // namespace

// CFURL: file URLs to and from POSIX paths, percent escapes and the "is package" property.

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks file URLs in both directions, from path to percent-encoded string and back, and then
// reads the package property from real folders on disk. FileURL starts from a path and ParsedURL
// from URL text, and the tests own what they return. URLText only reads a string, while TakeText
// also releases it. Null strings become "<null>", so a failed call shows up as a text mismatch
// instead of a crash.
std::string URLText(CFStringRef string)
{
    if (!string)
        return "<null>";
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer(static_cast<size_t>(size));
    CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8);
    return buffer.data();
}

// Meant for results of Copy and Create calls, whose reference the caller owns. The string from
// CFURLGetString is borrowed and must go through URLText, or the URL would lose a reference it
// still needs.
std::string TakeText(CFStringRef string)
{
    std::string text = URLText(string);
    if (string)
        CFRelease(string);
    return text;
}

// Returns an owned URL, or null when the path is empty. The path string is released here because
// only this function holds that reference.
CFURLRef FileURL(const std::string& path, bool isDirectory = false)
{
    CFStringRef text = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, isDirectory);
    CFRelease(text);
    return url;
}

// The length is passed explicitly, so an empty string arrives as zero bytes. The null argument
// means there is no base URL.
CFURLRef ParsedURL(const std::string& text)
{
    return CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, nullptr);
}

std::string FileSystemRepresentation(CFURLRef url)
{
    UInt8 buffer[1024];
    // The call fails for URLs that name no local file. "<failed>" cannot be mistaken for an
    // absolute path, which starts with a slash.
    if (!CFURLGetFileSystemRepresentation(url, true, buffer, sizeof(buffer)))
        return "<failed>";
    return reinterpret_cast<char*>(buffer);
}

} // namespace

TEST(CFURLTest, FilePathsRoundTripThroughPercentEncodedStrings)
{
    struct Case
    {
        const char* path;
        const char* url;
    };
    // A literal % must become %25, otherwise decoding would read it as the start of an escape.
    // Non-ASCII characters are escaped byte by byte, so é gives %C3%A9, while the punctuation in
    // the "keep" row stays as it is.
    const Case cases[] = {
        {"/Users/x/My File.wav", "file:///Users/x/My%20File.wav"},
        {"/tmp/caf\xC3\xA9/\xE9\x9F\xB3.aif", "file:///tmp/caf%C3%A9/%E9%9F%B3.aif"},
        {"/a/100%#?[x]", "file:///a/100%25%23%3F%5Bx%5D"},
        {"/keep-._~!$&'()*+,;=:@", "file:///keep-._~!$&'()*+,;=:@"},
        {"/", "file:///"},
    };
    for (const Case& c : cases)
    {
        CFURLRef url = FileURL(c.path);
        ASSERT_NE(url, nullptr) << c.path;
        EXPECT_EQ(CFGetTypeID(url), CFURLGetTypeID());
        EXPECT_EQ(URLText(CFURLGetString(url)), c.url);
        EXPECT_EQ(TakeText(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), c.path);
        EXPECT_EQ(FileSystemRepresentation(url), c.path);
        CFRelease(url);

        // Back from the string, as read from a pasteboard.
        CFURLRef parsed = ParsedURL(c.url);
        ASSERT_NE(parsed, nullptr) << c.url;
        EXPECT_EQ(TakeText(CFURLCopyFileSystemPath(parsed, kCFURLPOSIXPathStyle)), c.path);
        CFRelease(parsed);
    }
}

TEST(CFURLTest, DirectoriesAndRelativePaths)
{
    CFURLRef folder = FileURL("/tmp/folder", true);
    // The directory flag adds a trailing slash to the URL. CFURLCopyPath keeps that slash, but the
    // file system path drops it.
    EXPECT_EQ(URLText(CFURLGetString(folder)), "file:///tmp/folder/");
    EXPECT_EQ(TakeText(CFURLCopyFileSystemPath(folder, kCFURLPOSIXPathStyle)), "/tmp/folder");
    EXPECT_EQ(TakeText(CFURLCopyPath(folder)), "/tmp/folder/");
    CFRelease(folder);

    // With a null buffer getcwd allocates the result, so it has to be freed. A relative path is
    // completed with this working directory.
    char* cwd = getcwd(nullptr, 0);
    CFURLRef relative = FileURL("sub dir/file");
    EXPECT_EQ(TakeText(CFURLCopyFileSystemPath(relative, kCFURLPOSIXPathStyle)),
              std::string(cwd) + "/sub dir/file");
    free(cwd);
    CFRelease(relative);

    const char raw[] = "/raw/bytes path";
    // The length of 9 covers "/raw/byte" and stops before the "s", which shows that the count is
    // obeyed rather than the NUL.
    CFURLRef fromBytes =
        CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(raw), 9, false);
    EXPECT_EQ(URLText(CFURLGetString(fromBytes)), "file:///raw/byte");
    CFRelease(fromBytes);

    EXPECT_EQ(FileURL(""), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, nullptr, kCFURLPOSIXPathStyle, false), nullptr);
    CFStringRef windows = CFSTR("C:\\x");
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, windows, kCFURLWindowsPathStyle, false), nullptr);
}

TEST(CFURLTest, URLStringsAreValidated)
{
    // In order: empty text, a raw space, an escape cut short, an escape with non-hex digits, and
    // bytes outside ASCII that were not escaped.
    const char* invalid[] = {"", "file:///with space", "file:///bad%2", "file:///bad%zz", "file:///caf\xC3\xA9"};
    for (const char* text : invalid)
        EXPECT_EQ(ParsedURL(text), nullptr) << text;

    CFURLRef web = ParsedURL("https://example.invalid/a%20b?q=1#top");
    ASSERT_NE(web, nullptr);
    // The path keeps its escapes and excludes the query and the fragment.
    EXPECT_EQ(TakeText(CFURLCopyPath(web)), "/a%20b");
    EXPECT_EQ(CFURLCopyFileSystemPath(web, kCFURLPOSIXPathStyle), nullptr) << "not a file URL";
    EXPECT_EQ(FileSystemRepresentation(web), "<failed>");
    CFRelease(web);

    // An explicit localhost and a missing host both mean this machine, and the scheme is matched
    // without regard to case.
    for (const char* text : {"file://localhost/tmp/x", "FILE:/tmp/x"})
    {
        CFURLRef url = ParsedURL(text);
        EXPECT_EQ(TakeText(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), "/tmp/x") << text;
        CFRelease(url);
    }
    // A file URL naming another host parses, but it has no path on this machine.
    CFURLRef remote = ParsedURL("file://server/tmp/x");
    EXPECT_EQ(CFURLCopyFileSystemPath(remote, kCFURLPOSIXPathStyle), nullptr);
    CFRelease(remote);

    CFURLRef base = ParsedURL("file:///base/");
    EXPECT_EQ(CFURLCreateWithString(nullptr, CFSTR("x"), base), nullptr) << "base URLs are not supported";
    CFRelease(base);
}

TEST(CFURLTest, ReplacingPercentEscapes)
{
    CFURLRef url = FileURL("/Library/Audio/Plug-Ins/Components/My Unit \xC3\xA9.component", true);
    CFStringRef path = CFURLCopyPath(url);
    EXPECT_EQ(URLText(path), "/Library/Audio/Plug-Ins/Components/My%20Unit%20%C3%A9.component/");
    // The last argument lists characters whose escapes stay. An empty list decodes everything, a
    // space keeps %20 while %C3%A9 still becomes é, and null leaves the whole string as it was.
    EXPECT_EQ(TakeText(CFURLCreateStringByReplacingPercentEscapes(nullptr, path, CFSTR(""))),
              "/Library/Audio/Plug-Ins/Components/My Unit \xC3\xA9.component/");
    EXPECT_EQ(TakeText(CFURLCreateStringByReplacingPercentEscapes(nullptr, path, CFSTR(" "))),
              "/Library/Audio/Plug-Ins/Components/My%20Unit%20\xC3\xA9.component/");
    EXPECT_EQ(TakeText(CFURLCreateStringByReplacingPercentEscapes(nullptr, path, nullptr)), URLText(path));
    // %C3 decodes to a lone UTF-8 lead byte, which cannot form a string. The %4 below fails
    // earlier, because an escape needs two digits.
    EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapes(nullptr, CFSTR("%C3"), CFSTR("")), nullptr)
        << "not UTF-8 once decoded";
    EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapes(nullptr, CFSTR("%4"), CFSTR("")), nullptr);
    CFRelease(path);
    CFRelease(url);
}

namespace {

// Gives a test its own temporary folder and helpers that take names relative to it. SetUp must
// fill root before any helper runs, since they build absolute paths from it.
class CFURLPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = m_TemporaryFolder.Path();
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"cfurl-package"};

    // mkdir creates one level only, so a parent has to be made before its children. The ASSERT
    // macros return from the enclosing function and therefore need it to be void.
    void MakeFolder(const std::string& relative) const { ASSERT_EQ(mkdir((root + "/" + relative).c_str(), 0700), 0); }
    void MakeFile(const std::string& relative) const
    {
        FILE* file = fopen((root + "/" + relative).c_str(), "w");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }

    // -1 when the property cannot be read, else 0 or 1.
    int IsPackage(const std::string& relative) const
    {
        CFURLRef url = FileURL(root + "/" + relative);
        // Both outputs start with non-null values, so the checks below notice if the call leaves
        // them unwritten.
        CFTypeRef value = kCFBooleanTrue;
        CFErrorRef error = reinterpret_cast<CFErrorRef>(1);
        Boolean read = CFURLCopyResourcePropertyForKey(url, kCFURLIsPackageKey, &value, &error);
        CFRelease(url);
        // Expected even when the property cannot be read: a missing file gives false with a null
        // error.
        EXPECT_EQ(error, nullptr);
        if (!read)
        {
            EXPECT_EQ(value, nullptr);
            return -1;
        }
        EXPECT_EQ(CFGetTypeID(value), CFBooleanGetTypeID());
        int answer = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
        // The property value comes back as an owned reference, so it is released once the answer
        // has been taken out.
        CFRelease(value);
        return answer;
    }

    std::string root;
};

} // namespace

TEST_F(CFURLPackage, BundleExtensionsAndInfoPlistMarkPackages)
{
    MakeFolder("Synth.component");
    MakeFolder("Effect.VST3");
    MakeFolder("Plain folder");
    MakeFolder("Odd bundle");
    MakeFolder("Odd bundle/Contents");
    MakeFile("Odd bundle/Contents/Info.plist");
    MakeFile("file.app");
    MakeFolder(".app");
    // The link points at a real package, yet the table expects 0 for it: the link itself is
    // judged, not its target.
    ASSERT_EQ(symlink((root + "/Synth.component").c_str(), (root + "/Link.component").c_str()), 0);

    struct Case
    {
        const char* name;
        int expected;
    };
    // "Effect.VST3" shows that the extension matches in any case, and "Odd bundle" counts through
    // its Contents/Info.plist alone. "file.app" is a regular file and ".app" has nothing before
    // the extension, so neither is a package.
    const Case cases[] = {
        {"Synth.component", 1}, {"Effect.VST3", 1},    {"Plain folder", 0},    {"Odd bundle", 1},
        {"file.app", 0},        {".app", 0},           {"Link.component", 0},  {"missing.bundle", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPackage(c.name), c.expected) << c.name;
}

TEST_F(CFURLPackage, OtherKeysAndURLsAreNotRead)
{
    CFURLRef url = FileURL(root);
    CFTypeRef value = nullptr;
    EXPECT_FALSE(CFURLCopyResourcePropertyForKey(url, CFSTR("NSURLIsDirectoryKey"), &value, nullptr));
    EXPECT_EQ(value, nullptr);
    // The key is written out as text here instead of using kCFURLIsPackageKey.
    EXPECT_TRUE(CFURLCopyResourcePropertyForKey(url, CFSTR("NSURLIsPackageKey"), &value, nullptr))
        << "keys compare by text";
    CFRelease(url);

    // The .app ending does not matter, since a web URL has no file to examine.
    CFURLRef web = ParsedURL("https://example.invalid/x.app");
    EXPECT_FALSE(CFURLCopyResourcePropertyForKey(web, kCFURLIsPackageKey, &value, nullptr));
    CFRelease(web);
}

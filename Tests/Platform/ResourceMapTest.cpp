// Bundle resource maps through the Resource Manager calls.

#include <gtest/gtest.h>

#include <Carbon/Carbon.h>
#include <CoreFoundation/CoreFoundation.h>

#include "Platform/AUHostTestBundles.h"
#include "Platform/AUTestUnits.h"

#include <string>
#include <vector>

namespace {

using AUHostTest::CTempFolder;

// Packs resources into a map file inside a temporary bundle, opens it through CFBundle and reads
// it with the Resource Manager. SResourceEntry rows pass through ResourceMapFile, and
// ResourceMapBundle puts the result on disk. One test follows a good map from opening to closing,
// the next damages single bytes, and the last is separate and ties the main event loop to the main
// run loop.
constexpr ResType kThng = AUTest::Code("thng");
constexpr ResType kStrType = AUTest::Code("STR ");

struct SResourceEntry
{
    ResType type;
    ResID id;
    std::string bytes;
};

// Writes the lowest bytes of value, most significant first: 0x0102 in 2 bytes gives 01 02. At most
// 4 bytes, since a larger shift of a 32-bit value is undefined.
void ResourceMapAppend(std::string& out, uint32_t value, int bytes)
{
    for (int i = bytes; i-- > 0;)
        out += static_cast<char>(value >> (8 * i));
}

// Layout: 4 bytes of magic and a 4-byte count, then for each entry a 4-byte type, a 2-byte id, a
// 4-byte size and the bytes. The damage test relies on these offsets.
std::string ResourceMapFile(const std::vector<SResourceEntry>& entries)
{
    std::string out = "VRMP";
    ResourceMapAppend(out, static_cast<uint32_t>(entries.size()), 4);
    for (const SResourceEntry& entry : entries)
    {
        ResourceMapAppend(out, entry.type, 4);
        ResourceMapAppend(out, static_cast<uint16_t>(entry.id), 2);
        ResourceMapAppend(out, static_cast<uint32_t>(entry.bytes.size()), 4);
        out += entry.bytes;
    }
    return out;
}

// A bundle folder with the map file (none when empty).
CFBundleRef ResourceMapBundle(const CTempFolder& root, const std::string& name, const std::string& map)
{
    // Made even without a map, so that the bundle exists and only its map is absent.
    const std::string path = root.MakeFolder(name + ".component/Contents/Resources");
    if (!map.empty())
        root.MakeFile(name + ".component/Contents/Resources/Resources.map", map);
    CFURLRef url = AUHostTest::FolderURL(root / (name + ".component"));
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    return bundle;
}

TEST(ResourceMapTest, TwoThngResourcesGiveTwoLockedHandlesOfTheirSizes)
{
    CTempFolder root;
    const std::string first(12, '\1');
    const std::string second(20, '\2');
    CFBundleRef bundle = ResourceMapBundle(
        root, "Two", ResourceMapFile({{kThng, 128, first}, {kStrType, 1, "other"}, {kThng, 129, second}}));
    ASSERT_NE(bundle, nullptr);
    const CFBundleRefNum map = CFBundleOpenBundleResourceMap(bundle);
    ASSERT_NE(map, -1);
    // The Count1 and Get1 calls look only in the current resource file.
    UseResFile(static_cast<ResFileRefNum>(map));
    EXPECT_EQ(CurResFile(), map);
    ASSERT_EQ(Count1Resources(kThng), 2);
    EXPECT_EQ(Count1Resources(kStrType), 1);
    EXPECT_EQ(Count1Resources(AUTest::Code("none")), 0);
    std::vector<Handle> handles;
    // Resource indexes start at 1, so 0 and 3 are out of range below. The STR entry between the
    // two must be skipped.
    for (ResourceIndex i = 1; i <= 2; ++i)
    {
        Handle h = Get1IndResource(kThng, i);
        ASSERT_NE(h, nullptr);
        HLock(h);
        // 0x80 is the lock bit of the handle state.
        EXPECT_EQ(HGetState(h) & 0x80, 0x80);
        handles.push_back(h);
    }
    EXPECT_EQ(GetHandleSize(handles[0]), 12);
    EXPECT_EQ(GetHandleSize(handles[1]), 20);
    EXPECT_EQ(std::string(*handles[1], 20), second);
    EXPECT_EQ(Get1IndResource(kThng, 3), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    EXPECT_EQ(Get1IndResource(kThng, 0), nullptr);
    for (Handle h : handles)
    {
        HUnlock(h);
        EXPECT_EQ(HGetState(h), 0);
        ReleaseResource(h);
    }
    CFBundleCloseBundleResourceMap(bundle, map);
    EXPECT_EQ(Count1Resources(kThng), 0);
    CFRelease(bundle);
}

// The valid map is 8 + 10 + 16 = 34 bytes.
TEST(ResourceMapTest, MissingOrBadMapsGiveNoMap)
{
    CTempFolder root;
    std::string valid = ResourceMapFile({{kThng, 1, std::string(16, 'x')}});
    std::string wrongMagic = valid;
    wrongMagic[0] = 'X';
    std::string countTooLarge = valid;
    // Byte 7 is the low byte of the count, which now claims 9 entries instead of 1.
    countTooLarge[7] = 9;
    std::string sizeTooLarge = valid;
    // Byte 17 is the low byte of the entry's size: 17 where 16 bytes follow.
    sizeTooLarge[17] = 17;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"none", ""},
        {"truncated", valid.substr(0, valid.size() - 1)},
        {"header only", valid.substr(0, 6)},
        {"wrong magic", wrongMagic},
        {"count beyond the file", countTooLarge},
        {"size beyond the file", sizeTooLarge},
    };
    int n = 0;
    for (const auto& [name, map] : cases)
    {
        SCOPED_TRACE(name);
        CFBundleRef bundle = ResourceMapBundle(root, "Bad" + std::to_string(n++), map);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(CFBundleOpenBundleResourceMap(bundle), -1);
        CFRelease(bundle);
    }
    // The undamaged map opens, so the refusals above come from the damage.
    CFBundleRef good = ResourceMapBundle(root, "Good", valid);
    const CFBundleRefNum map = CFBundleOpenBundleResourceMap(good);
    EXPECT_NE(map, -1);
    CFBundleCloseBundleResourceMap(good, map);
    CFRelease(good);
}

TEST(ResourceMapTest, TheMainEventLoopIsTheMainRunLoop)
{
    EventLoopRef loop = GetMainEventLoop();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(GetMainEventLoop(), loop);
    EXPECT_EQ(GetCFRunLoopFromEventLoop(loop), static_cast<CFTypeRef>(CFRunLoopGetMain()));
    EXPECT_EQ(GetCFRunLoopFromEventLoop(nullptr), nullptr);
}

} // namespace

// Plug-in bundle loading: the probe module in its three layouts, first use decided once per
// bundle (concurrent opens included), failures that leave nothing retained, function look-up.

#include "Vantry/Audio/PluginHost/PluginBundle.h"

#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace PluginHost = Vantry::Audio::PluginHost;

using ProbeAnswer = int (*)();

// The build passes the folder of the probe modules in as a macro; the tests append the name of a
// layout.
const std::string kProbeBundles = VANTRY_TEST_BUNDLES;

// The caller keeps the error. The description is a copy that has to be released here, and its text
// must be taken over into the string before that.
std::string ProbeErrorText(CFErrorRef error)
{
    CFStringRef description = CFErrorCopyDescription(error);
    // Core Foundation may answer null when it cannot give direct access to the characters, and the
    // text is then empty.
    const char* pText = CFStringGetCStringPtr(description, kCFStringEncodingUTF8);
    std::string text = pText ? pText : "";
    CFRelease(description);
    return text;
}

// A copy of the probe bundle at a path of its own, so that no other test has opened it.
struct CProbeCopyFixture : public ::testing::Test
{
    // A bundle is a folder tree, so it takes a recursive copy.
    CProbeCopyFixture()
    {
        std::filesystem::copy(kProbeBundles + "/Probe.bundle", folder / "Probe.bundle",
                              std::filesystem::copy_options::recursive);
    }

    FileSystemTest::CTempFolder folder;
    // Declared after folder because it is built from it, and members are initialised in the order
    // of their declaration.
    const std::string path = folder / "Probe.bundle";
};

TEST(PluginBundle, ProbeLoadsInEachLayout)
{
    for (const char* layout : {"Probe.bundle", "Probe.vst3", "Probe.so"})
    {
        const std::string path = kProbeBundles + "/" + layout;
        CFErrorRef error = nullptr;
        CFBundleRef bundle = PluginHost::LoadBundle(path.c_str(), nullptr, &error);
        // The error is read for the message only if one was set.
        ASSERT_NE(bundle, nullptr) << layout << ": " << (error ? ProbeErrorText(error) : "");
        EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle)) << layout;
        auto answer = reinterpret_cast<ProbeAnswer>(PluginHost::GetBundleFunction(bundle, "VantryProbeAnswer"));
        ASSERT_NE(answer, nullptr) << layout;
        EXPECT_EQ(answer(), 42) << layout;
        // An unknown name and a null name both give null, so callers need to check only the
        // result.
        EXPECT_EQ(PluginHost::GetBundleFunction(bundle, "NoSuchFunction"), nullptr) << layout;
        EXPECT_EQ(PluginHost::GetBundleFunction(bundle, nullptr), nullptr) << layout;
        PluginHost::ReleaseCFObject(bundle);
    }
    EXPECT_EQ(PluginHost::GetBundleFunction(nullptr, "VantryProbeAnswer"), nullptr);
    // Null is accepted here, unlike in CFRelease, which must not be given null.
    PluginHost::ReleaseCFObject(nullptr);
}

// The module handle is the loader's own: symbols resolve through it, and it is the handle a
// look-up of the resident executable answers.
TEST(PluginBundle, ModuleHandleOfEachLayout)
{
    for (const char* layout : {"Probe.bundle", "Probe.vst3", "Probe.so"})
    {
        const std::string path = kProbeBundles + "/" + layout;
        CFBundleRef bundle = PluginHost::LoadBundle(path.c_str());
        ASSERT_NE(bundle, nullptr) << layout;
        void* handle = PluginHost::GetBundleModuleHandle(bundle);
        ASSERT_NE(handle, nullptr) << layout;
        // The loader's own look-up and the bundle's must reach the same address, which shows that
        // the handle belongs to this module and not to another copy.
        EXPECT_EQ(dlsym(handle, "VantryProbeAnswer"), PluginHost::GetBundleFunction(bundle, "VantryProbeAnswer"))
            << layout;
        // Asking again gives the same handle.
        EXPECT_EQ(PluginHost::GetBundleModuleHandle(bundle), handle) << layout;
        PluginHost::ReleaseCFObject(bundle);
    }
    EXPECT_EQ(PluginHost::GetBundleModuleHandle(nullptr), nullptr);
}

// Needs the private copy: a bundle that another test had already loaded would still be loaded
// here.
TEST_F(CProbeCopyFixture, NoModuleHandleBeforeLoading)
{
    CFStringRef text = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, true);
    // Creating the bundle directly through Core Foundation reads its folder but does not load its
    // code, which is the state this test needs.
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
    EXPECT_EQ(PluginHost::GetBundleModuleHandle(bundle), nullptr);
    CFRelease(bundle);
    CFRelease(url);
    CFRelease(text);
}

// The probe counts its own calls. Going from 1 to 2 across the two opens shows that both reach one
// loaded module with one set of variables.
TEST_F(CProbeCopyFixture, SecondOpenIsNoFirstUseAndReachesTheSameCode)
{
    bool firstUse = false;
    CFBundleRef bundle = PluginHost::LoadBundle(path.c_str(), &firstUse);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(firstUse);
    auto count = reinterpret_cast<ProbeAnswer>(PluginHost::GetBundleFunction(bundle, "VantryProbeCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);

    // Another spelling of the same path is the same bundle.
    const std::string again = folder / "./Probe.bundle/";
    // The flag is still true from the first open, so the call has to write false into it. Core
    // Foundation gives the same object for the same bundle, hence the equal pointers.
    CFBundleRef same = PluginHost::LoadBundle(again.c_str(), &firstUse);
    EXPECT_EQ(same, bundle);
    EXPECT_FALSE(firstUse);
    auto countAgain = reinterpret_cast<ProbeAnswer>(PluginHost::GetBundleFunction(same, "VantryProbeCount"));
    EXPECT_EQ(countAgain, count);
    EXPECT_EQ(countAgain(), 2);
    // The module stays: each open keeps one retain of its own.
    const CFIndex retains = CFGetRetainCount(bundle);
    PluginHost::ReleaseCFObject(same);
    PluginHost::ReleaseCFObject(bundle);
    // Both references of the test are gone by now. The pointer may still be used only because the
    // retains kept by the two opens hold the bundle.
    EXPECT_EQ(CFGetRetainCount(bundle), retains - 2);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
}

// Opens at once from several threads: exactly one sees first use.
TEST_F(CProbeCopyFixture, ConcurrentOpensSeeOneFirstUse)
{
    constexpr int kThreads = 8;
    // No thread goes on until all eight have arrived, so the opens really overlap instead of
    // running one after the other.
    std::latch start(kThreads);
    std::atomic<int> firstUses{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            // Each thread has a flag of its own; only the atomic totals are shared.
            bool firstUse = false;
            CFBundleRef bundle = PluginHost::LoadBundle(path.c_str(), &firstUse);
            if (bundle != nullptr)
            {
                opened.fetch_add(1);
                PluginHost::ReleaseCFObject(bundle);
            }
            if (firstUse)
                firstUses.fetch_add(1);
        });
    // The totals are final only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(opened.load(), kThreads);
    EXPECT_EQ(firstUses.load(), 1);
}

TEST(PluginBundle, FailuresGiveNullAndKeepNothing)
{
    FileSystemTest::CTempFolder folder;
    // This bundle has no Info.plist, so nothing names an executable.
    folder.MakeFolder("Plain.bundle");
    // This one gets as far as the loader: the executable is named and exists, but its content
    // cannot be loaded.
    folder.MakeFile("Garbage.bundle/Contents/Info.plist",
                    "<plist><dict><key>CFBundleExecutable</key><string>Garbage</string></dict></plist>");
    folder.MakeFile("Garbage.bundle/Contents/MacOS/Garbage", "not a shared object");
    // Here the Info.plist names an executable, but the folder for it stays empty.
    folder.MakeFolder("Missing.bundle/Contents/MacOS");
    folder.MakeFile("Missing.bundle/Contents/Info.plist",
                    "<plist><dict><key>CFBundleExecutable</key><string>Missing</string></dict></plist>");
    const std::string notes = folder.MakeFile("notes.so", "not a shared object");
    // Each case stops at a different step, from the path itself to the loading of the code, and
    // the expected words tell the steps apart.
    struct SCase
    {
        const char* what;
        std::string path;
        bool isFolder;      // a bundle exists, whose retain count must come back
        const char* says;   // in the error's description; null: no error
    };
    const SCase cases[] = {
        {"empty path", "", false, nullptr},
        {"missing folder", folder / "Nowhere.bundle", false, "no plug-in bundle"},
        {"folder without executable", folder / "Plain.bundle", true, "names no executable"},
        {"executable file missing", folder / "Missing.bundle", true, "does not exist"},
        {"executable that does not load", folder / "Garbage.bundle", true, "could not be loaded"},
        {"file that is no shared object", notes, false, "no plug-in bundle"},
        {"path that is not UTF-8", folder / "Bad\xff\xfe.bundle", false, "not a valid UTF-8"},
    };
    for (const SCase& c : cases)
    {
        // For a folder that forms a bundle, the test holds a reference of its own during the call.
        // Since Core Foundation shares one object per bundle, a retain left behind by LoadBundle
        // would show in its count.
        CFBundleRef existing = nullptr;
        CFIndex retains = 0;
        if (c.isFolder)
        {
            CFURLRef url = CFURLCreateFromFileSystemRepresentation(
                nullptr, reinterpret_cast<const UInt8*>(c.path.data()), static_cast<CFIndex>(c.path.size()), true);
            existing = CFBundleCreate(nullptr, url);
            CFRelease(url);
            ASSERT_NE(existing, nullptr) << c.what;
            retains = CFGetRetainCount(existing);
        }
        // Set to true beforehand, so that a failing call has to clear it.
        bool firstUse = true;
        CFErrorRef error = nullptr;
        EXPECT_EQ(PluginHost::LoadBundle(c.path.c_str(), &firstUse, &error), nullptr) << c.what;
        EXPECT_FALSE(firstUse) << c.what;
        // An empty path is refused without an error object, so callers cannot count on one
        // whenever the result is null.
        if (c.says == nullptr)
        {
            EXPECT_EQ(error, nullptr) << c.what;
        }
        else
        {
            ASSERT_NE(error, nullptr) << c.what;
            EXPECT_NE(ProbeErrorText(error).find(c.says), std::string::npos) << c.what << ": " << ProbeErrorText(error);
            // An error that was handed out belongs to the caller, who releases it.
            CFRelease(error);
        }
        if (existing != nullptr)
        {
            EXPECT_EQ(CFGetRetainCount(existing), retains) << c.what;
            // The failure must not leave the code loaded either.
            EXPECT_FALSE(CFBundleIsExecutableLoaded(existing)) << c.what;
            CFRelease(existing);
        }
    }
    // A null path is treated like the empty one, and a caller may leave out the error argument.
    bool firstUse = true;
    EXPECT_EQ(PluginHost::LoadBundle(nullptr, &firstUse), nullptr);
    EXPECT_FALSE(firstUse);
}

} // namespace

// CFBundle: folders on disk, their info dictionary, executable and resources, loading with
// the loader's message on failure.

#include <gtest/gtest.h>

#include "Platform/AUHostTestBundles.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

using namespace AUHostTest;

namespace {

// Exercises CFBundle against real folders and shared objects laid out in a temporary folder, and
// against the running program itself. A test writes a bundle, opens it by URL with CFBundleCreate,
// then checks the info dictionary, the URLs derived from it and the functions found in its
// executable. Creating a bundle does not load its code: that happens on an explicit load call or
// on the first function lookup. Results of Create and Copy calls are owned by the test and
// released, while Get results are only borrowed. The fixture's temporary folder is new for each
// test, so bundle names need to differ only within one test.
struct CBundleFixture : public ::testing::Test
{
    // A bundle whose executable is module A.
    CFBundleRef Make(const std::string& name, const std::string& module, const std::string& executable)
    {
        const std::string path = MakeBundle(root, "Bundles", name, InfoPlist(executable, {}, "com.example." + name),
                                            module);
        CFURLRef url = FolderURL(path);
        CFBundleRef bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        return bundle;
    }

    // Turns the error's copied description into a std::string and releases the copy. The error
    // itself stays with the caller, who may call this more than once before releasing it.
    std::string Describe(CFErrorRef error)
    {
        CFStringRef description = CFErrorCopyDescription(error);
        std::string text = Text(description);
        CFRelease(description);
        return text;
    }

    CTempFolder root;
};

TEST_F(CBundleFixture, InfoDictionaryExecutableAndResources)
{
    CFBundleRef bundle = Make("Info", ModuleA(), "Info");
    ASSERT_NE(bundle, nullptr);
    // Expected URLs are built from the path as Real gives it, because the bundle does not report
    // the spelling it was opened with.
    const std::string path = Real(root / "Bundles/Info.component");
    EXPECT_EQ(Text(CFBundleGetIdentifier(bundle)), "com.example.Info");
    CFDictionaryRef info = CFBundleGetInfoDictionary(bundle);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(info, kCFBundleExecutableKey), CFSTR("Info")));
    // Compares pointers, not contents: both ways of asking must hand out the very same stored
    // value.
    EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleExecutableKey),
              CFDictionaryGetValue(info, kCFBundleExecutableKey));
    EXPECT_EQ(CFGetTypeID(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("AudioComponents"))), CFArrayGetTypeID());

    CFURLRef executable = CFBundleCopyExecutableURL(bundle);
    EXPECT_EQ(PathOf(executable), path + "/Contents/MacOS/Info");
    CFRelease(executable);
    CFURLRef resources = CFBundleCopyResourcesDirectoryURL(bundle);
    EXPECT_EQ(PathOf(resources), path + "/Contents/Resources");
    CFRelease(resources);
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    EXPECT_EQ(PathOf(url), path);
    CFRelease(url);

    // One bundle object per folder.
    CFURLRef again = FolderURL(root / "Bundles/./Info.component");
    // The extra "./" spells the same folder differently, so a match on the raw URL text would miss
    // it. The second create still hands out a reference of its own, hence one release for each
    // create call.
    CFBundleRef same = CFBundleCreate(nullptr, again);
    CFRelease(again);
    EXPECT_EQ(same, bundle);
    CFRelease(same);
    CFRelease(bundle);
}

TEST_F(CBundleFixture, LoadsTheExecutableAndFindsFunctions)
{
    CFBundleRef bundle = Make("Load", ModuleA(), "Load");
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
    CFErrorRef error = nullptr;
    ASSERT_TRUE(CFBundleLoadExecutableAndReturnError(bundle, &error));
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
    void* factory = CFBundleGetFunctionPointerForName(bundle, CFSTR("VantryTestGainFactory"));
    ASSERT_NE(factory, nullptr);
    // dladdr returns 0 on failure and otherwise names the file an address was loaded from. This
    // shows that the factory comes from the copy inside the bundle and not from module A at its
    // original place.
    Dl_info info{};
    ASSERT_NE(dladdr(factory, &info), 0);
    EXPECT_EQ(Real(info.dli_fname), Real(root / "Bundles/Load.component/Contents/MacOS/Load"));
    // An unknown name gives null even though the executable is loaded, so callers must check the
    // pointer before calling it.
    EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("NoSuchFunction")), nullptr);
    // Local symbols: the module's functions are not visible to the process as a whole.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "VantryTestModuleMarker"), nullptr);
    CFRelease(bundle);
}

TEST_F(CBundleFixture, LoadFailuresCarryTheReason)
{
    struct SCase
    {
        const char* what;
        std::string module;     // the file copied as executable ("" for none)
        std::string executable; // the CFBundleExecutable value
        const char* says;
    };
    const std::string garbage = root.MakeFile("garbage.bin", "not a shared object at all");
    // A sound shared object that needs a library there is none of: the C library's maths
    // library as this process loaded it, its need of the C library renamed.
    Dl_info maths{};
    // cbrt is overloaded in cmath, so the cast to double (*)(double) picks one function whose
    // address can be taken. Any address inside the maths library would do, as only the file name
    // is used.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&cbrt)), &maths), 0);
    std::ifstream moduleFile(maths.dli_fname, std::ios::binary);
    std::string needing((std::istreambuf_iterator<char>(moduleFile)), std::istreambuf_iterator<char>());
    // The explicit length 10 keeps the terminating zero: nine characters plus one. Without it the
    // constructor would stop at the zero, and the search could also match the start of a longer
    // name.
    const std::string libc("libc.so.6\0", 10);
    ASSERT_NE(needing.find(libc), std::string::npos);
    // The new name has the same 10 bytes as the old one, so nothing in the file moves and its
    // offsets stay valid. A name of another length would damage the file and test a different
    // failure.
    needing.replace(needing.find(libc), libc.size(), std::string("libq.so.6\0", 10));
    const std::string needy = root.MakeFile("needy.so", needing);
    // The order matters: the position of a case becomes the number in its folder name, and the
    // check after the loop opens Broken4, the fifth entry. The cut file keeps the first half of a
    // real library, so it still begins as an ELF file and must be told apart from the garbage
    // text.
    const SCase cases[] = {
        {"no executable file", "", "Missing", "does not exist"},
        {"no executable key", ModuleA(), "", "names no executable"},
        {"not loadable", garbage, "Garbage", "could not be loaded: it is not an ELF file"},
        {"cut short", root.MakeFile("cut.so", needing.substr(0, needing.size() / 2)), "Cut",
         "could not be loaded: it is cut short"},
        {"a library missing", needy, "Needy", "could not be loaded"},
    };
    int n = 0;
    for (const SCase& c : cases)
    {
        const std::string name = "Broken" + std::to_string(n++);
        // No module is given here because the executable is copied by hand below, and the first
        // case must stay without one.
        const std::string path = MakeBundle(root, "Bundles", name, InfoPlist(c.executable, {}), "");
        // With no executable named in the info dictionary the file is still put there, as
        // "Unnamed". The load then has to fail for the missing name and not for a missing file.
        if (!c.module.empty())
            std::filesystem::copy_file(c.module,
                                       path + "/Contents/MacOS/" + (c.executable.empty() ? "Unnamed" : c.executable));
        CFURLRef url = FolderURL(path);
        CFBundleRef bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        // A bundle with a broken executable can still be created; the fault shows only on loading.
        ASSERT_NE(bundle, nullptr) << c.what;
        CFErrorRef error = nullptr;
        EXPECT_FALSE(CFBundleLoadExecutableAndReturnError(bundle, &error)) << c.what;
        // A failed load hands over an error that the caller must release. The ASSERT stops the
        // test before Describe would be given null.
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_NE(Describe(error).find(c.says), std::string::npos) << c.what << ": " << Describe(error);
        CFRelease(error);
        EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
        // A lookup after the failed load must also end in null, and leave the bundle usable enough
        // to be released.
        EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("VantryTestGainFactory")), nullptr);
        CFRelease(bundle);
    }
    // The loader's own message is passed on.
    const std::string path = root / "Bundles/Broken4.component";
    // Broken4 is the folder of the "a library missing" case. Its bundle was released in the loop,
    // so it is opened and loaded again here to get a new error.
    CFURLRef url = FolderURL(path);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    CFErrorRef error = nullptr;
    CFBundleLoadExecutableAndReturnError(bundle, &error);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(Describe(error).find("libq.so.6: cannot open shared object file"), std::string::npos)
        << Describe(error);
    CFRelease(error);
    CFRelease(bundle);
}

TEST_F(CBundleFixture, FoldersWithoutInfoOrThatDoNotExist)
{
    root.MakeFolder("Plain.bundle");
    CFURLRef url = FolderURL(root / "Plain.bundle");
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    // Without an Info.plist the dictionary is empty but not null, so callers can query it without
    // a check of their own.
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
    EXPECT_EQ(CFBundleGetIdentifier(bundle), nullptr);
    // There is nothing to release here, since the expected result of the copy is null.
    EXPECT_EQ(CFBundleCopyExecutableURL(bundle), nullptr);
    CFRelease(bundle);

    // The dict and plist elements are never closed, so the file cannot be parsed. That counts the
    // same as having no info: the bundle exists and its dictionary is empty.
    root.MakeFile("Bad.bundle/Contents/Info.plist", "<plist><dict><key>a</key>");
    url = FolderURL(root / "Bad.bundle");
    bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
    CFRelease(bundle);

    url = FolderURL(root / "Missing.bundle");
    EXPECT_EQ(CFBundleCreate(nullptr, url), nullptr);
    CFRelease(url);
}

// The Linux module layout: Contents/<machine>-linux/<folder name without extension>.so.
TEST_F(CBundleFixture, LinuxModuleLayoutWhenThereIsNoMacOSExecutable)
{
    // uname returns 0 on success. A machine field of "x86_64", for example, makes the folder name
    // "x86_64-linux".
    struct utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    const std::string arch = std::string(machine.machine) + "-linux";
    // This bundle has no Info.plist, so the executable can be found only through the folder name:
    // Linux.vst3 leads to Linux.so.
    root.MakeFolder("Linux.vst3/Contents/" + arch);
    std::filesystem::copy_file(ModuleA(), root / ("Linux.vst3/Contents/" + arch + "/Linux.so"));
    // Both layouts: the MacOS executable wins.
    const std::string both = MakeBundle(root, "Both", "Both", InfoPlist("Both", {}), ModuleB());
    root.MakeFolder("Both/Both.component/Contents/" + arch);
    // Module A goes into the Linux layout and module B into the MacOS one. Both must offer the
    // factory function, so the file path that dladdr reports tells which was chosen.
    std::filesystem::copy_file(ModuleA(), both + "/Contents/" + arch + "/Both.so");
    struct SCase
    {
        std::string folder;
        std::string executable;
    };
    const SCase cases[] = {
        {root / "Linux.vst3", Real(root / "Linux.vst3") + "/Contents/" + arch + "/Linux.so"},
        {both, Real(both) + "/Contents/MacOS/Both"},
    };
    for (const SCase& c : cases)
    {
        CFURLRef url = FolderURL(c.folder);
        CFBundleRef bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        ASSERT_NE(bundle, nullptr) << c.folder;
        CFURLRef executable = CFBundleCopyExecutableURL(bundle);
        EXPECT_EQ(PathOf(executable), c.executable);
        CFRelease(executable);
        // There was no load call before this, so the lookup itself has to load the executable. The
        // path check below then shows that the file loaded is the one the URL named.
        void* factory = CFBundleGetFunctionPointerForName(bundle, CFSTR("VantryTestGainFactory"));
        ASSERT_NE(factory, nullptr) << c.folder;
        Dl_info info{};
        ASSERT_NE(dladdr(factory, &info), 0);
        EXPECT_EQ(Real(info.dli_fname), c.executable);
        CFRelease(bundle);
    }
}

// A shared object file is a flat bundle; any other file is no bundle.
TEST_F(CBundleFixture, SharedObjectFileIsAFlatBundle)
{
    // copy_file does not create parent folders, so the folder has to exist first.
    root.MakeFolder("Flat");
    const std::string file = root / "Flat/Plugin.so";
    std::filesystem::copy_file(ModuleA(), file);
    // The last argument, false, marks the URL as that of a file and not a directory. The length is
    // given in bytes, as the function does not rely on a terminating zero.
    auto fileURL = [](const std::string& path) {
        return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                       static_cast<CFIndex>(path.size()), false);
    };
    CFURLRef url = fileURL(file);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
    EXPECT_EQ(CFBundleCopyResourcesDirectoryURL(bundle), nullptr);
    CFURLRef executable = CFBundleCopyExecutableURL(bundle);
    EXPECT_EQ(PathOf(executable), Real(file));
    CFRelease(executable);
    // In a flat bundle the file is both the bundle and its executable, so both URLs give the same
    // path.
    CFURLRef self = CFBundleCopyBundleURL(bundle);
    EXPECT_EQ(PathOf(self), Real(file));
    CFRelease(self);
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
    // The lookup between the two loaded checks is what changes the answer from false to true.
    EXPECT_NE(CFBundleGetFunctionPointerForName(bundle, CFSTR("VantryTestGainFactory")), nullptr);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
    // One object per file, whatever the URL's spelling.
    CFURLRef again = fileURL(root / "Flat/../Flat/Plugin.so");
    CFBundleRef same = CFBundleCreate(nullptr, again);
    CFRelease(again);
    EXPECT_EQ(same, bundle);
    CFRelease(same);
    CFRelease(bundle);

    // Both files end in ".so" but hold no shared object, one of them being empty. The contents
    // must therefore decide, not the extension.
    for (const std::string& other : {root.MakeFile("Flat/notes.so", "not a shared object"),
                                     root.MakeFile("Flat/empty.so", "")})
    {
        CFURLRef otherURL = fileURL(other);
        EXPECT_EQ(CFBundleCreate(nullptr, otherURL), nullptr) << other;
        CFRelease(otherURL);
    }
}

TEST(CFBundleTest, MainBundleIsTheProgramsFolder)
{
    // The main bundle comes from a Get call, so it is never released here, and a second call must
    // return the same pointer.
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CFBundleGetMainBundle(), main);
    CFURLRef executable = CFBundleCopyExecutableURL(main);
    const std::string path = PathOf(executable);
    CFRelease(executable);
    // /proc/self/exe is Linux's link to the running program's file, which gives an expected path
    // that does not depend on CFBundle.
    EXPECT_EQ(path, Real("/proc/self/exe"));
    CFURLRef url = CFBundleCopyBundleURL(main);
    // Cuts the path before its last slash: "/a/b/prog" gives "/a/b".
    EXPECT_EQ(PathOf(url), path.substr(0, path.rfind('/')));
    CFRelease(url);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(main));
    // The running program's code counts as loaded from the start, and the lookup must reach a
    // function this test itself calls.
    EXPECT_NE(CFBundleGetFunctionPointerForName(main, CFSTR("CFBundleGetMainBundle")), nullptr);
}

} // namespace

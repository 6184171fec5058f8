// The built plug-in bundle: its layout, its two exported entry points, and instances opened
// through its own factory.

#include <gtest/gtest.h>

#include "AUPlugin/AUPluginTestSupport.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/GUI/ObjCMessage.h"

#include <AppKit/AppKit.h>

#include <dlfcn.h>
#include <elf.h>
#include <objc/runtime.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace AUPluginTest;

namespace {

// Tests a plug-in bundle from outside, as files on disk and as a module opened with dlopen, and
// then drives instances made by its own factory. Most tests go through BundleComponent, which
// registers that factory once per process, so they share one loaded module and its process-wide
// state. Each test opens its own instances and sets both stream formats before it initialises
// them. Where a second thread works on an instance, the test's own thread plays the host's main
// thread: it runs the driven main loop and joins the thread before it judges the counted failures.
const std::string kBundle = VANTRY_MORLIN_MULTI_BUNDLE;
const std::string kExecutable = kBundle + "/Contents/MacOS/Morlin Multi";

// Reads the bytes unchanged, so the result also serves for ELF and PDF data. A file that cannot be
// opened gives an empty string, which makes the callers' searches and comparisons fail instead of
// throwing.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The global symbols a shared object defines in its dynamic symbol table.
std::set<std::string> ExportedSymbols(const std::string& path)
{
    const std::string image = ReadFile(path);
    std::set<std::string> names;
    // A missing or truncated file ends here with an empty set, which cannot equal the expected
    // pair of names.
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    // The image is the file as stored, not as loaded, so everything below is reached through file
    // offsets (e_shoff, sh_offset) and never through virtual addresses.
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // A symbol table's sh_link is the index of the section holding its names; st_name is then
        // an offset into that string table.
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k)
        {
            const unsigned char binding = ELF64_ST_BIND(symbols[k].st_info);
            // Undefined entries are the imports from other libraries and would swamp the result.
            // Weak definitions count as well as global ones, since the dynamic linker can bind to
            // either.
            if (symbols[k].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
                names.insert(strings + symbols[k].st_name);
        }
    }
    return names;
}

// The bundle's executable, loaded for the process (plug-ins are never unloaded by hosts).
void* Module()
{
    // The static keeps one handle for the whole process, and a failed load is remembered too, as
    // null. RTLD_NOW resolves the functions the module needs at once, so a missing one fails here
    // and not in the middle of a later test. RTLD_LOCAL keeps its symbols out of the lookups of
    // other modules.
    static void* s_pModule = dlopen(kExecutable.c_str(), RTLD_NOW | RTLD_LOCAL);
    return s_pModule;
}

// The first call registers the factory and later calls find that registration, so any test can run
// first or alone. Null means that the module does not offer the factory; callers check for it
// before they open an instance.
AudioComponent BundleComponent()
{
    const AudioComponentDescription desc{kAudioUnitType_MusicEffect, AUTest::Code("MrMu"), AUTest::Code("Qlla"), 0, 0};
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    auto factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(Module(), "AudioUnitPlugFactoryEntry"));
    // The version packs major, minor and bug-fix numbers as 0xMMMMmmbb: 0x20302 is 2.3.2, in
    // decimal 2 * 65536 + 3 * 256 + 2 = 131842, the number the layout test looks for in
    // Info.plist.
    return factory != nullptr ? AudioComponentRegister(&desc, CFSTR("Quillon Audio: Morlin Multi"), 0x20302, factory)
                              : nullptr;
}

} // namespace

TEST(AUPlugBundleTest, TheBundleHasTheComponentLayout)
{
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_regular_file(kExecutable));
    const std::string resources = kBundle + "/Contents/Resources/Morlin Multi data";
    for (const char* folder : {"Model", "Skins", "Presets"})
        EXPECT_TRUE(fs::is_directory(resources + "/" + folder)) << folder;
    // The manual typeset at build time and the libraries' notices, as regular files.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(resources + "/manual.pdf")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(resources + "/Legal")));
    const std::string manual = ReadFile(resources + "/manual.pdf");
    // rfind with position 0 can match only at the very start, so the signature has to be the first
    // bytes of the file.
    EXPECT_EQ(manual.rfind("%PDF-", 0), 0u);
    EXPECT_NE(manual.find("/Type /Page"), std::string::npos);
    EXPECT_NE(manual.find("%%EOF"), std::string::npos);
    const std::string legal = ReadFile(resources + "/Legal");
    for (const char* text : {"cairo", "Licence: LGPL-2.1 or MPL-1.1", "Xerces-C++", "Copyright"})
        EXPECT_NE(legal.find(text), std::string::npos) << text;
    const std::string plist = ReadFile(kBundle + "/Contents/Info.plist");
    // These are plain text searches, not a parse of the property list: the last one needs exactly
    // a line break and one tab between key and value, so a change in how the list is laid out
    // fails it too.
    for (const char* text : {"<string>aumf</string>", "<string>MrMu</string>", "<string>Qlla</string>",
             "<string>AudioUnitPlugFactoryEntry</string>", "<integer>131842</integer>",
             "<key>CFBundleExecutable</key>\n\t<string>Morlin Multi</string>"})
        EXPECT_NE(plist.find(text), std::string::npos) << text;
}

TEST(AUPlugBundleTest, OnlyTheTwoEntryPointsAreExported)
{
    // Comparing whole sets catches an extra export as well as a missing one. A helper that becomes
    // visible by accident fails the test even though both entry points still work.
    EXPECT_EQ(ExportedSymbols(kExecutable), (std::set<std::string>{"AudioUnitPlugFactoryEntry", "CAUPlugEntry"}));
    ASSERT_NE(Module(), nullptr) << dlerror();
    EXPECT_NE(dlsym(Module(), "CAUPlugEntry"), nullptr);
}

TEST(AUPlugBundleTest, InstancesOfTheBundleInitialiseAt48kHzWithTheirModels)
{
    // Two instances are alive together, so the pointer comparisons further down tell what each
    // owns from what they share; an instance closed earlier could have its address reused.
    AudioComponent component = BundleComponent();
    ASSERT_NE(component, nullptr);
    AUTest::CUnit first(component);
    AUTest::CUnit second(component);
    ASSERT_EQ(first.status, noErr);
    ASSERT_EQ(second.status, noErr);
    for (AudioUnit unit : {first.unit, second.unit})
    {
        // Formats come before AudioUnitInitialize because an initialised unit does not take a new
        // stream format.
        for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
            ASSERT_EQ(AUTest::SetFormat(unit, scope, AUTest::FloatFormat(2, false, 48000.0)), noErr);
        EXPECT_EQ(AudioUnitInitialize(unit), noErr);
    }
    CAUPlug& a = *Plug(first);
    CAUPlug& b = *Plug(second);
    // Different pointers show that each instance has its own signal processing, while the product
    // and package names are compared as text, so it does not matter whether the two share those
    // objects.
    EXPECT_NE(a.GetInternals().GetDSP(), b.GetInternals().GetDSP());
    EXPECT_STREQ(a.GetInternals().GetConnections().pProductInfo->GetName(),
        b.GetInternals().GetConnections().pProductInfo->GetName());
    EXPECT_STREQ(a.GetInternals().GetConnections().pProductInfo->GetVersion(), "2.32");
    EXPECT_STREQ(a.GetInternals().GetConnections().pPackageInfo->GetName(),
        b.GetInternals().GetConnections().pPackageInfo->GetName());
    // The bundle's model files load without errors: each instance has its own instance model
    // and shares the process-wide shared and global models with the other.
    ASSERT_NE(a.GetInternals().GetPluginModel().GetInstanceModel(), nullptr);
    ASSERT_NE(b.GetInternals().GetPluginModel().GetInstanceModel(), nullptr);
    EXPECT_NE(a.GetInternals().GetPluginModel().GetInstanceModel(), b.GetInternals().GetPluginModel().GetInstanceModel());
    ASSERT_NE(a.GetInternals().GetPluginModel().GetSharedModel(), nullptr);
    EXPECT_EQ(a.GetInternals().GetPluginModel().GetSharedModel(), b.GetInternals().GetPluginModel().GetSharedModel());
    ASSERT_NE(a.GetInternals().GetPluginModel().GetGlobalModel(), nullptr);
    EXPECT_EQ(a.GetInternals().GetPluginModel().GetGlobalModel(), b.GetInternals().GetPluginModel().GetGlobalModel());
    for (AudioUnit unit : {first.unit, second.unit})
        EXPECT_EQ(AudioUnitUninitialize(unit), noErr);
}

TEST(AUPlugBundleTest, TheCocoaUIIsAClassOfTheBundle)
{
    AudioComponent component = BundleComponent();
    ASSERT_NE(component, nullptr);
    AUTest::CUnit unit(component);
    ASSERT_EQ(unit.status, noErr);
    AudioUnitCocoaViewInfo info{};
    // The size goes in as the room available and comes back as the bytes written. The property
    // hands over its URL and class name retained, so the caller releases them at the end.
    UInt32 size = sizeof(info);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size), noErr);
    CFStringRef path = CFURLCopyFileSystemPath(info.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    // CFURLGetString lends its string and CFURLCopyFileSystemPath gives one away. So path is
    // released below and url is not, and url may be used only while the bundle URL is still held.
    CFStringRef url = CFURLGetString(info.mCocoaAUViewBundleLocation);
    char text[1024] = {};
    ASSERT_TRUE(CFStringGetCString(path, text, sizeof(text), kCFStringEncodingUTF8));
    // equivalent compares the files themselves, not their spelling, so a path that reaches the
    // bundle through a link or a relative part still passes.
    EXPECT_TRUE(std::filesystem::equivalent(text, kBundle)) << text;
    ASSERT_TRUE(CFStringGetCString(url, text, sizeof(text), kCFStringEncodingUTF8));
    EXPECT_NE(std::string(text).back(), '/') << text;
    ASSERT_TRUE(CFStringGetCString(info.mCocoaAUViewClass[0], text, sizeof(text), kCFStringEncodingUTF8));
    // Reading the property must already have registered the view class with the runtime, since a
    // host looks it up by name straight afterwards.
    EXPECT_NE(objc_getClass(text), nullptr) << text;
    CFRelease(path);
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}

TEST(AUPlugBundleTest, TheReportedDefaultFollowsTheFactoryDefaultPreset)
{
    // A copy of the bundle, loaded apart, whose factory presets the test writes.
    namespace fs = std::filesystem;
    const TestSupport::CTemporaryFolder temporaryFolder("bundle");
    const fs::path copy = fs::path(temporaryFolder.Path()) / "Morlin Multi.component";
    fs::create_directories(copy / "Contents/MacOS");
    fs::copy(kBundle + "/Contents/Resources", copy / "Contents/Resources", fs::copy_options::recursive);
    fs::copy_file(kExecutable, copy / "Contents/MacOS/Morlin Multi");
    // The copy is a different file, so dlopen loads it as a second module with its own static
    // data, even if the real bundle is already loaded. Its resources are in place before this
    // call.
    void* pModule = dlopen((copy / "Contents/MacOS/Morlin Multi").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pModule, nullptr) << dlerror();
    auto factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(pModule, "AudioUnitPlugFactoryEntry"));
    ASSERT_NE(factory, nullptr);
    // The subtype differs from the real bundle's, so a search for that one in BundleComponent can
    // never return the copy.
    const AudioComponentDescription desc{kAudioUnitType_MusicEffect, AUTest::Code("MrMD"), AUTest::Code("Qlla"), 0, 0};
    AudioComponent component = AudioComponentRegister(&desc, CFSTR("Quillon Audio: Morlin Multi copy"), 0x20302, factory);
    ASSERT_NE(component, nullptr);

    // "Speed" runs from 0 to 200 with the default 100.
    auto speedInfo = [](AudioUnit unit, AudioUnitParameterID& param) {
        // Ids are tried from 0 until the property fails. If nothing is called "Speed", the zeroed
        // result has a default of 0, which neither expectation below accepts.
        for (param = 0;; ++param)
        {
            AudioUnitParameterInfo info{};
            UInt32 size = sizeof(info);
            if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, param, &info, &size)
                != noErr)
                return AudioUnitParameterInfo{};
            // The name string is released on each pass, so callers may read the returned
            // structure's other fields but must not touch cfNameString. The comparison uses the
            // characters stored in the structure itself.
            CFRelease(info.cfNameString);
            if (std::string(info.name) == "Speed")
                return info;
        }
    };
    const fs::path presets = copy / "Contents/Resources/Morlin Multi data/Presets";
    {
        AUTest::CUnit unit(component);
        ASSERT_EQ(unit.status, noErr);
        AudioUnitParameterID speed = 0;
        // The default is reported on the host's 0 to 1 scale: 100 / 200 = 0.5. The 0.75 set next
        // stands for 150. The call also leaves the parameter's id in speed for the lines after it.
        EXPECT_FLOAT_EQ(speedInfo(unit.unit, speed).defaultValue, 0.5f);
        ASSERT_EQ(AudioUnitSetParameter(unit.unit, speed, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
        ASSERT_TRUE(Plug(unit.unit)->GetInternals().SavePresetFile((copy.parent_path() / "Saved.preset").c_str(), nullptr));
    }
    // The preset is written outside the preset folder and moved in only after the first instance's
    // scope has ended. Both places are in the temporary folder, so a rename is enough, and it
    // replaces a Default.preset that was copied along.
    fs::rename(copy.parent_path() / "Saved.preset", presets / "Default.preset");
    {
        AUTest::CUnit unit(component);
        ASSERT_EQ(unit.status, noErr);
        AudioUnitParameterID speed = 0;
        // The new instance has to report 0.75 as the default and also start with it; checking one
        // alone would miss a default that is announced but not applied.
        EXPECT_FLOAT_EQ(speedInfo(unit.unit, speed).defaultValue, 0.75f);
        AudioUnitParameterValue value = 0;
        EXPECT_EQ(AudioUnitGetParameter(unit.unit, speed, kAudioUnitScope_Global, 0, &value), noErr);
        EXPECT_FLOAT_EQ(value, 0.75f);
    }
}

// The host resets the real bundle's instance from its main thread while a render thread renders
// it: the reset waits for the block in progress, and the block sees the reset whole.
TEST(AUPlugBundleTest, ResetsFromTheMainThreadWhileAThreadRenders)
{
    AudioComponent component = BundleComponent();
    ASSERT_NE(component, nullptr);
    AUTest::CDrivenMainLoop loop;
    AUTest::CUnit unit(component);
    ASSERT_EQ(unit.status, noErr);
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        ASSERT_EQ(AUTest::SetFormat(unit, scope, AUTest::FloatFormat(2, false, 48000.0)), noErr);
    // The callback is given the address of this variable, so it has to outlive every render call,
    // those on the render thread included.
    float input = 0.25f;
    ASSERT_EQ(AUTest::SetInputCallback(unit, AUTest::FillInput, &input), noErr);
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);

    constexpr UInt32 kBlock = 256;
    std::atomic<bool> started{false};
    std::atomic<int> failures{0};
    // Each block begins where the last one ended, block 3 at sample 768, and 1500 blocks make
    // 384000 frames, 8 seconds at 48 kHz. Failures are counted here and checked after the join.
    std::thread render([&] {
        AUTest::CBuffers buffers(2, kBlock, false);
        for (int block = 0; block < 1500; ++block)
        {
            AudioUnitRenderActionFlags flags = 0;
            const AudioTimeStamp stamp = AUTest::TimeStamp(static_cast<Float64>(block) * kBlock);
            if (AudioUnitRender(unit, &flags, &stamp, 0, kBlock, buffers.list()) != noErr)
                ++failures;
            // Set after the first block even if it failed, so the waiting loop below always ends
            // and no reset comes before the first render call.
            started = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    // EXPECT and not ASSERT: returning before the join would destroy a running std::thread, which
    // terminates the process.
    for (int reset = 0; reset < 300; ++reset)
        EXPECT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
    render.join();
    EXPECT_EQ(failures.load(), 0);

    // After a reset the same time stamp renders again.
    AUTest::CBuffers buffers(2, kBlock, false);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp stamp = AUTest::TimeStamp(0.0);
    EXPECT_EQ(AudioUnitRender(unit, &flags, &stamp, 0, kBlock, buffers.list()), noErr);
    EXPECT_EQ(Plug(unit)->GetLastRenderedSampleTime(), 0.0);
    EXPECT_EQ(AudioUnitReset(unit, kAudioUnitScope_Global, 0), noErr);
    // The last rendered time goes back to -1, which cannot be confused with the block at time 0
    // that was just rendered.
    EXPECT_EQ(Plug(unit)->GetLastRenderedSampleTime(), -1.0);
    EXPECT_EQ(AudioUnitUninitialize(unit), noErr);
    loop.Run();
}

namespace {

// The argument types are deduced and become the signature the method is called with, so they must
// match it exactly. Callers spell them out where deduction would go wrong: nil is nullptr in C++
// and would be passed as std::nullptr_t instead of id.
template <typename R = void, typename... A>
R Send(const void* receiver, const char* selector, A... arguments)
{
    return Vantry::GUI::ObjCSend<R>(receiver, sel_registerName(selector), arguments...);
}

// The instance's editor view as a host makes it through the Cocoa view factory, retained.
id NewEditorView(AudioUnit unit)
{
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
        return nil;
    // The name is copied out before its string is released.
    const std::string className = Text(info.mCocoaAUViewClass[0]);
    CFRelease(info.mCocoaAUViewClass[0]);
    CFRelease(info.mCocoaAUViewBundleLocation);
    // The pool bounds the life of whatever the factory autoreleases. The view must be retained
    // before the drain, or it could be gone when returned; that reference is the caller's to
    // release.
    id pool = Send<id>(Send<id>(objc_getClass("NSAutoreleasePool"), "alloc"), "init");
    id factory = Send<id>(Send<id>(objc_getClass(className.c_str()), "alloc"), "init");
    id view = Send<id>(factory, "uiViewForAudioUnit:withSize:", unit, CGSizeMake(0, 0));
    if (view)
        Send<id>(view, "retain");
    Send(factory, "release");
    Send(pool, "drain");
    return view;
}

// An instance of the bundle at 48 kHz, initialised, with the driven main loop.
struct SInitialisedBundleUnit
{
    SInitialisedBundleUnit() : unit(BundleComponent())
    {
        // A constructor cannot use ASSERT, which returns from the function, so a failure is
        // recorded and construction goes on. The component is not checked either: tests assert
        // that BundleComponent is not null first.
        for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
            EXPECT_EQ(AUTest::SetFormat(unit, scope, AUTest::FloatFormat(2, false, 48000.0)), noErr);
        EXPECT_EQ(AudioUnitInitialize(unit), noErr);
    }
    ~SInitialisedBundleUnit() { AudioUnitUninitialize(unit); }

    // Declared before the unit so that it is built first and destroyed last; the instance has its
    // main loop for its whole life. The destructor's body uninitialises the unit before either
    // member goes.
    AUTest::CDrivenMainLoop loop;
    AUTest::CUnit unit;
};

} // namespace

// A host thread restores saved states and sets a parameter while the main thread opens
// and closes the editor, as a host's window does: the undo history and the skin's state are
// only touched by one thread at a time, and the last restore is what the instance holds.
TEST(AUPlugBundleTest, AHostThreadRestoresStatesWhileTheMainThreadOpensAndClosesTheEditor)
{
    ASSERT_NE(BundleComponent(), nullptr);
    SInitialisedBundleUnit instance;
    AudioUnit unit = instance.unit;
    AudioUnitParameterValue savedValue = 0.0f;
    ASSERT_EQ(AudioUnitGetParameter(unit, 0, kAudioUnitScope_Global, 0, &savedValue), noErr);
    CFPropertyListRef saved = AUTest::SaveClassInfo(unit);
    ASSERT_NE(saved, nullptr);

    std::atomic<bool> editorOpened{false};
    std::atomic<bool> restoring{true};
    std::atomic<int> failures{0};
    std::thread host([&] {
        // The host thread waits until an editor is in its window, so the restores start with the
        // editor open and not before it exists.
        while (!editorOpened)
            std::this_thread::yield();
        for (int i = 0; i < 24; ++i)
        {
            if (AUTest::RestoreClassInfo(unit, saved) != noErr)
                ++failures;
            // The values cycle through 0, 0.25, 0.5 and 0.75 and end on 0.75 (i = 23). The restore
            // after the loop therefore has to come last for the saved value to be what remains.
            if (AudioUnitSetParameter(unit, 0, kAudioUnitScope_Global, 0, (i % 4) * 0.25f, 0) != noErr)
                ++failures;
        }
        if (AUTest::RestoreClassInfo(unit, saved) != noErr)
            ++failures;
        restoring = false;
    });
    int editors = 0;
    // Editors are opened and closed for as long as the host thread restores, and at least twice,
    // so a reopened editor is covered even if all restores finish during the first.
    while (restoring || editors < 2)
    {
        id view = NewEditorView(unit);
        ASSERT_NE(view, nil);
        const CGRect frame = Send<CGRect>(view, "frame");
        id window = Send<id>(objc_getClass("NSWindow"), "alloc");
        window = Send<id, CGRect, NSUInteger, NSUInteger, BOOL>(window, "initWithContentRect:styleMask:backing:defer:",
            CGRectMake(0, 0, frame.size.width, frame.size.height), NSUInteger{NSWindowStyleMaskBorderless}, NSUInteger{NSBackingStoreBuffered}, NO);
        // A window made in code releases itself on close by default; without this the explicit
        // release below would be one too many.
        Send<void, BOOL>(window, "setReleasedWhenClosed:", NO);
        Send<void, id>(window, "setContentView:", view);
        editorOpened = true;
        instance.loop.Run();
        // The view is taken out while the window still exists, so the final release of the view
        // does not depend on when the window lets go of its contents.
        Send<void, id>(window, "setContentView:", nil);
        Send(window, "close");
        Send(window, "release");
        Send(view, "release");
        instance.loop.Run();
        ++editors;
    }
    host.join();
    instance.loop.Run();
    EXPECT_EQ(failures.load(), 0);
    AudioUnitParameterValue value = -1.0f;
    EXPECT_EQ(AudioUnitGetParameter(unit, 0, kAudioUnitScope_Global, 0, &value), noErr);
    // Exact equality is meant: the same stored number has to come back, not one recomputed close
    // to it.
    EXPECT_EQ(value, savedValue);
    EXPECT_TRUE(Plug(unit)->GetInternals().GetHistoryManager().CanUndo());
    CFRelease(saved);
}

// Two host threads restore saved states at once: each restore is read whole, one after the other.
TEST(AUPlugBundleTest, TwoHostThreadsRestoreStatesAtOnce)
{
    ASSERT_NE(BundleComponent(), nullptr);
    SInitialisedBundleUnit instance;
    AudioUnit unit = instance.unit;
    CFPropertyListRef saved = AUTest::SaveClassInfo(unit);
    ASSERT_NE(saved, nullptr);
    std::atomic<int> failures{0};
    // Both threads run this same code on one shared property list, 60 restores in all. They only
    // read the list, and it is released after both have been joined.
    auto restore = [&] {
        for (int i = 0; i < 30; ++i)
            if (AUTest::RestoreClassInfo(unit, saved) != noErr)
                ++failures;
    };
    std::thread first(restore);
    std::thread second(restore);
    first.join();
    second.join();
    instance.loop.Run();
    EXPECT_EQ(failures.load(), 0);
    CFRelease(saved);
}

namespace {

// The id of the bundle's input parameter of the name; -1 when none has it.
int BundleParamId(AudioUnit unit, const std::string& name)
{
    // Ids are assumed to run without gaps from 0: the first id the property refuses ends the
    // search. With duplicate names the lowest id wins.
    for (AudioUnitParameterID id = 0;; ++id)
    {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof(info);
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, &size)
            != noErr)
            return -1;
        CFRelease(info.cfNameString);
        if (name == info.name)
            return static_cast<int>(id);
    }
}

} // namespace

// A state saved with a host value between the param's steps (its plug-in part holds the plain
// value the host value maps to) restores to the same values, the plug-in's and the host's,
// whatever the parameter held before.
TEST(AUPlugBundleTest, ARestoreGivesTheSameValuesWhateverTheParametersHeldBefore)
{
    ASSERT_NE(BundleComponent(), nullptr);
    SInitialisedBundleUnit instance;
    AudioUnit unit = instance.unit;
    struct SCase
    {
        const char* name;
        AudioUnitParameterValue saved;
        AudioUnitParameterValue hostAfter;
        double pluginAfter;
    };
    // The host's value has to return as 0.424 although the plug-in holds a whole step, such as 5
    // for "Precision". A restore that worked the host's value out from the step would give the
    // step's own position instead.
    const SCase cases[] = {
        {"Sync", 0.424f, 0.424f, 0.0},
        {"Precision", 0.424f, 0.424f, 5.0},
        {"Stereo Mode", 0.424f, 0.424f, 1.0},
    };
    for (const SCase& c : cases)
    {
        const int id = BundleParamId(unit, c.name);
        ASSERT_GE(id, 0) << c.name;
        const auto param = static_cast<AudioUnitParameterID>(id);
        ASSERT_EQ(AudioUnitSetParameter(unit, param, kAudioUnitScope_Global, 0, c.saved, 0), noErr);
        CFPropertyListRef saved = AUTest::SaveClassInfo(unit);
        ASSERT_NE(saved, nullptr);
        // The earlier values lie above and below the saved one, at both ends of the range and on
        // the saved value itself, where the restore changes nothing. A restore that skips or
        // rounds depending on the current value would differ in one of them.
        for (const AudioUnitParameterValue before : {0.8f, 0.2f, 0.0f, 1.0f, c.saved})
        {
            ASSERT_EQ(AudioUnitSetParameter(unit, param, kAudioUnitScope_Global, 0, before, 0), noErr);
            ASSERT_EQ(AUTest::RestoreClassInfo(unit, saved), noErr);
            // Starts outside the 0 to 1 range, so a failed read cannot pass for a restored value.
            AudioUnitParameterValue host = -1.0f;
            EXPECT_EQ(AudioUnitGetParameter(unit, param, kAudioUnitScope_Global, 0, &host), noErr);
            EXPECT_EQ(host, c.hostAfter) << c.name << " over " << before;
            // The parameter id doubles as the index into the plug-in's own list, which holds plain
            // values and not the host's 0 to 1 scale.
            EXPECT_EQ(Plug(unit)->GetInputParams().GetVector()[id].GetValue(), c.pluginAfter)
                << c.name << " over " << before;
        }
        CFRelease(saved);
    }
    instance.loop.Run();
}

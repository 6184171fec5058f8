// The host side of the component registry: plug-in bundles found on disk, broken bundles
// skipped, instances from bundles, two modules with their own framework copies in one
// process.

#include <gtest/gtest.h>

#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"
#include "Platform/AUTestUnits.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace AUHostTest;
using AUTest::Code;

namespace {

// Must match the default manufacturer in Entry(). Filtering by it separates the bundles made here
// from other components registered in the process.
constexpr OSType kScanManufacturer = Code("Vscn");

// Holds the name as a std::string, so no Core Foundation reference has to stay alive after the
// walk.
struct SFound
{
    AudioComponentDescription description;
    std::string name;
    UInt32 version;
};

// The components of the walk with all fields zero, described.
std::vector<SFound> Walk(const AudioComponentDescription* filter = nullptr)
{
    std::vector<SFound> found;
    AudioComponentDescription zero{};
    // A zero field in the description matches anything. Null starts the walk, each component found
    // is the starting point for the next call, and null again ends it.
    for (AudioComponent c = AudioComponentFindNext(nullptr, filter ? filter : &zero); c;
         c = AudioComponentFindNext(c, filter ? filter : &zero))
    {
        SFound entry{};
        EXPECT_EQ(AudioComponentGetDescription(c, &entry.description), noErr);
        CFStringRef name = nullptr;
        EXPECT_EQ(AudioComponentCopyName(c, &name), noErr);
        entry.name = Text(name);
        // The name stays null if copying fails, and CFRelease must not be given null. The text has
        // already been copied out at this point.
        if (name)
            CFRelease(name);
        EXPECT_EQ(AudioComponentGetVersion(c, &entry.version), noErr);
        found.push_back(entry);
    }
    return found;
}

// Sets only the three fields that tests vary most. The others keep the defaults of SEntry, and a
// test overwrites one when it wants a broken or unusual entry.
SEntry Entry(const char* subtype, const char* name, const char* manufacturer = "Vscn")
{
    SEntry entry;
    entry.subtype = subtype;
    entry.name = name;
    entry.manufacturer = manufacturer;
    return entry;
}

// A temporary home and plug-in path; the registry is scanned again on entry and exit.
class CAUHostTest : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so the folder and both strings
    // exist before the variables take their character pointers. The trailing "::" leaves empty
    // items in the path list, which the scan has to cope with. The body does not scan: a test
    // makes its bundles first and then calls Rescan().
    CAUHostTest()
        : home(root.MakeFolder("home")), pluginPath((root / "first") + ":" + (root / "second") + "::"),
          homeVariable("VANTRY_HOME", home.c_str()), pathVariable("VANTRY_AU_PLUGIN_PATH", pluginPath.c_str())
    {
    }

    void Rescan() { AudioComponentTestRescanBundles(); }

    // The array reference of 5 accepts only four-character literals plus their terminating zero,
    // so a code of the wrong length does not compile. The answer is null when nothing matches.
    AudioComponent Find(const char (&subtype)[5])
    {
        AudioComponentDescription desc{kAudioUnitType_Effect, Code(subtype), kScanManufacturer, 0, 0};
        return AudioComponentFindNext(nullptr, &desc);
    }

    // Relative to the temporary root, and it begins with the folder that the constructor creates
    // as the home.
    std::string UserComponents() const { return "home/Library/Audio/Plug-Ins/Components"; }

    // Destroyed last, once the variables are restored: later tests see the usual registry.
    struct SRescanOnExit
    {
        ~SRescanOnExit() { AudioComponentTestRescanBundles(); }
    } rescanOnExit;
    // Declared after rescanOnExit and before the variables, because destruction runs in reverse:
    // first the environment is restored, then the folder object goes, and only then does the last
    // scan run. Moving rescanOnExit below would scan with the temporary paths still set.
    CTempFolder root;
    std::string home;
    std::string pluginPath;
    CScopedEnvironment homeVariable;
    CScopedEnvironment pathVariable;
};

// The expected order is the path list from left to right, then the user's folder. Inside a folder
// the bundles come by name, so Two precedes Zed although it is made later, and inside a bundle the
// entries keep their order in the property list.
TEST_F(CAUHostTest, ScanFindsTheComponentsOfBundlesInOrder)
{
    // Only three characters, to show that a short code is filled up with a zero byte. It also
    // makes this entry's manufacturer differ from kScanManufacturer.
    SEntry padded = Entry("pad3", "Padded", "Vsc");
    // 66051 is 1 * 65536 + 2 * 256 + 3, or 0x00010203, so the decimal text must be read as one
    // 32-bit number.
    padded.version = "66051";
    MakeBundle(root, UserComponents(), "User", InfoPlist("User", {padded}), ModuleA());
    MakeBundle(root, "second", "Second", InfoPlist("Second", {Entry("sec1", "Second One")}), ModuleA());
    MakeBundle(root, "first", "Zed", InfoPlist("Zed", {Entry("zed1", "Zed One")}), ModuleA());
    MakeBundle(root, "first", "Two", InfoPlist("Two", {Entry("two1", "Two First"), Entry("two2", "Two Second")}),
               ModuleB());
    // A folder without the bundle extension, placed in a scanned location, must add nothing to the
    // list.
    root.MakeFolder("first/NotABundle.txt");
    Rescan();

    const std::vector<SFound> all = Walk();
    // At least five and not exactly five, because components registered in the process can follow
    // the scanned ones. The comparison therefore covers only the front of the list.
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(AudioComponentCount(nullptr), all.size());
    const struct
    {
        OSType subtype;
        OSType manufacturer;
        const char* name;
        UInt32 version;
    } expected[] = {
        {Code("two1"), kScanManufacturer, "Two First", 65536},   {Code("two2"), kScanManufacturer, "Two Second", 65536},
        {Code("zed1"), kScanManufacturer, "Zed One", 65536},     {Code("sec1"), kScanManufacturer, "Second One", 65536},
        {Code("pad3"), 0x56736300 /* "Vsc" and a zero byte */, "Padded", 0x00010203},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(all[i].description.componentType, kAudioUnitType_Effect) << i;
        EXPECT_EQ(all[i].description.componentSubType, expected[i].subtype) << i;
        EXPECT_EQ(all[i].description.componentManufacturer, expected[i].manufacturer) << i;
        EXPECT_EQ(all[i].name, expected[i].name) << i;
        EXPECT_EQ(all[i].version, expected[i].version) << i;
    }

    // All fields given: exactly one.
    AudioComponentDescription one{kAudioUnitType_Effect, Code("two2"), kScanManufacturer, 0, 0};
    const std::vector<SFound> exact = Walk(&one);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].name, "Two Second");
    EXPECT_EQ(AudioComponentCount(&one), 1u);
    AudioComponentDescription byManufacturer{0, 0, kScanManufacturer, 0, 0};
    // Five entries were scanned, but the padded one has another manufacturer code, which leaves
    // four.
    EXPECT_EQ(Walk(&byManufacturer).size(), 4u);
}

// Several bundles are unusable as a whole, while Mixed holds four bad entries and one good one.
// One entry must survive, which shows that a bad entry neither stops the scan nor costs its
// neighbours their place.
TEST_F(CAUHostTest, BrokenBundlesAndEntriesAreSkipped)
{
    const std::string garbage = root.MakeFile("garbage.so", "not a shared object");
    MakeBundle(root, "first", "NoInfo", "", ModuleA());
    MakeBundle(root, "first", "Malformed", "<plist><dict><key>AudioComponents</key><array>", ModuleA());
    MakeBundle(root, "first", "NoExecutable", InfoPlist("NoExecutable", {Entry("noex", "No Executable")}), "");
    MakeBundle(root, "first", "NotLoadable", InfoPlist("NotLoadable", {Entry("nold", "Not Loadable")}), garbage);
    SEntry noFactory = Entry("nofa", "No Factory");
    // The module loads but has no such symbol. The entry is already missing from the walk, before
    // anything tries to open it.
    noFactory.factory = "VantryNoSuchFactory";
    SEntry notAnAudioUnit = Entry("noau", "Not An Audio Unit");
    notAnAudioUnit.type = "abcd";
    SEntry noName = Entry("nona", "");
    SEntry noVersion = Entry("nove", "No Version");
    noVersion.version = "";
    SEntry good = Entry("good", "Good");
    MakeBundle(root, "first", "Mixed", InfoPlist("Mixed", {noFactory, notAnAudioUnit, noName, noVersion, good}),
               ModuleA());
    // The property list is well formed, but the value under AudioComponents is a string where an
    // array is needed.
    MakeBundle(root, "first", "NotAList",
               "<plist><dict><key>CFBundleExecutable</key><string>NotAList</string>"
               "<key>AudioComponents</key><string>aufx</string></dict></plist>",
               ModuleA());
    Rescan();

    AudioComponentDescription ours{0, 0, kScanManufacturer, 0, 0};
    const std::vector<SFound> found = Walk(&ours);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Good");
}

// Both instances come from one component in one loaded module. Setting the gain of the first to
// 0.25 must leave the second at its default of 1.0, so parameter values have to live in the
// instance.
TEST_F(CAUHostTest, InstancesFromABundleAreIndependent)
{
    MakeBundle(root, "first", "Gain", InfoPlist("Gain", {Entry("gain", "Gain")}), ModuleA());
    Rescan();
    AudioComponent component = Find("gain");
    ASSERT_NE(component, nullptr);
    AUTest::CUnit first(component);
    AUTest::CUnit second(component);
    ASSERT_EQ(first.status, noErr);
    ASSERT_EQ(second.status, noErr);
    EXPECT_EQ(AudioComponentInstanceGetComponent(first), component);
    ASSERT_EQ(AudioUnitSetParameter(first, AUTest::kGain, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    AudioUnitParameterValue value = 0;
    ASSERT_EQ(AudioUnitGetParameter(second, AUTest::kGain, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 1.0f);
    ASSERT_EQ(AudioUnitGetParameter(first, AUTest::kGain, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 0.25f);
}

// Opens the component, renders one block of a constant input and answers the first output
// sample.
float RenderOnce(AudioComponent component, float input, float gain)
{
    AUTest::CUnit unit(component);
    EXPECT_EQ(unit.status, noErr);
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so a failed opening is handled here. The -1 matches none of the results the callers expect.
    if (!unit.unit)
        return -1.0f;
    const AudioStreamBasicDescription format = AUTest::FloatFormat(2, false, 48000.0);
    // The formats go in before AudioUnitInitialize, since an initialised unit refuses a format
    // change.
    EXPECT_EQ(AUTest::SetFormat(unit, kAudioUnitScope_Input, format), noErr);
    EXPECT_EQ(AUTest::SetFormat(unit, kAudioUnitScope_Output, format), noErr);
    // The callback receives the address of the local parameter, which is valid only until this
    // function returns. Rendering has to happen within it.
    EXPECT_EQ(AUTest::SetInputCallback(unit, AUTest::FillInput, &input), noErr);
    EXPECT_EQ(AudioUnitSetParameter(unit, AUTest::kGain, kAudioUnitScope_Global, 0, gain, 0), noErr);
    EXPECT_EQ(AudioUnitInitialize(unit), noErr);
    AUTest::CBuffers out(2, 32, false);
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp time = AUTest::TimeStamp(0);
    EXPECT_EQ(AudioUnitRender(unit, &flags, &time, 0, 32, out.list()), noErr);
    return out.samples()[31];
}

TEST_F(CAUHostTest, TwoModulesLoadAsTwoBundlesAndBothRender)
{
    MakeBundle(root, "first", "ModuleA", InfoPlist("ModuleA", {Entry("modA", "Module A")}), ModuleA());
    MakeBundle(root, "first", "ModuleB", InfoPlist("ModuleB", {Entry("modB", "Module B")}), ModuleB());
    Rescan();
    AudioComponent a = Find("modA");
    AudioComponent b = Find("modB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The result is input times gain: 0.5 * 2.0 = 1.0 for the first module and 0.5 * 0.5 = 0.25
    // for the second.
    EXPECT_FLOAT_EQ(RenderOnce(a, 0.5f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(RenderOnce(b, 0.5f, 0.5f), 0.25f);

    // Each module has its own statics.
    auto bundleOf = [&](const char* name) {
        CFURLRef url = FolderURL(root / ("first/" + std::string(name) + ".component"));
        CFBundleRef bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        return bundle;
    };
    CFBundleRef bundleA = bundleOf("ModuleA");
    CFBundleRef bundleB = bundleOf("ModuleB");
    ASSERT_TRUE(bundleA && bundleB);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(bundleA));
    // Both lookups use the same symbol name. Each must resolve inside its own module, and the
    // differing addresses returned show that the two copies were not merged into one.
    auto markerA = reinterpret_cast<void* (*)()>(CFBundleGetFunctionPointerForName(bundleA, CFSTR("VantryTestModuleMarker")));
    auto markerB = reinterpret_cast<void* (*)()>(CFBundleGetFunctionPointerForName(bundleB, CFSTR("VantryTestModuleMarker")));
    ASSERT_TRUE(markerA && markerB);
    EXPECT_NE(markerA(), markerB());
    CFRelease(bundleA);
    CFRelease(bundleB);
}

TEST_F(CAUHostTest, DisposingTwiceGivesParamErr)
{
    MakeBundle(root, "first", "Twice", InfoPlist("Twice", {Entry("twic", "Twice")}), ModuleA());
    Rescan();
    AudioComponentInstance unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(Find("twic"), &unit), noErr);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    // The handle is used after its instance has gone, so the call must recognise that it is no
    // longer live and answer with a status.
    EXPECT_EQ(AudioComponentInstanceDispose(unit), paramErr);
}

// Unlike a factory name that cannot be found, a factory that exists but returns null passes the
// scan. The component is listed, and the failure shows only when an instance is requested.
TEST_F(CAUHostTest, AFactoryThatReturnsNullGivesAStatusAndNoInstance)
{
    SEntry entry = Entry("null", "Null Factory");
    entry.factory = "VantryTestNullFactory";
    MakeBundle(root, "first", "Null", InfoPlist("Null", {entry}), ModuleA());
    Rescan();
    AudioComponent component = Find("null");
    ASSERT_NE(component, nullptr);
    // A non-null start value, so the null checked below must have been written by the failing
    // call.
    AudioComponentInstance unit = reinterpret_cast<AudioComponentInstance>(1);
    EXPECT_NE(AudioComponentInstanceNew(component, &unit), noErr);
    EXPECT_EQ(unit, nullptr);
}

TEST_F(CAUHostTest, ComponentsRegisteredInTheProcessFollowTheScannedOnes)
{
    MakeBundle(root, "first", "Early", InfoPlist("Early", {Entry("earl", "Early")}), ModuleA());
    Rescan();
    AudioComponent registered = AUTest::GainComponent();
    ASSERT_NE(registered, nullptr);
    AudioComponent first = AudioComponentFindNext(nullptr, nullptr);
    EXPECT_EQ(first, Find("earl"));
    bool seen = false;
    // Walks the whole list instead of looking at the second place, because other registered
    // components may stand in between.
    for (AudioComponent c = first; c; c = AudioComponentFindNext(c, nullptr))
        seen = seen || c == registered;
    EXPECT_TRUE(seen);
}

// Threads: calls made while another thread scans again see either scan whole.
TEST_F(CAUHostTest, CallsDuringAScanSeeAWholeScan)
{
    MakeBundle(root, "first", "Shared", InfoPlist("Shared", {Entry("shr1", "One"), Entry("shr2", "Two")}), ModuleA());
    // The first scan must finish before the readers start, or they would count zero components and
    // report an error.
    Rescan();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            AudioComponentDescription ours{0, 0, kScanManufacturer, 0, 0};
            while (!stop.load())
            {
                // The bundle holds two entries, so any other count means a reader saw a list that
                // was only partly replaced.
                if (AudioComponentCount(&ours) != 2)
                    ++wrong;
                AudioComponentInstance unit = nullptr;
                // A new scan may come between finding the component and opening it, so a component
                // found in the earlier scan must still open.
                if (AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &ours), &unit) == noErr)
                    AudioComponentInstanceDispose(unit);
                else
                    ++wrong;
            }
        });
    for (int i = 0; i < 5; ++i)
        Rescan();
    // Ends the loops of the readers. They are joined before the test returns, because they use its
    // local variables by reference.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

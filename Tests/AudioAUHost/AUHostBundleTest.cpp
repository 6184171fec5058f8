// Audio Units from bundles on disk as a host finds them: the scripted unit's ".component"
// bundle with its "AudioComponents" entry, a bundle with only a 'thng' resource map, and
// the class info of the product's unit and of the kit's gain effect through both
// property-list formats and back into the unit.

#include <gtest/gtest.h>

#include <Carbon/Carbon.h>

#include "AudioAUHost/ProductHomeTestSupport.h"
#include "AudioAUHost/ScriptedUnit.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"
#include "Platform/ObjcTestSupport.h"

#include <Foundation/Foundation.h>

#include <string>

using AUHostUnit::Code;

namespace {

// The same four characters as entry.subtype in the first test. The description built there finds
// the bundle's unit only while the two agree.
constexpr OSType kBundleSubtype = Code("scrb");

// A temporary plug-in path; the registry is scanned again on entry and exit.
class CAUHostBundleTest : public ::testing::Test
{
protected:
    // The variable is set first and the registry scanned after it, because the scan has to see the
    // new path. Bundles must therefore be on disk before this call. The environment object is kept
    // in pathVariable so that the path stays in force until the fixture is destroyed.
    void UsePluginPath(const std::string& path)
    {
        pathVariable = std::make_unique<AUHostTest::CScopedEnvironment>("VANTRY_AU_PLUGIN_PATH", path.c_str());
        AudioComponentTestRescanBundles();
    }

    // Declared before the other members so that it is destroyed last. The closing scan then runs
    // after the path variable, the home variable and the temporary folder are gone, and no test
    // bundle stays in the registry.
    struct SRescanOnExit
    {
        ~SRescanOnExit() { AudioComponentTestRescanBundles(); }
    } rescanOnExit;
    AUHostTest::CTempFolder root;
    AUHostTest::CScopedEnvironment homeVariable{"VANTRY_HOME", AUHostTest::ProductHome().c_str()};
    std::unique_ptr<AUHostTest::CScopedEnvironment> pathVariable;
};

// Class info of an instance through the binary and the XML format, set back into it.
void RoundTripClassInfo(AudioUnit unit)
{
    // A failing ASSERT leaves only this helper, not the test that called it, so the caller still
    // goes on to dispose of the unit.
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof(state);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), noErr);
    CFDataRef binary = CFPropertyListCreateData(nullptr, state, kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
    ASSERT_NE(binary, nullptr);
    // Zero is none of the property-list format constants, so the checks on format pass only if the
    // parser has written to it.
    CFPropertyListFormat format = 0;
    CFPropertyListRef fromBinary = CFPropertyListCreateWithData(nullptr, binary, 0, &format, nullptr);
    ASSERT_NE(fromBinary, nullptr);
    EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
    // The XML is made from the parsed binary copy, not from state. The data goes state, binary,
    // fromBinary, xml, fromXML, so one CFEqual at the end catches a loss in either format.
    CFDataRef xml = CFPropertyListCreateData(nullptr, fromBinary, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    ASSERT_NE(xml, nullptr);
    CFPropertyListRef fromXML = CFPropertyListCreateWithData(nullptr, xml, 0, &format, nullptr);
    ASSERT_NE(fromXML, nullptr);
    EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
    EXPECT_TRUE(CFEqual(fromXML, state));
    // The value of this property is a reference to the property list, so the address and the size
    // passed are those of the pointer variable, not of the data behind it.
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &fromXML,
                                   sizeof(fromXML)),
              noErr);
    // All five references are owned here, and they are released only after the unit has been given
    // fromXML.
    for (CFTypeRef object : {static_cast<CFTypeRef>(state), static_cast<CFTypeRef>(binary), fromBinary,
                             static_cast<CFTypeRef>(xml), fromXML})
        CFRelease(object);
}

TEST_F(CAUHostBundleTest, TheScriptedUnitsBundleIsFoundThroughItsAudioComponents)
{
    AUHostTest::SEntry entry;
    entry.subtype = "scrb";
    entry.name = "Vantry Tests: Scripted Bundle";
    entry.factory = "VantryScriptedUnitFactory";
    // The bundle is written below "plugins", which is the folder handed to UsePluginPath next. The
    // scan takes place inside that call, so the order of the two matters.
    AUHostTest::MakeBundle(root, "plugins", "Scripted", AUHostTest::InfoPlist("Scripted", {entry}),
                           AUHostTest::ModuleA());
    UsePluginPath(root / "plugins");
    const AudioComponentDescription desc{kAudioUnitType_Effect, kBundleSubtype, AUHostUnit::kScriptedManufacturer, 0, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &desc);
    ASSERT_NE(component, nullptr);
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(component, &name), noErr);
    EXPECT_EQ(AUHostTest::Text(name), "Vantry Tests: Scripted Bundle");
    CFRelease(name);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
    // Starts at 0 so that the expected count of 1 must come from the unit.
    UInt32 count = 0;
    UInt32 size = sizeof(count);
    EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &count, &size),
              noErr);
    EXPECT_EQ(count, 1u);
    RoundTripClassInfo(unit);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

TEST_F(CAUHostBundleTest, ABundleWithOnlyAThngResourceNamesARegisteredUnit)
{
    // Registers the unit in this process, since the legacy bundle is never put on the plug-in
    // path. The last line calls it again and expects the component that the description from the
    // resource finds.
    AUHostUnit::RegisterScriptedUnit();
    // One 'thng' resource whose first three words are type, subtype and manufacturer.
    std::string map = "VRMP";
    // Appends the lowest bytes of value, highest byte first. For word(128, 2) the loop runs with i
    // = 1 and then i = 0 and appends 0x00 and 0x80.
    auto word = [&map](uint32_t value, int bytes) {
        for (int i = bytes; i-- > 0;)
            map += static_cast<char>(value >> (8 * i));
    };
    word(1, 4);
    word(Code("thng"), 4);
    word(128, 2);
    // The four words that follow take 4 x 4 = 16 bytes, the number written here, so adding a word
    // to the resource means changing it.
    word(16, 4);
    word(kAudioUnitType_Effect, 4);
    word(AUHostUnit::kScriptedSubtype, 4);
    word(AUHostUnit::kScriptedManufacturer, 4);
    word(0, 4);
    root.MakeFile("Legacy.component/Contents/Resources/Resources.map", map);
    CFURLRef url = AUHostTest::FolderURL(root / "Legacy.component");
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    // The bundle was given no information file, so there is no "AudioComponents" entry and its
    // description can come only from the resource map.
    EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("AudioComponents")), nullptr);
    const CFBundleRefNum refNum = CFBundleOpenBundleResourceMap(bundle);
    ASSERT_NE(refNum, -1);
    // Count1Resources and Get1IndResource look only in the current resource file, so the bundle's
    // map has to be made current first. Resource indexes start at 1.
    UseResFile(static_cast<ResFileRefNum>(refNum));
    ASSERT_EQ(Count1Resources(Code("thng")), 1);
    Handle resource = Get1IndResource(Code("thng"), 1);
    ASSERT_NE(resource, nullptr);
    // The block behind a handle may move, so it is locked while the lambda below reads through
    // *resource.
    HLock(resource);
    ASSERT_GE(GetHandleSize(resource), 12);
    // Reads a big-endian word, the reverse of word above. The bytes are unsigned so that values
    // from 0x80 up are not sign-extended. The highest offset used is 8, so the last read ends at
    // byte 12, the size checked before.
    auto read = [resource](int at) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(*resource) + at;
        return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    };
    // Holds plain copies of the three words, so the resource, its map and the bundle can be let go
    // before the search.
    const AudioComponentDescription desc{read(0), read(4), read(8), 0, 0};
    HUnlock(resource);
    ReleaseResource(resource);
    CFBundleCloseBundleResourceMap(bundle, refNum);
    CFRelease(bundle);
    EXPECT_EQ(AudioComponentFindNext(nullptr, &desc), AUHostUnit::RegisterScriptedUnit());
}

TEST_F(CAUHostBundleTest, ClassInfoOfTheProductAndTheKitsGainRoundTripsThroughBothFormats)
{
    AUHostTest::SEntry gain;
    gain.subtype = "tgbn";
    gain.name = "Vantry Tests: Gain";
    AUHostTest::MakeBundle(root, "plugins", "Gain", AUHostTest::InfoPlist("Gain", {gain}), AUHostTest::ModuleB());
    // A colon separates the two folders, so one scan finds both the product's bundle and the gain
    // bundle made above.
    UsePluginPath(std::string(VANTRY_COMPONENTS_DIR) + ":" + (root / "plugins"));
    const AudioComponentDescription product{Code("aumf"), Code("MrMu"), Code("Qlla"), 0, 0};
    const AudioComponentDescription kitGain{kAudioUnitType_Effect, Code("tgbn"), AUHostUnit::kScriptedManufacturer, 0,
                                            0};
    for (const AudioComponentDescription& desc : {product, kitGain})
    {
        SCOPED_TRACE(desc.componentSubType);
        AudioComponent component = AudioComponentFindNext(nullptr, &desc);
        ASSERT_NE(component, nullptr);
        AudioUnit unit = nullptr;
        ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
        RoundTripClassInfo(unit);
        EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    }
}

// objc_msgSend has to be called through a pointer of the method's exact type, which is built here
// from R and the argument types. Each argument must therefore already have the type the method
// declares, as with CGSize or BOOL. Large structures come back another way, so "frame" is read
// through MsgStret instead.
template <typename R = id, typename... A>
R BundleTestSend(const void* receiver, const char* selector, A... args)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
                                                                sel_registerName(selector), args...);
}

TEST_F(CAUHostBundleTest, TheCocoaViewNamesFactoryClassesOfItsBundle)
{
    id pool = BundleTestSend(BundleTestSend(objc_getClass("NSAutoreleasePool"), "alloc"), "init");
    const std::string path = AUHostTest::MakeBundle(root, "views", "Views", AUHostTest::InfoPlist("Views", {}),
                                                    AUHostTest::ModuleA());
    CFURLRef url = AUHostTest::FolderURL(path);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    // Asking for a function pointer loads the bundle's code. The cast must match the signature of
    // the exported function, as nothing checks it.
    auto make = reinterpret_cast<Class (*)(const char*, bool, bool)>(
        CFBundleGetFunctionPointerForName(bundle, CFSTR("VantryScriptedMakeViewFactory")));
    ASSERT_NE(make, nullptr);
    // The first class does not adopt the protocol; the second answers a 200 x 100 view.
    ASSERT_NE(make("VantryBundleTestPlainFactory_50x50", false, true), nullptr);
    ASSERT_NE(make("VantryBundleTestViewFactory_200x100", true, true), nullptr);

    AUHostUnit::SUnitScript script;
    script.cocoaBundlePath = path;
    script.cocoaClasses = {"VantryBundleTestPlainFactory_50x50", "VantryBundleTestViewFactory_200x100"};
    // The script is shared state, set before the instance is made and put back to the default
    // right after, so that it does not reach units made later.
    AUHostUnit::ScriptedUnitNextScript() = script;
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(AUHostUnit::RegisterScriptedUnit(), &unit), noErr);
    AUHostUnit::ScriptedUnitNextScript() = AUHostUnit::SUnitScript();

    // The size is asked for first because the structure has a variable length: one URL pointer,
    // then one pointer per class name. Two classes give 8 + 2 x 8 = 24 bytes.
    UInt32 size = 0;
    Boolean writable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable),
              noErr);
    std::vector<unsigned char> memory(size);
    auto* info = reinterpret_cast<AudioUnitCocoaViewInfo*>(memory.data());
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, info, &size), noErr);
    // CFURLCopyPath keeps percent escapes, while bundleWithPath: takes a plain path, so a "%20"
    // has to become a space first.
    CFStringRef escaped = CFURLCopyPath(info->mCocoaAUViewBundleLocation);
    CFStringRef location = CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR(""));
    id viewBundle = BundleTestSend(objc_getClass("NSBundle"), "bundleWithPath:", reinterpret_cast<id>(
                                                                                      const_cast<__CFString*>(location)));
    ASSERT_EQ(static_cast<const void*>(viewBundle), static_cast<const void*>(bundle));
    Protocol* protocol = objc_getProtocol("AUCocoaUIBase");
    id view = nullptr;
    int skipped = 0;
    // Takes the 8 bytes of the URL pointer off and divides by 8 per name, so 24 bytes give two
    // classes. The loop ends at the first class that yields a view.
    for (UInt32 i = 0; i < (size - 8) / 8 && !view; ++i)
    {
        Class cls = BundleTestSend<Class>(viewBundle, "classNamed:", info->mCocoaAUViewClass[i]);
        ASSERT_NE(cls, nullptr);
        if (!BundleTestSend<BOOL>(cls, "conformsToProtocol:", protocol) ||
            !BundleTestSend<BOOL>(cls, "instancesRespondToSelector:", sel_registerName("interfaceVersion")) ||
            !BundleTestSend<BOOL>(cls, "instancesRespondToSelector:", sel_registerName("uiViewForAudioUnit:withSize:")))
        {
            ++skipped;
            continue;
        }
        id factory = BundleTestSend(BundleTestSend(cls, "alloc"), "init");
        // The preferred size is 0 x 0, so the 200 x 100 checked below has to come from the
        // factory.
        view = BundleTestSend(factory, "uiViewForAudioUnit:withSize:", unit, CGSize{0, 0});
        // The factory goes before the view is used, so the view must not depend on it.
        BundleTestSend<void>(factory, "release");
    }
    EXPECT_EQ(skipped, 1);
    ASSERT_NE(view, nullptr);
    const CGRect frame = ObjcTest::MsgStret<CGRect>(view, "frame");
    EXPECT_EQ(frame.size.width, 200.0);
    EXPECT_EQ(frame.size.height, 100.0);
    id parent = BundleTestSend(BundleTestSend(objc_getClass("NSView"), "alloc"), "initWithFrame:",
                               CGRect{{0, 0}, {400, 300}});
    BundleTestSend<void>(parent, "addSubview:", view);
    EXPECT_EQ(BundleTestSend(view, "superview"), parent);
    BundleTestSend<void>(parent, "setAutoresizesSubviews:", NO);
    EXPECT_EQ(BundleTestSend<BOOL>(parent, "autoresizesSubviews"), NO);
    BundleTestSend<void>(view, "removeFromSuperview");
    EXPECT_EQ(BundleTestSend(view, "superview"), nullptr);
    BundleTestSend<void>(parent, "release");

    // Every class name is released, also those the search did not reach, since the property hands
    // all of them and the URL to the caller.
    for (UInt32 i = 0; i < (size - 8) / 8; ++i)
        CFRelease(info->mCocoaAUViewClass[i]);
    CFRelease(info->mCocoaAUViewBundleLocation);
    CFRelease(location);
    CFRelease(escaped);
    CFRelease(bundle);
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    // Drained last because autoreleased objects such as the NSBundle are used up to this point.
    BundleTestSend<void>(pool, "drain");
}

} // namespace

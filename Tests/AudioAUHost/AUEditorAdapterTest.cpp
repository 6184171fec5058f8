// The editor of a hosted Audio Unit: the view of the first view-factory class of the unit's
// Cocoa UI description that meets the host protocol, put into a parent view, with its size
// followed; the scripted unit with factory classes of a bundle on disk, and the product's unit.

#include <gtest/gtest.h>

#include "AudioAUHost/ProductHomeTestSupport.h"
#include "AudioAUHost/AUHostAdapterTestSupport.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"
#include "Platform/ObjcTestSupport.h"

#include "Vantry/Audio/AUHost/CAUEditorAdapter.h"

#include <CoreGraphics/CGGeometry.h>
#include <Foundation/Foundation.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vantry::Audio::AUHost::CAUEditorAdapter;

// A bundle on disk whose executable, a copy of the test module, makes the view-factory
// classes and records the sizes they are asked for.
class CEditorTestBundle
{
public:
    // The bundle is written to disk by the initialiser and only then opened. Failures are recorded
    // with EXPECT, because the fatal ASSERT macros return from the function and cannot be used in
    // a constructor.
    CEditorTestBundle(const FileSystemTest::CTempFolder& root, const std::string& name)
        : m_Path(AUHostTest::MakeBundle(root, "views", name, AUHostTest::InfoPlist(name, {}), AUHostTest::ModuleA()))
    {
        CFURLRef url = AUHostTest::FolderURL(m_Path);
        m_Bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        EXPECT_NE(m_Bundle, nullptr);
        // Looking up a function by name loads the bundle's executable if it is not loaded yet. The
        // casts are unchecked, so both signatures must be kept in step with the functions the test
        // module exports.
        m_Make = reinterpret_cast<Class (*)(const char*, bool, bool)>(
            CFBundleGetFunctionPointerForName(m_Bundle, CFSTR("VantryScriptedMakeViewFactory")));
        m_Take = reinterpret_cast<int (*)(double*, int)>(
            CFBundleGetFunctionPointerForName(m_Bundle, CFSTR("VantryScriptedTakeViewRequests")));
        EXPECT_NE(m_Make, nullptr);
        EXPECT_NE(m_Take, nullptr);
    }
    ~CEditorTestBundle() { CFRelease(m_Bundle); }
    // A copy would release the same bundle reference a second time.
    CEditorTestBundle(const CEditorTestBundle&) = delete;
    CEditorTestBundle& operator=(const CEditorTestBundle&) = delete;

    // A new class whose views are of the size ("<width>x<height>", or "nil" for none).
    std::string Factory(const std::string& size, bool conforms = true, bool versioned = true)
    {
        // The module gets only the name and two flags, so the size travels as the end of the class
        // name, as in "..._200x100". The unique part is needed because Objective-C class names are
        // shared by the whole process, and a name can be registered only once.
        const std::string name = ObjcTest::UniqueName("EditorTestFactory") + "_" + size;
        EXPECT_NE(m_Make(name.c_str(), conforms, versioned), nullptr);
        return name;
    }

    // The preferred sizes asked for since the last call, as "<width>x<height>".
    std::vector<std::string> TakeRequests()
    {
        // Room for 16 width and height pairs, which is why 16 and not 32 is passed. Pair i sits at
        // 2 * i and 2 * i + 1, so the second request is read from elements 2 and 3. The loop is
        // bounded by 16 as well, in case the reported count is larger than what was stored.
        double sizes[32];
        const int count = m_Take(sizes, 16);
        std::vector<std::string> requests;
        for (int i = 0; i < count && i < 16; ++i)
            requests.push_back(std::to_string(static_cast<int>(sizes[2 * i])) + "x" +
                               std::to_string(static_cast<int>(sizes[2 * i + 1])));
        return requests;
    }

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    CFBundleRef m_Bundle = nullptr;
    Class (*m_Make)(const char*, bool, bool) = nullptr;
    int (*m_Take)(double*, int) = nullptr;
};

// Gives the adapter's size in the same text form as the view's frame and the factory names, so the
// three can be compared directly and failures read well.
std::string EditorTestSize(const Vantry::Core::C2DSize& size)
{
    return std::to_string(size.GetWidth()) + "x" + std::to_string(size.GetHeight());
}

// A CGRect is too large for registers on some platforms and is then returned through memory, hence
// the struct-returning form of the message send. Fractions are cut off.
std::string EditorTestFrameSize(id view)
{
    const CGRect frame = ObjcTest::MsgStret<CGRect>(view, "frame");
    return std::to_string(static_cast<int>(frame.size.width)) + "x" + std::to_string(static_cast<int>(frame.size.height));
}

// Supplies a parent view of 400x300 without a window, and keeps the recorded sizes outside the
// editor, so that they can still be read after it has closed its view.
class CAUEditorAdapterTest : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so the pool is in place before
    // the parent view is made and catches whatever is autoreleased from then on.
    CAUEditorAdapterTest()
        : m_Pool(ObjcTest::Msg<id>(ObjcTest::Msg<id>(ObjcTest::ClassObject("NSAutoreleasePool"), "alloc"), "init")),
          m_Parent(ObjcTest::Msg<id>(ObjcTest::Msg<id>(ObjcTest::ClassObject("NSView"), "alloc"), "initWithFrame:",
                                     CGRect{{0, 0}, {400, 300}}))
    {
    }
    // Runs after the test body, when the body's editors and units are already gone. The parent is
    // released before the drain, so objects autoreleased during its teardown still land in this
    // pool.
    ~CAUEditorAdapterTest() override
    {
        ObjcTest::Msg(m_Parent, "release");
        ObjcTest::Msg(m_Pool, "drain");
    }

    AUHostUnit::SUnitScript Script(const std::string& bundlePath, std::vector<std::string> classes)
    {
        AUHostUnit::SUnitScript script;
        script.cocoaBundlePath = bundlePath;
        script.cocoaClasses = std::move(classes);
        return script;
    }

    // Records the adapter's size at each size event.
    void RecordSizes(CAUEditorAdapter& editor)
    {
        // The command reads the size when the event fires, not when it is added, so it records
        // what a listener would see at that moment. The fixture owns it, so it outlives an editor
        // local to the test. A second call destroys the former command, so the editor that used it
        // must be gone by then, as it is at the end of each pass of a loop.
        m_SizeCommand = std::make_unique<TestSupport::CFunctionCommand>(
            [this, &editor] { m_Sizes.push_back(EditorTestSize(editor.GetSize())); });
        editor.GetSizeEvent().AddListener(m_SizeCommand.get());
    }

    NSView* Parent() const { return reinterpret_cast<NSView*>(m_Parent); }
    int SubviewCount() const
    {
        return static_cast<int>(ObjcTest::Msg<NSUInteger>(ObjcTest::Msg<id>(m_Parent, "subviews"), "count"));
    }

    FileSystemTest::CTempFolder m_Root;
    id m_Pool;
    id m_Parent;
    std::unique_ptr<TestSupport::CFunctionCommand> m_SizeCommand;
    std::vector<std::string> m_Sizes;
};

TEST_F(CAUEditorAdapterTest, OpensTheViewOfTheFirstClassThatMeetsTheProtocol)
{
    // One bundle serves the whole table, so its record of requests has to be emptied in every
    // pass, or the counts would add up.
    CEditorTestBundle bundle(m_Root, "Views");
    const struct
    {
        const char* name;
        std::vector<std::string> classes;
        // Trailing bytes that do not make up a whole class pointer. With 8-byte pointers, the URL
        // and three classes take 32 bytes; 4 more give 36, and (36 - 8) / 8 still rounds down to
        // three classes. Counting a fourth would read past the real entries.
        UInt32 extraBytes;
        const char* view; // the view's size, or null for none
        // Classes that are missing or fail the protocol check are passed over without being asked.
        // In the third case the unknown class does not count, the "nil" factory is asked and gives
        // nothing, and the last one is asked and gives 90x40, which makes 2.
        int requests;     // factories asked for a view
    } cases[] = {
        {"the first does not conform", {bundle.Factory("50x50", false), bundle.Factory("200x100")}, 0, "200x100", 1},
        {"the first lacks interfaceVersion",
         {bundle.Factory("60x60", true, false), bundle.Factory("120x80")},
         0,
         "120x80",
         1},
        {"a missing class and a factory without a view, the size rounded down",
         {"EditorTestNoSuchClass", bundle.Factory("nil"), bundle.Factory("90x40")},
         4,
         "90x40",
         2},
        {"no class meets the protocol", {bundle.Factory("10x10", false), bundle.Factory("nil")}, 7, nullptr, 1},
        {"no classes", {}, 0, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AUHostUnit::SUnitScript script = Script(bundle.Path(), c.classes);
        script.cocoaExtraBytes = c.extraBytes;
        AUHostAdapterTest::CScriptedUnitInstance unit(script);
        // The list belongs to the fixture and would otherwise still hold the sizes of the previous
        // case.
        m_Sizes.clear();
        CAUEditorAdapter editor(unit);
        RecordSizes(editor);
        EXPECT_EQ(editor.Open(Parent()), c.view != nullptr);
        // The adapter asks with a preferred size of zero and takes the size the view comes with,
        // so each factory asked leaves one "0x0" entry.
        EXPECT_EQ(bundle.TakeRequests(), std::vector<std::string>(static_cast<size_t>(c.requests), "0x0"));
        if (c.view)
        {
            ASSERT_NE(editor.GetView(), nullptr);
            EXPECT_EQ(EditorTestFrameSize(reinterpret_cast<id>(editor.GetView())), c.view);
            EXPECT_EQ(ObjcTest::Msg<id>(editor.GetView(), "superview"), m_Parent);
            // Exactly one size event per successful opening, fired when the adapter already
            // reports the new size.
            EXPECT_EQ(m_Sizes, std::vector<std::string>{c.view});
        }
        else
        {
            EXPECT_EQ(editor.GetView(), nullptr);
            EXPECT_TRUE(m_Sizes.empty());
        }
        EXPECT_EQ(EditorTestSize(editor.GetSize()), c.view ? c.view : "0x0");
        // Also called after a failed Open, where it must be harmless; in both outcomes the parent
        // ends up without subviews.
        editor.Close();
        EXPECT_EQ(SubviewCount(), 0);
    }
}

TEST_F(CAUEditorAdapterTest, UnitsWithoutADescriptionAndNullParentsGiveNoView)
{
    CEditorTestBundle bundle(m_Root, "Views");
    {
        // A default script names neither a bundle nor view classes, so there is nothing to open
        // although the parent is valid.
        AUHostAdapterTest::CScriptedUnitInstance unit(AUHostUnit::SUnitScript{});
        CAUEditorAdapter editor(unit);
        EXPECT_FALSE(editor.Open(Parent()));
    }
    AUHostAdapterTest::CScriptedUnitInstance unit(Script(bundle.Path(), {bundle.Factory("200x100")}));
    CAUEditorAdapter editor(unit);
    RecordSizes(editor);
    // The unit could supply a view here, so only the missing parent stops it. The empty request
    // list below shows that this is noticed before a factory is asked.
    EXPECT_FALSE(editor.Open(nullptr));
    EXPECT_EQ(editor.GetView(), nullptr);
    EXPECT_TRUE(bundle.TakeRequests().empty());
    // Both calls are allowed with no view open and must not fire a size event.
    editor.Idle();
    editor.Close();
    EXPECT_TRUE(m_Sizes.empty());
}

TEST_F(CAUEditorAdapterTest, OpenWhileOpenRemovesTheOldViewBeforeMakingTheNewOne)
{
    CEditorTestBundle bundle(m_Root, "Views");
    AUHostAdapterTest::CScriptedUnitInstance unit(Script(bundle.Path(), {bundle.Factory("200x100")}));
    CAUEditorAdapter editor(unit);
    RecordSizes(editor);
    ASSERT_TRUE(editor.Open(Parent()));
    // The extra reference keeps the old view alive after the adapter lets go of it. Without it the
    // view could be freed, its address reused for the new view, which would upset the comparison
    // below, and asking for its superview would touch a dead object.
    id first = ObjcTest::Msg<id>(editor.GetView(), "retain");
    ASSERT_TRUE(editor.Open(Parent()));
    EXPECT_NE(reinterpret_cast<id>(editor.GetView()), first);
    EXPECT_EQ(ObjcTest::Msg<id>(first, "superview"), nullptr);
    ObjcTest::Msg(first, "release");
    EXPECT_EQ(SubviewCount(), 1);
    // The "0x0" in the middle is the implied close. Its place before the second "200x100" shows
    // that the old view is taken out before the new one is put in.
    EXPECT_EQ(m_Sizes, (std::vector<std::string>{"200x100", "0x0", "200x100"}));
    EXPECT_EQ(bundle.TakeRequests(), (std::vector<std::string>{"0x0", "0x0"}));

    m_Sizes.clear();
    editor.Close();
    EXPECT_EQ(SubviewCount(), 0);
    EXPECT_EQ(editor.GetView(), nullptr);
    EXPECT_EQ(m_Sizes, std::vector<std::string>{"0x0"});
    // The size is already zero, so closing again changes nothing and the list keeps its single
    // entry.
    editor.Close();
    EXPECT_EQ(m_Sizes, std::vector<std::string>{"0x0"});
}

TEST_F(CAUEditorAdapterTest, IdleNoticesAViewThatResizesItselfOncePerChange)
{
    CEditorTestBundle bundle(m_Root, "Views");
    AUHostAdapterTest::CScriptedUnitInstance unit(Script(bundle.Path(), {bundle.Factory("200x100")}));
    CAUEditorAdapter editor(unit);
    RecordSizes(editor);
    // Idle may be called before a view exists.
    editor.Idle();
    ASSERT_TRUE(editor.Open(Parent()));
    // Switched on after Open, so that the NO found below has to come from the adapter reacting to
    // the resize and not from opening.
    ObjcTest::Msg(m_Parent, "setAutoresizesSubviews:", BOOL(YES));
    m_Sizes.clear();
    // The view changes its own frame and the adapter is not told; the list stays empty until Idle
    // compares the sizes.
    ObjcTest::Msg(editor.GetView(), "setFrameSize:", CGSize{250, 150});
    EXPECT_TRUE(m_Sizes.empty());
    // The first call finds 250x150 in place of 200x100 and fires; the second finds no difference,
    // so only one entry is recorded.
    editor.Idle();
    editor.Idle();
    EXPECT_EQ(m_Sizes, std::vector<std::string>{"250x150"});
    EXPECT_EQ(ObjcTest::Msg<BOOL>(m_Parent, "autoresizesSubviews"), NO);

    // Zooming changes nothing.
    editor.SetScaleFactor(2.0);
    editor.Idle();
    EXPECT_EQ(m_Sizes, std::vector<std::string>{"250x150"});
    EXPECT_EQ(EditorTestFrameSize(reinterpret_cast<id>(editor.GetView())), "250x150");
    EXPECT_EQ(EditorTestSize(editor.GetSize()), "250x150");
}

TEST_F(CAUEditorAdapterTest, ABundlePathWithSpacesIsFoundThroughItsPercentEscapes)
{
    // In a file URL this name becomes "Spaced%20Views%20100%25". Used as a path without undoing
    // the escapes, it would name a folder that does not exist.
    CEditorTestBundle bundle(m_Root, "Spaced Views 100%");
    AUHostAdapterTest::CScriptedUnitInstance unit(Script(bundle.Path(), {bundle.Factory("70x30")}));
    CAUEditorAdapter editor(unit);
    EXPECT_TRUE(editor.Open(Parent()));
    EXPECT_EQ(EditorTestSize(editor.GetSize()), "70x30");
}

// The product's unit hosted from its bundle: its view-factory class in its bundle, and the
// view that class makes.
TEST_F(CAUEditorAdapterTest, TheProductsCocoaViewComesFromItsBundle)
{
    FileSystemTest::CScopedEnvironment home("VANTRY_HOME", AUHostTest::ProductHome().c_str());
    // Sits between the two environment holders on purpose: locals are destroyed in reverse order,
    // so the path setting ends first, then the registry is scanned again, and the home setting
    // ends last.
    struct SEditorTestRescanOnExit
    {
        ~SEditorTestRescanOnExit() { AudioComponentTestRescanBundles(); }
    } rescanOnExit;
    FileSystemTest::CScopedEnvironment pathVariable("VANTRY_AU_PLUGIN_PATH", VANTRY_COMPONENTS_DIR);
    AudioComponentTestRescanBundles();
    // The zero flags mask makes the search match on type, subtype and manufacturer alone.
    const AudioComponentDescription product{AUHostUnit::Code("aumf"), AUHostUnit::Code("MrMu"),
                                            AUHostUnit::Code("Qlla"), 0, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &product);
    ASSERT_NE(component, nullptr);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
    {
        UInt32 size = 0;
        Boolean writable = false;
        ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size,
                                           &writable),
                  noErr);
        // One URL pointer and one class pointer of 8 bytes each: a single view class. This also
        // guards the read below, since the info structure has room for just one class.
        ASSERT_EQ(size, 16u);
        AudioUnitCocoaViewInfo info{};
        ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
                  noErr);
        // The copied path still has its percent escapes, which the bundle lookup by path would
        // take literally, so they are replaced first.
        CFStringRef escaped = CFURLCopyPath(info.mCocoaAUViewBundleLocation);
        CFStringRef path = CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR(""));
        id bundle = ObjcTest::Msg<id>(ObjcTest::ClassObject("NSBundle"), "bundleWithPath:", path);
        Class cls = ObjcTest::Msg<Class>(bundle, "classNamed:", info.mCocoaAUViewClass[0]);
        ASSERT_NE(cls, nullptr);
        id classObject = ObjcTest::AsObject(cls);
        // These ask the class object about its instances, so the requirements of the host protocol
        // are checked before a factory is made.
        EXPECT_TRUE(ObjcTest::Msg<BOOL>(classObject, "conformsToProtocol:", objc_getProtocol("AUCocoaUIBase")));
        EXPECT_TRUE(ObjcTest::Msg<BOOL>(classObject, "instancesRespondToSelector:", sel_registerName("interfaceVersion")));
        EXPECT_TRUE(ObjcTest::Msg<BOOL>(classObject, "instancesRespondToSelector:",
                                        sel_registerName("uiViewForAudioUnit:withSize:")));
        id factory = ObjcTest::Msg<id>(ObjcTest::Msg<id>(classObject, "alloc"), "init");
        // A view is made here without the adapter, to learn what this unit gives in the current
        // environment. It may be none; the test then expects the adapter to fail as well, and
        // otherwise to report the same size.
        id made = ObjcTest::Msg<id>(factory, "uiViewForAudioUnit:withSize:", unit, CGSize{0, 0});
        const std::string madeSize = made ? EditorTestFrameSize(made) : "0x0";
        ObjcTest::Msg(factory, "release");
        // The property hands its URL and class name over to the caller, and the other two come
        // from Copy and Create calls, so all four are released here and must not be used further
        // down.
        for (CFTypeRef object : {static_cast<CFTypeRef>(info.mCocoaAUViewClass[0]),
                                 static_cast<CFTypeRef>(info.mCocoaAUViewBundleLocation), static_cast<CFTypeRef>(path),
                                 static_cast<CFTypeRef>(escaped)})
            CFRelease(object);

        // The adapter opens what the factory makes.
        CAUEditorAdapter editor(unit);
        EXPECT_EQ(editor.Open(Parent()), made != nullptr);
        EXPECT_EQ(EditorTestSize(editor.GetSize()), madeSize);
        if (NSView* view = editor.GetView())
        {
            // Retained because Close drops the adapter's hold on the view, and its superview is
            // asked for afterwards.
            id kept = ObjcTest::Msg<id>(view, "retain");
            EXPECT_EQ(ObjcTest::Msg<id>(kept, "superview"), m_Parent);
            editor.Close();
            EXPECT_EQ(ObjcTest::Msg<id>(kept, "superview"), nullptr);
            ObjcTest::Msg(kept, "release");
        }
    }
    // The block above has ended, so the editor that refers to the unit is destroyed before the
    // unit is disposed of.
    EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
}

} // namespace

// The editor's view factory class: made once per module under the module's name, with the
// host's protocol and the methods a host calls.

#include <gtest/gtest.h>

#include "AUPlugin/AUPluginTestSupport.h"

#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Core/CEventProvider.h"
#include "VantryExt/AUPlugin/CocoaViewFactory.h"

#include <CoreGraphics/CGGeometry.h>
#include <dlfcn.h>
#include <objc/runtime.h>

#include <memory>
#include <string>
#include <vector>

using namespace AUPluginTest;
using Vantry::GUI::ObjCSend;
using Vantry::GUI::ObjCSendClass;
using VantryExt::AUPlugin::RegisterCocoaViewFactoryClass;

namespace {

// An object result, then self and the selector, a pointer to the unit's record and a CGSize of two
// doubles. The class's method and the protocol's declaration are both compared with this text.
const char* const kViewTypes = "@@:^{ComponentInstanceRecord=[1q]}{CGSize=dd}";

// Asks for registration on every call and relies on later calls returning the name of the class
// already made. The returned array belongs to the caller and is freed once its text is copied.
std::string FactoryName()
{
    const std::unique_ptr<char[]> pName(RegisterCocoaViewFactoryClass());
    return pName.get();
}

Class FactoryClass()
{
    return objc_getClass(FactoryName().c_str());
}

// A new instance of the factory, released by the holder.
struct CFactory
{
    CFactory()
        : object(ObjCSend<id>(ObjCSendClass<id>(FactoryClass(), sel_registerName("alloc")), sel_registerName("init")))
    {
    }
    ~CFactory() { ObjCSend(object, sel_registerName("release")); }
    // A copy would send a second release for the single reference that alloc gave.
    CFactory(const CFactory&) = delete;
    CFactory& operator=(const CFactory&) = delete;

    // Goes through the runtime's message dispatch, as a host does, so the selector and the
    // argument layout are exercised too.
    id ViewFor(AudioUnit unit) const
    {
        return ObjCSend<id>(object, sel_registerName("uiViewForAudioUnit:withSize:"), unit, CGSize{400.0, 300.0});
    }

    id object;
};

TEST(CocoaViewFactory, TheClassIsMadeOnceUnderTheModuleName)
{
    const std::string name = FactoryName();
    const std::unique_ptr<char[]> pSuffix(Vantry::GUI::MakeModuleClassName(""));
    EXPECT_EQ(name, std::string("VantryAUCocoaViewFactory") + pSuffix.get());
    Class cls = objc_getClass(name.c_str());
    ASSERT_NE(cls, nullptr);
    // A second registration has to find the existing class: same name here, same class pointer in
    // the next check.
    EXPECT_EQ(FactoryName(), name);
    EXPECT_EQ(FactoryClass(), cls);
    EXPECT_EQ(class_getSuperclass(cls), objc_getClass("NSObject"));
    // Equal sizes mean that the class adds no instance variables to NSObject.
    EXPECT_EQ(class_getInstanceSize(cls), class_getInstanceSize(objc_getClass("NSObject")));
    Protocol* protocol = objc_getProtocol("AUCocoaUIBase");
    ASSERT_NE(protocol, nullptr);
    EXPECT_TRUE(class_conformsToProtocol(cls, protocol));
}

TEST(CocoaViewFactory, MethodsAndProtocolCarryTheirTypeEncodings)
{
    Class cls = FactoryClass();
    const struct
    {
        const char* selector;
        const char* types;
    } methods[] = {{"interfaceVersion", "i@:"}, {"uiViewForAudioUnit:withSize:", kViewTypes}, {"description", "@@:"}};
    for (const auto& method : methods)
    {
        // This lookup also searches superclasses, and NSObject has a description method of its
        // own, so finding one proves little; the exact encoding is what counts.
        Method m = class_getInstanceMethod(cls, sel_registerName(method.selector));
        ASSERT_NE(m, nullptr) << method.selector;
        EXPECT_STREQ(method_getTypeEncoding(m), method.types) << method.selector;
    }
    Protocol* protocol = objc_getProtocol("AUCocoaUIBase");
    // The protocol declares interfaceVersion with an unsigned result (I) where the class's method
    // has a signed one (i), so the methods table above can't be reused.
    const struct
    {
        const char* selector;
        const char* types;
    } required[] = {{"interfaceVersion", "I@:"}, {"uiViewForAudioUnit:withSize:", kViewTypes}};
    for (const auto& method : required)
    {
        // The two flags ask for a required instance method. If there is none, the name in the
        // result is null and the first check below fails.
        const objc_method_description description =
            protocol_getMethodDescription(protocol, sel_registerName(method.selector), YES, YES);
        EXPECT_EQ(description.name, sel_registerName(method.selector));
        EXPECT_STREQ(description.types, method.types) << method.selector;
    }
}

TEST(CocoaViewFactory, DescriptionIsEditorAndInterfaceVersionIsZero)
{
    CFactory factory;
    ASSERT_NE(factory.object, nullptr);
    // NSString and CFString are toll-free bridged, so Text can read the result directly. The
    // reference isn't owned here and isn't released.
    EXPECT_EQ(Text(ObjCSend<CFStringRef>(factory.object, sel_registerName("description"))), "Editor");
    EXPECT_EQ(ObjCSend<int>(factory.object, sel_registerName("interfaceVersion")), 0);
}

TEST(CocoaViewFactory, ModulesShareTheProtocolAndMakeTheirOwnClasses)
{
    // Making this module's class first means that the protocol already exists when the other two
    // modules are loaded, and they have to adopt it.
    const std::string own = FactoryName();
    Protocol* protocol = objc_getProtocol("AUCocoaUIBase");
    ASSERT_NE(protocol, nullptr);
    std::string names[2];
    const char* const paths[2] = {VANTRY_TEST_MODULE_A, VANTRY_TEST_MODULE_B};
    for (int m = 0; m < 2; ++m)
    {
        // Plug-in modules stay loaded, as in a host.
        void* handle = dlopen(paths[m], RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // Both modules export this same name. Looking it up through the handle, with the modules
        // loaded as local, gets each one's own function.
        auto className = reinterpret_cast<const char* (*)()>(dlsym(handle, "VantryModuleViewFactoryClassName"));
        ASSERT_NE(className, nullptr);
        names[m] = className();
        EXPECT_EQ(names[m], className());
        // A search backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(names[m].rfind("VantryAUCocoaViewFactory_0x", 0), 0u) << names[m];
        Class cls = objc_getClass(names[m].c_str());
        ASSERT_NE(cls, nullptr) << names[m];
        EXPECT_TRUE(class_conformsToProtocol(cls, protocol)) << names[m];
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[0], own);
    EXPECT_NE(names[1], own);
    // Still the pointer taken before the loading: the modules share one protocol although each
    // made its own class.
    EXPECT_EQ(objc_getProtocol("AUCocoaUIBase"), protocol);
}

TEST(CocoaViewFactory, ViewInfoNamesTheBundleOfTheClass)
{
    AudioUnitCocoaViewInfo info{};
    ASSERT_TRUE(VantryExt::AUPlugin::GetCocoaViewInfo(info));
    ASSERT_NE(info.mCocoaAUViewBundleLocation, nullptr);
    EXPECT_EQ(Text(info.mCocoaAUViewClass[0]), FactoryName());
    // The expected location comes from asking NSBundle about the class itself, independently of
    // the path the info carries.
    id bundle = ObjCSendClass<id>(objc_getClass("NSBundle"), sel_registerName("bundleForClass:"), FactoryClass());
    const std::string bundlePath = Text(ObjCSend<CFStringRef>(bundle, sel_registerName("bundlePath")));
    CFStringRef path = CFURLCopyFileSystemPath(info.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    EXPECT_EQ(Text(path), bundlePath);
    EXPECT_FALSE(bundlePath.empty());
    // Three references are owned here: the path from the copy function, and the URL and class name
    // that the info handed over.
    CFRelease(path);
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}

// The fresh hooks leave withGUI off, so the live instance has no GUI object to show. The other two
// handles stand for an instance already disposed of and for none at all; each must give nil.
TEST(CocoaViewFactory, NoViewWithoutAGUIObjectOrForABadHandle)
{
    CTestHooks hooks;
    AUTest::CUnit unit(PlugComponent());
    ASSERT_EQ(unit.status, noErr);
    AudioUnit disposed = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(PlugComponent(), &disposed), noErr);
    ASSERT_EQ(AudioComponentInstanceDispose(disposed), noErr);
    CFactory factory;
    // The cast gives the three list entries one type; with a bare nullptr the list's type could
    // not be deduced.
    for (AudioUnit handle : {unit.unit, disposed, static_cast<AudioUnit>(nullptr)})
        EXPECT_EQ(factory.ViewFor(handle), nil);
}

TEST(CocoaViewFactory, InstancesNameTheSameClassInTheCocoaUIProperty)
{
    CTestHooks hooks;
    AUTest::CUnit first(PlugComponent());
    AUTest::CUnit second(PlugComponent());
    ASSERT_EQ(first.status, noErr);
    ASSERT_EQ(second.status, noErr);
    UInt32 size = 0;
    // Starts as true, so that the false expected below can only come from the call.
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(first, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable),
        noErr);
    // Two pointers of 8 bytes: the bundle URL and one class name.
    EXPECT_EQ(size, 16u);
    EXPECT_FALSE(writable);
    for (AudioUnit unit : {first.unit, second.unit})
    {
        AudioUnitCocoaViewInfo info{};
        // The size is both input and output, so it is set again before each call to tell the
        // property how much room there is.
        size = sizeof(info);
        ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
            noErr);
        EXPECT_EQ(Text(info.mCocoaAUViewClass[0]), FactoryName());
        // Each read hands over its own references, which the reader releases.
        CFRelease(info.mCocoaAUViewBundleLocation);
        CFRelease(info.mCocoaAUViewClass[0]);
    }
}

// Views that count the keep-position messages they receive.
std::vector<int> g_CocoaEditorKeepPositionCalls;

void CocoaEditorKeepPosition(id, SEL, BOOL value)
{
    g_CocoaEditorKeepPositionCalls.push_back(value ? 1 : 0);
}

// The class is built once, in the initializer of the static: class names are unique in a process,
// and allocating a second pair under this name would fail.
Class CocoaEditorKeepingViewClass()
{
    static Class s_Class = []
    {
        Class cls = objc_allocateClassPair(objc_getClass("NSView"), "CocoaEditorTestKeepingView", 0);
        class_addMethod(cls, sel_registerName("qlaExtSetShouldNotMoveWhileResize:"),
            reinterpret_cast<IMP>(&CocoaEditorKeepPosition), "v@:c");
        objc_registerClassPair(cls);
        return cls;
    }();
    return s_Class;
}

// A GUI object whose first open makes a plain view of the given class in the parent and
// whose later opens move that view into the new parent.
class CCocoaEditorTestGUI : public Vantry::Audio::Plugin::ICustomPluginGUI
{
public:
    explicit CCocoaEditorTestGUI(Class viewClass) : m_ViewClass(viewClass) {}
    // Gives back the two references Open took: the view's from alloc and the last parent's from
    // retain. Both are null if Open never ran.
    ~CCocoaEditorTestGUI() override
    {
        if (m_pView)
            ObjCSend(m_pView, sel_registerName("release"));
        if (m_pParent)
            ObjCSend(m_pParent, sel_registerName("release"));
    }

    bool Open(NSView* pParentView) override
    {
        ++opens;
        if (m_pParent)
            ObjCSend(m_pParent, sel_registerName("release"));
        // Kept to see that the factory lets go of its parent.
        m_pParent = ObjCSend<id>(pParentView, sel_registerName("retain"));
        if (!m_pView)
        {
            id view = ObjCSendClass<id>(m_ViewClass, sel_registerName("alloc"));
            // The origin of 12, 34 is deliberately not zero, so that the test can see the view
            // being moved to 0, 0.
            m_pView = ObjCSend<id, CGRect>(view, sel_registerName("initWithFrame:"), CGRectMake(12, 34, 200, 100));
        }
        // Adding a view that already has a superview takes it out of that one first, which is how
        // a later open moves the same view.
        ObjCSend<void, id>(pParentView, sel_registerName("addSubview:"), m_pView);
        return true;
    }
    void Close() override {}
    void SetVisible(bool visible) override { shown = visible; }
    NSView* GetNativeView() const override { return reinterpret_cast<NSView*>(m_pView); }
    void SetScaleFactor(double) override {}
    void GetSize(int& width, int& height) const override
    {
        width = 200;
        height = 100;
    }
    Vantry::Core::IEventProvider& GetSizeChangedEvent() override { return m_SizeChanged; }

    // Borrowed, for reading the parent's retain count.
    id Parent() const { return m_pParent; }

    int opens = 0;
    bool shown = false;

private:
    Class m_ViewClass;
    id m_pView = nullptr;
    id m_pParent = nullptr;
    Vantry::Core::CEventProvider m_SizeChanged;
};

// Runs once with a view class that implements the keep-position method and once with plain NSView,
// which does not and would raise an exception if the message were sent to it.
TEST(CocoaViewFactory, TheEditorViewIsHandedOutAloneAtTheOriginAndRetained)
{
    for (const bool keeping : {true, false})
    {
        g_CocoaEditorKeepPositionCalls.clear();
        CCocoaEditorTestGUI gui(keeping ? CocoaEditorKeepingViewClass() : objc_getClass("NSView"));
        // This pool is opened before the view is made, so draining it also ends the autoreleased
        // references left over from the creation and the counts below are exact.
        id pool = ObjCSend<id>(ObjCSendClass<id>(objc_getClass("NSAutoreleasePool"), sel_registerName("alloc")),
            sel_registerName("init"));
        auto* pView = reinterpret_cast<id>(VantryExt::AUPlugin::CreateEditorView(&gui));
        ASSERT_NE(pView, nullptr);
        // Plays the host: the reference handed out goes into the pool and ends with the drain. The
        // count falls from 2, the GUI object's and the host's, to 1.
        ObjCSend<id>(pView, sel_registerName("autorelease"));
        ObjCSend(pool, sel_registerName("drain"));
        // The GUI object keeps the view alive once the host's reference is gone.
        EXPECT_EQ(ObjCSend<NSUInteger>(pView, sel_registerName("retainCount")), 1u);
        EXPECT_EQ(ObjCSend<id>(pView, sel_registerName("superview")), nil);
        const CGRect frame = ObjCSend<CGRect>(pView, sel_registerName("frame"));
        EXPECT_EQ(frame.origin.x, 0.0);
        EXPECT_EQ(frame.origin.y, 0.0);
        EXPECT_EQ(frame.size.width, 200.0);
        EXPECT_TRUE(gui.shown);
        // Only the GUI object still holds the temporary parent.
        EXPECT_EQ(ObjCSend<NSUInteger>(gui.Parent(), sel_registerName("retainCount")), 1u);
        // Exactly one message, with YES, for the class that understands it; none for the other.
        EXPECT_EQ(g_CocoaEditorKeepPositionCalls, keeping ? std::vector<int>{1} : std::vector<int>{});

        // The second open reuses the view. With no pool involved, the count is 2, the GUI object's
        // reference and the new one, until the release below brings it back to 1.
        auto* pAgain = reinterpret_cast<id>(VantryExt::AUPlugin::CreateEditorView(&gui));
        EXPECT_EQ(pAgain, pView);
        EXPECT_EQ(gui.opens, 2);
        EXPECT_EQ(ObjCSend<id>(pAgain, sel_registerName("superview")), nil);
        EXPECT_EQ(ObjCSend<NSUInteger>(pAgain, sel_registerName("retainCount")), 2u);
        ObjCSend(pAgain, sel_registerName("release"));
        EXPECT_EQ(ObjCSend<NSUInteger>(pView, sel_registerName("retainCount")), 1u);
    }
}

TEST(CocoaViewFactory, NoViewWhenTheGUIObjectDoesNotOpen)
{
    // Open refuses before any view or parent is stored, so the base class's destructor has nothing
    // to release.
    class CFailingGUI : public CCocoaEditorTestGUI
    {
    public:
        CFailingGUI() : CCocoaEditorTestGUI(objc_getClass("NSView")) {}
        bool Open(NSView*) override { return false; }
    } gui;
    EXPECT_EQ(VantryExt::AUPlugin::CreateEditorView(&gui), nullptr);
    EXPECT_EQ(VantryExt::AUPlugin::CreateEditorView(nullptr), nullptr);
}

} // namespace

// Class lookups in bundles ("classNamed:") and the class questions a host asks of a view
// factory ("conformsToProtocol:", "instancesRespondToSelector:").

#include <gtest/gtest.h>

#include <Foundation/Foundation.h>

#include "Platform/AUHostTestBundles.h"

namespace {

// objc_msgSend must be called through a pointer of the method's exact type, or arguments and
// result may travel in the wrong registers. The argument types are deduced from the call, so
// callers must pass just what the method takes; R has to be named for results other than id. The
// untyped receiver lets objects and classes through alike.
template <typename R = id, typename... A>
R ClassQuerySend(const void* receiver, const char* selector, A... args)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
                                                                sel_registerName(selector), args...);
}

// The string is autoreleased, so a pool should be in place around its use.
id ClassQueryString(const std::string& text)
{
    return ClassQuerySend(objc_getClass("NSString"), "stringWithUTF8String:", text.c_str());
}

// The tests ask only whether a class answers the selector, so the value returned is not checked.
int ClassQueryMethod(id, SEL)
{
    return 3;
}

// A class of the main program: made here, its method defined in this file.
Class ClassQueryMainClass(const char* name)
{
    // Class names are unique in the process and allocating a taken one fails, so a second call, or
    // a repeated run of the tests, gets the class made first.
    if (Class existing = objc_getClass(name))
        return existing;
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), name, 0);
    class_addMethod(cls, sel_registerName("interfaceVersion"), reinterpret_cast<IMP>(ClassQueryMethod), "I@:");
    objc_registerClassPair(cls);
    return cls;
}

TEST(ClassQueryTest, ClassNamedFindsOnlyClassesOfTheBundlesCode)
{
    // Collects the autoreleased strings and the bundle; it is drained only after the last question
    // that uses them.
    id pool = ClassQuerySend(ClassQuerySend(objc_getClass("NSAutoreleasePool"), "alloc"), "init");
    AUHostTest::CTempFolder root;
    const std::string path =
        AUHostTest::MakeBundle(root, "B", "Factory", AUHostTest::InfoPlist("Factory", {}), AUHostTest::ModuleA());
    id bundle = ClassQuerySend(objc_getClass("NSBundle"), "bundleWithPath:", ClassQueryString(path));
    ASSERT_NE(bundle, nullptr);
    // Loading happens on the first question.
    EXPECT_EQ(ClassQuerySend<Class>(bundle, "classNamed:", ClassQueryString("VantryClassQueryNone")), nullptr);
    // The function is looked up in the bundle itself, so the class it registers belongs to the
    // module's code and not to the test program.
    auto make = reinterpret_cast<Class (*)(const char*)>(
        CFBundleGetFunctionPointerForName(reinterpret_cast<CFBundleRef>(bundle), CFSTR("VantryTestModuleMakeClass")));
    ASSERT_NE(make, nullptr);
    // The bundle's address goes into the name to keep repeated runs in one process from asking for
    // a name that is already registered.
    const std::string name = "VantryClassQueryView_" + std::to_string(reinterpret_cast<uintptr_t>(bundle));
    Class made = make(name.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ClassQuerySend<Class>(bundle, "classNamed:", ClassQueryString(name)), made);
    // This class and NSString are both known to the runtime, so a plain lookup by name would find
    // them. The bundle must still answer null, as neither comes from its code.
    ClassQueryMainClass("VantryClassQueryMainProgram");
    EXPECT_EQ(ClassQuerySend<Class>(bundle, "classNamed:", ClassQueryString("VantryClassQueryMainProgram")), nullptr);
    EXPECT_EQ(ClassQuerySend<Class>(bundle, "classNamed:", ClassQueryString("NSString")), nullptr);
    id main = ClassQuerySend(objc_getClass("NSBundle"), "mainBundle");
    // The same name is found when the main bundle is asked, so the null above depends on the
    // bundle and not on the class.
    EXPECT_EQ(ClassQuerySend<Class>(main, "classNamed:", ClassQueryString("VantryClassQueryMainProgram")),
              objc_getClass("VantryClassQueryMainProgram"));
    ClassQuerySend<void>(pool, "drain");
}

TEST(ClassQueryTest, ProtocolsAndInstanceSelectorsAsOneTable)
{
    // Protocols and classes stay registered for the life of the process, so each step first looks
    // for what an earlier run left behind.
    Protocol* protocol = objc_getProtocol("VantryClassQueryProtocol");
    if (!protocol)
    {
        protocol = objc_allocateProtocol("VantryClassQueryProtocol");
        objc_registerProtocol(protocol);
    }
    Class base = ClassQueryMainClass("VantryClassQueryBase");
    if (!class_conformsToProtocol(base, protocol))
        class_addProtocol(base, protocol);
    Class derived = objc_getClass("VantryClassQueryDerived");
    if (!derived)
    {
        // The subclass adds nothing of its own; both of its answers have to come from the
        // superclass.
        derived = objc_allocateClassPair(base, "VantryClassQueryDerived", 0);
        objc_registerClassPair(derived);
    }
    // Has the method but not the protocol, which shows that the two questions are answered
    // independently.
    Class plain = ClassQueryMainClass("VantryClassQueryPlain");
    struct SCase
    {
        const char* name;
        Class cls;
        bool conforms;
        bool respondsToInterfaceVersion;
    };
    const SCase cases[] = {
        {"adopting class", base, true, true},
        {"subclass of an adopting class", derived, true, true},
        {"class without the protocol", plain, false, true},
        {"root class", objc_getClass("NSObject"), false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // BOOL may be a signed char, so comparing with NO first gives a real bool to set against
        // the table.
        EXPECT_EQ(ClassQuerySend<BOOL>(c.cls, "conformsToProtocol:", protocol) != NO, c.conforms);
        EXPECT_EQ(ClassQuerySend<BOOL>(c.cls, "instancesRespondToSelector:", sel_registerName("interfaceVersion")) != NO,
                  c.respondsToInterfaceVersion);
        // init comes from NSObject, so every row answers yes, the root class included.
        EXPECT_NE(ClassQuerySend<BOOL>(c.cls, "instancesRespondToSelector:", sel_registerName("init")), NO);
        // Class methods are not instance methods.
        EXPECT_EQ(ClassQuerySend<BOOL>(c.cls, "instancesRespondToSelector:", sel_registerName("alloc")), NO);
    }
}

} // namespace

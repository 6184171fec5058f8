// NSBundle over CFBundle, and bundleForClass: for classes made at run time in a module.

#include <gtest/gtest.h>

#include <Foundation/Foundation.h>

#include "Platform/AUHostTestBundles.h"

using namespace AUHostTest;

namespace {

// Casts objc_msgSend to the exact signature of the call, since arguments and result must be passed
// as the method expects. R is named by the caller and A is deduced, so literals must already have
// the method's parameter type. The untyped receiver lets CF references, classes and objects all be
// used.
template <typename R = id, typename... A>
R Send(const void* receiver, const char* selector, A... args)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
                                                                sel_registerName(selector), args...);
}

std::string TextOf(id string)
{
    // A null C string must not reach std::string, so a nil object becomes visible text that fails
    // a comparison readably.
    return string ? Send<const char*>(string, "UTF8String") : "(nil)";
}

id NSStringFrom(const std::string& text)
{
    // The string is autoreleased: it lives until the fixture's pool is drained and must not be
    // released by the caller.
    return Send(objc_getClass("NSString"), "stringWithUTF8String:", text.c_str());
}

// Only the address matters: it lies in the test program, which is what ties the class to the main
// bundle.
int MainProgramMethod(id, SEL)
{
    return 1;
}

class CNSBundleTest : public ::testing::Test
{
protected:
    void SetUp() override { pool = Send(Send(objc_getClass("NSAutoreleasePool"), "alloc"), "init"); }
    void TearDown() override { Send<void>(pool, "drain"); }

    id pool = nullptr;
    CTempFolder root;
};

TEST_F(CNSBundleTest, BundleWithPathAnswersItsParts)
{
    const std::string path = MakeBundle(root, "B", "Unit", InfoPlist("Unit", {}, "com.example.unit"), ModuleA());
    id bundle = Send(objc_getClass("NSBundle"), "bundleWithPath:", NSStringFrom(path));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(TextOf(Send(bundle, "bundlePath")), Real(path));
    EXPECT_EQ(TextOf(Send(bundle, "executablePath")), Real(path) + "/Contents/MacOS/Unit");
    EXPECT_EQ(TextOf(Send(bundle, "bundleIdentifier")), "com.example.unit");
    EXPECT_EQ(TextOf(Send(bundle, "resourcePath")), Real(path) + "/Contents/Resources");
    id info = Send(bundle, "infoDictionary");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(TextOf(Send(info, "objectForKey:", NSStringFrom("CFBundleExecutable"))), "Unit");
    EXPECT_EQ(TextOf(Send(bundle, "objectForInfoDictionaryKey:", NSStringFrom("CFBundleIdentifier"))),
              "com.example.unit");
    // Toll-free: the same object as the CFBundle of the folder.
    CFURLRef url = FolderURL(path);
    CFBundleRef cf = CFBundleCreate(nullptr, url);
    CFRelease(url);
    // Creating a CFBundle for a folder that already has one returns the existing object with
    // another reference, so the pointers match and this reference is released separately.
    EXPECT_EQ(static_cast<const void*>(cf), static_cast<const void*>(bundle));
    CFRelease(cf);
    EXPECT_EQ(Send(objc_getClass("NSBundle"), "bundleWithPath:", NSStringFrom(root / "none")), nullptr);
}

TEST_F(CNSBundleTest, MainBundleIsTheCFMainBundle)
{
    id main = Send(objc_getClass("NSBundle"), "mainBundle");
    EXPECT_EQ(static_cast<const void*>(main), static_cast<const void*>(CFBundleGetMainBundle()));
    // On Linux this link leads to the running executable.
    EXPECT_EQ(TextOf(Send(main, "executablePath")), Real("/proc/self/exe"));
}

TEST_F(CNSBundleTest, BundleForClassFindsTheModuleThatHoldsTheMethods)
{
    const std::string path = MakeBundle(root, "B", "Views", InfoPlist("Views", {}), ModuleB());
    CFURLRef url = FolderURL(path);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    // Looking up the function loads the module's executable if it is not loaded yet.
    auto make = reinterpret_cast<Class (*)(const char*)>(
        CFBundleGetFunctionPointerForName(bundle, CFSTR("VantryTestModuleMakeClass")));
    ASSERT_NE(make, nullptr);
    // Class names are unique in the process and the module returns null for one already taken. The
    // bundle's address in the name makes a clash unlikely when the test is repeated.
    const std::string name = "VantryTestModuleView_" + std::to_string(reinterpret_cast<uintptr_t>(bundle));
    Class cls = make(name.c_str());
    ASSERT_NE(cls, nullptr);
    id object = Send(Send(reinterpret_cast<id>(cls), "alloc"), "init");
    EXPECT_EQ(Send<int>(object, "moduleMethod"), 7);
    Send<void>(object, "release");
    // The class was built at run time, so only the address of its method leads back to the module.
    id found = Send(objc_getClass("NSBundle"), "bundleForClass:", cls);
    EXPECT_EQ(static_cast<const void*>(found), static_cast<const void*>(bundle));
    EXPECT_EQ(TextOf(Send(found, "bundlePath")), Real(path));
    // Balances CFBundleCreate; the result of bundleForClass: is not owned here.
    CFRelease(bundle);
}

TEST_F(CNSBundleTest, BundleForClassOfTheMainProgramIsTheMainBundle)
{
    // Returns null if the name is taken, for example when the test is repeated in one process; the
    // class registered earlier is then looked up instead.
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "VantryNSBundleTestMainClass", 0);
    if (cls)
    {
        class_addMethod(cls, sel_registerName("mainMethod"), reinterpret_cast<IMP>(MainProgramMethod), "i@:");
        objc_registerClassPair(cls);
    }
    else
        cls = objc_getClass("VantryNSBundleTestMainClass");
    id main = Send(objc_getClass("NSBundle"), "mainBundle");
    EXPECT_EQ(Send(objc_getClass("NSBundle"), "bundleForClass:", cls), main);
    // A class of the platform itself, and a class without methods of its own.
    EXPECT_EQ(Send(objc_getClass("NSBundle"), "bundleForClass:", objc_getClass("NSString")), main);
    Class empty = objc_getClass("VantryNSBundleTestEmptyClass");
    if (!empty)
    {
        empty = objc_allocateClassPair(objc_getClass("NSObject"), "VantryNSBundleTestEmptyClass", 0);
        objc_registerClassPair(empty);
    }
    // With no method of its own, the class offers no address to trace, and the answer falls back
    // to the main bundle.
    EXPECT_EQ(Send(objc_getClass("NSBundle"), "bundleForClass:", empty), main);
}

} // namespace

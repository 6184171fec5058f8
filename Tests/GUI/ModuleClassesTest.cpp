// Two modules built from the same sources, loaded into one process: each makes its own
// run-time classes and disposes of only those.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "Vantry/GUI/COSXThreadInvoker.h"

using Vantry::GUI::COSXThreadInvoker;

namespace {

struct SModule
{
    void* handle = nullptr;
    const char* (*className)() = nullptr;
    int (*invoke)() = nullptr;

    bool Load(const char* path)
    {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        className = reinterpret_cast<const char* (*)()>(dlsym(handle, "VantryModuleCallbackClassName"));
        invoke = reinterpret_cast<int (*)()>(dlsym(handle, "VantryModuleInvokeOnMainThread"));
        return className && invoke;
    }
};

bool IsLoaded(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(ModuleClasses, EachModuleMakesAndDisposesOfItsOwnClasses)
{
    SModule a;
    SModule b;
    ASSERT_TRUE(a.Load(VANTRY_TEST_MODULE_A)) << dlerror();
    ASSERT_TRUE(b.Load(VANTRY_TEST_MODULE_B)) << dlerror();

    const std::string own = class_getName(COSXThreadInvoker::GetCallbackClass());
    const std::string nameA = a.className();
    const std::string nameB = b.className();
    const std::string prefix = "COSXThreadInvoker_ObjCCallback_0x";
    for (const std::string* name : {&own, &nameA, &nameB})
        EXPECT_EQ(prefix, name->substr(0, prefix.size())) << *name;
    EXPECT_NE(nameA, nameB);
    EXPECT_NE(own, nameA);
    EXPECT_NE(own, nameB);
    EXPECT_EQ(a.className(), a.className()) << "made once";
    EXPECT_EQ(1, a.invoke());
    EXPECT_EQ(1, b.invoke());

    // Unloading B disposes of B's classes only.
    EXPECT_EQ(0, dlclose(b.handle));
    if (IsLoaded(VANTRY_TEST_MODULE_B))
        GTEST_SKIP() << "the module stays loaded after dlclose: its unload cannot be observed";
    EXPECT_EQ(nullptr, objc_getClass(nameB.c_str()));
    EXPECT_NE(nullptr, objc_getClass(nameA.c_str()));
    EXPECT_NE(nullptr, objc_getClass(own.c_str()));

    // The first module loaded defines the STB_GNU_UNIQUE symbols of the process (statics of
    // inline and template functions), which keeps it loaded unless the framework is built
    // without them (-fno-gnu-unique).
    EXPECT_EQ(0, dlclose(a.handle));
    if (!IsLoaded(VANTRY_TEST_MODULE_A))
    {
        EXPECT_EQ(nullptr, objc_getClass(nameA.c_str()));
        EXPECT_NE(nullptr, objc_getClass(own.c_str()));
    }
}

} // namespace

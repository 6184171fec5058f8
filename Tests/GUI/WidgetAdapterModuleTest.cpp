// Foreign views adopted by two modules with their own framework copies, unloaded in either
// order: each module gives its views their own classes back before it disposes of its classes.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "Support/AppKitTestSupport.h"

using AppKitTest::Msg;
using AppKitTest::Probe;

namespace {

struct SAdapterModule
{
    const char* path = nullptr;
    void* handle = nullptr;
    bool (*adopt)(NSView*) = nullptr;
    int (*sizeChanges)() = nullptr;
    bool (*adoptAndDelete)(NSView*) = nullptr;

    bool Load(const char* modulePath)
    {
        path = modulePath;
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        adopt = reinterpret_cast<bool (*)(NSView*)>(dlsym(handle, "VantryModuleAdoptView"));
        sizeChanges = reinterpret_cast<int (*)()>(dlsym(handle, "VantryModuleSizeChanges"));
        adoptAndDelete = reinterpret_cast<bool (*)(NSView*)>(dlsym(handle, "VantryModuleAdoptAndDelete"));
        return adopt && sizeChanges && adoptAndDelete;
    }

    // False when the module stayed loaded (its unload cannot be observed).
    bool Unload()
    {
        EXPECT_EQ(0, dlclose(handle));
        void* again = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (again)
            dlclose(again);
        return again == nullptr;
    }
};

Class ForeignClass()
{
    return AppKitTest::Impl::ViewClass();
}

class WidgetAdapterModuleTest : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(WidgetAdapterModuleTest, EachModuleGivesItsViewsBackAtItsExit)
{
    const bool firstLoadedGoesFirst = GetParam();
    AppKitTest::Pool pool;
    Probe probe;
    id views[2] = {AppKitTest::NewView(CGRectMake(0, 0, 40, 30), &probe),
                   AppKitTest::NewView(CGRectMake(0, 0, 40, 30), &probe)};
    id deletedEarly = AppKitTest::NewView(CGRectMake(0, 0, 40, 30), &probe);
    SAdapterModule modules[2];
    ASSERT_TRUE(modules[0].Load(VANTRY_TEST_MODULE_A)) << dlerror();
    ASSERT_TRUE(modules[1].Load(VANTRY_TEST_MODULE_B)) << dlerror();
    std::string names[2];
    for (int m = 0; m < 2; ++m)
    {
        ASSERT_TRUE(modules[m].adopt(static_cast<NSView*>(views[m])));
        names[m] = class_getName(object_getClass(views[m]));
        EXPECT_EQ(names[m].rfind("GUIWidgetAdapter_0x", 0), 0u) << names[m];
    }
    EXPECT_NE(names[0], names[1]);
    // An adapter deleted after it let its view go leaves nothing behind for the module's exit.
    EXPECT_TRUE(modules[1].adoptAndDelete(static_cast<NSView*>(deletedEarly)));
    EXPECT_EQ(object_getClass(deletedEarly), ForeignClass());

    const int first = firstLoadedGoesFirst ? 0 : 1;
    const int second = 1 - first;
    if (modules[first].Unload())
    {
        EXPECT_EQ(object_getClass(views[first]), ForeignClass());
        EXPECT_EQ(objc_getClass(names[first].c_str()), nullptr);
        // The other module's adapter keeps working.
        EXPECT_EQ(std::string(class_getName(object_getClass(views[second]))), names[second]);
        const int before = modules[second].sizeChanges();
        Msg(views[second], "setFrameSize:", CGSizeMake(50, 30));
        EXPECT_EQ(modules[second].sizeChanges(), before + 1);
    }
    if (modules[second].Unload())
    {
        EXPECT_EQ(object_getClass(views[second]), ForeignClass());
        EXPECT_EQ(objc_getClass(names[second].c_str()), nullptr);
    }
    // Whatever stayed loaded, the views are deallocated by their own code.
    for (id view : {views[0], views[1], deletedEarly})
        Msg(view, "release");
}

INSTANTIATE_TEST_SUITE_P(Order, WidgetAdapterModuleTest, ::testing::Values(true, false));

// A small plug-in module for the bundle and registry tests: the test gain effect behind a
// factory, and a class made at run time whose method lives in this module. The build
// makes it twice (module A and B), each with its own copy of the framework.

#include "Tests/Platform/AUTestUnits.h"

#include <objc/runtime.h>

namespace {

int s_moduleMarker = 0;

int ModuleMethod(id, SEL)
{
    return 7;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
VantryTestGainFactory(const AudioComponentDescription* desc)
{
    return AUComponentFactory<AUTest::CTestGain>::Factory(desc);
}

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
VantryTestNullFactory(const AudioComponentDescription*)
{
    return nullptr;
}

// An address that differs between the two copies of the module.
extern "C" __attribute__((visibility("default"))) void* VantryTestModuleMarker(void)
{
    return &s_moduleMarker;
}

// Makes and registers a subclass of NSObject with one method, "moduleMethod", defined here.
extern "C" __attribute__((visibility("default"))) Class VantryTestModuleMakeClass(const char* name)
{
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), name, 0);
    if (!cls)
        return nullptr;
    class_addMethod(cls, sel_registerName("moduleMethod"), reinterpret_cast<IMP>(ModuleMethod), "i@:");
    objc_registerClassPair(cls);
    return cls;
}

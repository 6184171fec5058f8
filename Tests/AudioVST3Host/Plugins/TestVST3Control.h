#pragma once

// The VST3 test module's control functions, which tests reach through GetBundleFunction: what
// its factory lists (classes, parameters of its controllers, whether it answers
// IPluginFactory2), where it fails, and the record of every call it received, in order.
// Reference counting (addRef, release) is not recorded; objects record their destruction as
// "<name>.destroy" and TestVST3LiveObjects counts the objects alive.

#include <VST3/VST3Base.h>

#include <cstdint>

// The classes a module object is made as.
enum TestVST3ClassKind
{
    // IComponent with IAudioProcessor and IConnectionPoint; a controller of its own class.
    kTestVST3Component = 0,
    // The same, and its own edit controller (IEditController, IEditController2).
    kTestVST3SingleComponent = 1,
    // IEditController with IEditController2 and IConnectionPoint.
    kTestVST3Controller = 2
};

// Where the module fails, as bits.
enum TestVST3Failures
{
    kTestVST3FailEntry = 1 << 0,                // the module entry answers false
    kTestVST3NoFactory = 1 << 1,                // GetPluginFactory answers null
    kTestVST3FailCreateComponent = 1 << 2,      // createInstance of a component class: kResultFalse
    kTestVST3NoProcessor = 1 << 3,              // components do not answer IAudioProcessor
    kTestVST3FailInitializeComponent = 1 << 4,  // initialize of a component: kResultFalse
    kTestVST3FailCreateController = 1 << 5,     // createInstance of a controller class: kResultFalse
    kTestVST3FailInitializeController = 1 << 6, // initialize of a controller: kResultFalse
    kTestVST3FailGetState = 1 << 7              // getState of components and controllers: kResultFalse
};

struct TestVST3Class
{
    Steinberg::int8 cid[16];
    int32_t kind;
    const char* category;
    const char* name;
    const char* subCategories;
    const char* vendor;
    const char* version;
    // A component's getControllerClassId answers controllerClassId when set, else kResultFalse.
    int32_t hasControllerClassId;
    Steinberg::int8 controllerClassId[16];
};

struct TestVST3Parameter
{
    uint32_t id;
    const char* title;
    const char* shortTitle;
    const char* units;
    int32_t stepCount;
    double defaultValue;
    int32_t unitId;
    int32_t flags;
};

// The classes of the default configuration.
inline constexpr Steinberg::InterfaceId kTestVST3AnalyserClass{0x56A4E1D0, 0x7B3C4F12, 0x9E0A5B6C, 0x11223344};
inline constexpr Steinberg::InterfaceId kTestVST3AnalyserControllerClass{0x56A4E1D1, 0x7B3C4F12, 0x9E0A5B6C,
                                                                          0x11223344};
inline constexpr Steinberg::InterfaceId kTestVST3SingleClass{0x56A4E1D2, 0x7B3C4F12, 0x9E0A5B6C, 0x11223344};

extern "C" {

// Back to the default configuration: factory vendor "Vantry Tests" answering
// IPluginFactory2; the classes "Test Analyser" (component, "Fx|Analyzer", controller class
// "Test Analyser Controller"), "Test Analyser Controller" and "Test Single" (its own
// controller, "Fx|Delay"); three parameters ("Gain" 100, "Mode" 101 with 2 steps, "Bypass"
// 102); no failures; an empty record. Entry counts and live objects stay.
using TestVST3ResetFunc = void (*)();
using TestVST3SetFactoryInfoFunc = void (*)(const char* vendor, const char* url, const char* email, int32_t flags);
using TestVST3SetFactory2Func = void (*)(int32_t answers);
using TestVST3SetClassesFunc = void (*)(const TestVST3Class* classes, int32_t count);
using TestVST3SetParametersFunc = void (*)(const TestVST3Parameter* parameters, int32_t count);
using TestVST3SetFailuresFunc = void (*)(uint32_t failures);
// The record, one call per line ("<object>.<method> <arguments>"); valid until the next
// control call.
using TestVST3CallsFunc = const char* (*)();
using TestVST3ClearCallsFunc = void (*)();
using TestVST3CountFunc = int32_t (*)();
// What the last module entry was given (the module handle, or the bundle).
using TestVST3EntryArgumentFunc = void* (*)();

} // extern "C"

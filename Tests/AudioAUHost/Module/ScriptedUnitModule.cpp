// The scripted unit and the kit's test gain effect as a plug-in module, with view-factory
// classes made on request whose code lives in this module.

#include "Tests/AudioAUHost/ScriptedUnit.h"
#include "Tests/Platform/AUTestUnits.h"

#include <CoreGraphics/CGGeometry.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <vector>

namespace {

// The preferred sizes the view factories were asked with, in order.
std::vector<CGSize>& ViewRequests()
{
    static std::vector<CGSize> requests;
    return requests;
}

unsigned InterfaceVersion(id, SEL)
{
    return 0;
}

// A new view of the size the class was made with; nil for a class named "<prefix>_nil".
id ViewForAudioUnit(id self, SEL, AudioUnit, CGSize preferred)
{
    ViewRequests().push_back(preferred);
    Class cls = object_getClass(self);
    double size[2] = {0, 0};
    const char* name = class_getName(cls);
    const char* suffix = name && std::strrchr(name, '_') ? std::strrchr(name, '_') + 1 : "";
    if (std::strcmp(suffix, "nil") == 0)
        return nullptr;
    std::sscanf(suffix, "%lfx%lf", &size[0], &size[1]);
    id view = reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(reinterpret_cast<id>(objc_getClass("NSView")),
                                                             sel_registerName("alloc"));
    const CGRect frame{{0, 0}, {size[0], size[1]}};
    view = reinterpret_cast<id (*)(id, SEL, CGRect)>(objc_msgSend)(view, sel_registerName("initWithFrame:"), frame);
    return reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(view, sel_registerName("autorelease"));
}

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
VantryScriptedUnitFactory(const AudioComponentDescription* desc)
{
    return AUComponentFactory<AUHostUnit::CScriptedUnit>::Factory(desc);
}

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
VantryTestGainFactory(const AudioComponentDescription* desc)
{
    return AUComponentFactory<AUTest::CTestGain>::Factory(desc);
}

// Copies up to capacity of the preferred sizes the factories were asked with (width and
// height of each) and forgets them; answers how many there were.
extern "C" __attribute__((visibility("default"))) int VantryScriptedTakeViewRequests(double* sizes, int capacity)
{
    std::vector<CGSize>& requests = ViewRequests();
    const int count = static_cast<int>(requests.size());
    for (int i = 0; i < count && i < capacity; ++i)
    {
        sizes[2 * i] = requests[static_cast<size_t>(i)].width;
        sizes[2 * i + 1] = requests[static_cast<size_t>(i)].height;
    }
    requests.clear();
    return count;
}

// Makes a view-factory class named "<prefix>_<width>x<height>" whose views have that size:
// it adopts "AUCocoaUIBase" when conforms is set and its instances answer
// "interfaceVersion" when versioned is set; they always answer "uiViewForAudioUnit:withSize:".
extern "C" __attribute__((visibility("default"))) Class VantryScriptedMakeViewFactory(const char* name, bool conforms,
                                                                                      bool versioned)
{
    if (Class existing = objc_getClass(name))
        return existing;
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), name, 0);
    if (!cls)
        return nullptr;
    if (versioned)
        class_addMethod(cls, sel_registerName("interfaceVersion"), reinterpret_cast<IMP>(InterfaceVersion), "I@:");
    class_addMethod(cls, sel_registerName("uiViewForAudioUnit:withSize:"), reinterpret_cast<IMP>(ViewForAudioUnit),
                    "@@:^v{CGSize=dd}");
    if (conforms)
    {
        Protocol* protocol = objc_getProtocol("AUCocoaUIBase");
        if (!protocol)
        {
            protocol = objc_allocateProtocol("AUCocoaUIBase");
            objc_registerProtocol(protocol);
            protocol = objc_getProtocol("AUCocoaUIBase");
        }
        class_addProtocol(cls, protocol);
    }
    objc_registerClassPair(cls);
    return cls;
}

/*
 * Gives an Audio Unit host what it needs to open the editor as a Cocoa view. GetCocoaUIProperty
 * answers with a bundle location and a class name, registering the class with the Objective-C
 * runtime if it is not there yet. The host then creates an instance of that class and asks it for
 * a view. The instance fetches the GUI object from the audio unit through kGUIObjectProperty and
 * passes it to CreateEditorView.
 */
#include "VantryExt/AUPlugin/CocoaViewFactory.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CGGeometry.h>
#include <objc/runtime.h>

#include <mutex>

#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"

namespace VantryExt::AUPlugin {

namespace {

constexpr const char* kClassName = "VantryAUCocoaViewFactory";
constexpr const char* kProtocolName = "AUCocoaUIBase";
// Used for both the protocol's description and the class's method, so the two signatures agree.
constexpr const char* kViewTypes = "@@:^{ComponentInstanceRecord=[1q]}{CGSize=dd}";

int InterfaceVersion(id, SEL)
{
    return 0;
}

// The requested size is not used: the view keeps the size its GUI object gives it.
id ViewForAudioUnit(id, SEL, AudioUnit unit, CGSize)
{
    Vantry::Audio::Plugin::ICustomPluginGUI* pGUI = nullptr;
    UInt32 size = sizeof(pGUI);
    if (AudioUnitGetProperty(unit, kGUIObjectProperty, kAudioUnitScope_Global, 0, &pGUI, &size) != noErr || !pGUI)
        return nil;
    NSView* pView = CreateEditorView(pGUI);
    // Balances the reference that CreateEditorView retained for its caller.
    return Vantry::GUI::ObjCSend<id>(pView, sel_registerName("autorelease"));
}

id Description(id, SEL)
{
    return reinterpret_cast<id>(const_cast<void*>(static_cast<const void*>(CFSTR("Editor"))));
}

// The protocol a host's view factory conforms to, made when no module has made it yet.
void EnsureProtocol()
{
    if (objc_getProtocol(kProtocolName))
        return;
    Protocol* protocol = objc_allocateProtocol(kProtocolName);
    if (!protocol)
        return;
    // Methods can be added to a protocol only until it is registered, so both descriptions go in
    // first. The two YES values mark each as required and as an instance method.
    protocol_addMethodDescription(protocol, sel_registerName("interfaceVersion"), "I@:", YES, YES);
    protocol_addMethodDescription(protocol, sel_registerName("uiViewForAudioUnit:withSize:"), kViewTypes, YES, YES);
    objc_registerProtocol(protocol);
}

void MakeClass(const char* name)
{
    Class cls = Vantry::GUI::AllocateRuntimeClass(name, nullptr);
    if (!cls)
        return;
    class_addMethod(cls, sel_registerName("interfaceVersion"), reinterpret_cast<IMP>(&InterfaceVersion), "i@:");
    class_addMethod(cls, sel_registerName("uiViewForAudioUnit:withSize:"), reinterpret_cast<IMP>(&ViewForAudioUnit),
        kViewTypes);
    class_addMethod(cls, sel_registerName("description"), reinterpret_cast<IMP>(&Description), "@@:");
    EnsureProtocol();
    Vantry::GUI::AddRuntimeProtocol(cls, kProtocolName);
    Vantry::GUI::RegisterRuntimeClass(cls);
}

} // namespace

char* RegisterCocoaViewFactoryClass()
{
    static std::mutex s_Lock;
    char* pName = Vantry::GUI::MakeModuleClassName(kClassName);
    // One lock spans the search and the making, so two threads cannot both find the class absent
    // and try to register it.
    std::lock_guard<std::mutex> lock(s_Lock);
    if (!Vantry::GUI::FindRuntimeClass(pName))
        MakeClass(pName);
    return pName;
}

bool GetCocoaViewInfo(AudioUnitCocoaViewInfo& info)
{
    char* pName = RegisterCocoaViewFactoryClass();
    Class cls = Vantry::GUI::FindRuntimeClass(pName);
    id bundle = Vantry::GUI::ObjCSendClass<id>(objc_getClass("NSBundle"), sel_registerName("bundleForClass:"), cls);
    auto path = Vantry::GUI::ObjCSend<CFStringRef>(bundle, sel_registerName("bundlePath"));
    CFURLRef url = path ? CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false) : nullptr;
    if (url)
    {
        // Filled only when the URL was made, so on failure info keeps what it held.
        info.mCocoaAUViewBundleLocation = url;
        info.mCocoaAUViewClass[0] = CFStringCreateWithCString(nullptr, pName, kCFStringEncodingUTF8);
    }
    delete[] pName;
    return url != nullptr;
}

OSStatus GetCocoaUIProperty(void* pData)
{
    if (!pData)
        return paramErr;
    return GetCocoaViewInfo(*static_cast<AudioUnitCocoaViewInfo*>(pData)) ? noErr : OSStatus(fnfErr);
}

NSView* CreateEditorView(Vantry::Audio::Plugin::ICustomPluginGUI* pGUI)
{
    using Vantry::GUI::ObjCSend;
    if (!pGUI)
        return nullptr;
    // The GUI object builds its view in a parent; the host gets the view alone.
    id parent = Vantry::GUI::ObjCSendClass<id>(objc_getClass("NSView"), sel_registerName("alloc"));
    parent = ObjCSend<id, CGRect>(parent, sel_registerName("initWithFrame:"), CGRectMake(0, 0, 0, 0));
    if (!parent)
        return nullptr;
    NSView* pView = nullptr;
    if (pGUI->Open(reinterpret_cast<NSView*>(parent)))
    {
        pGUI->SetVisible(true);
        pView = pGUI->GetNativeView();
    }
    if (pView)
    {
        ObjCSend<void, CGPoint>(pView, sel_registerName("setFrameOrigin:"), CGPointMake(0, 0));
        // Retained before it is removed: the parent's reference goes with the removal, and without
        // this one the view could be deallocated there.
        ObjCSend<id>(pView, sel_registerName("retain"));
        ObjCSend<void>(pView, sel_registerName("removeFromSuperview"));
    }
    // Released whether or not a view came out; the parent only served to let the GUI object build
    // its view.
    ObjCSend<void>(parent, sel_registerName("release"));
    if (!pView)
        return nullptr;
    const SEL keepPosition = sel_registerName("qlaExtSetShouldNotMoveWhileResize:");
    // The selector is optional, so the view is asked first; sending one it does not know would
    // raise an exception.
    if (ObjCSend<BOOL, SEL>(pView, sel_registerName("respondsToSelector:"), keepPosition))
        ObjCSend<void, BOOL>(pView, keepPosition, YES);
    return pView;
}

} // namespace VantryExt::AUPlugin

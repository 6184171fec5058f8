/*
 * Asks an Audio Unit for its Cocoa UI description, loads the named view factory from the unit's
 * bundle and puts the view it makes into a parent view. Open does the property calls and owns what
 * they return, MakeView picks the factory and creates the view, and Close undoes the result. Size
 * changes pass through SetSize, which raises the size event; Idle polls the view and feeds that
 * path. Objective-C is reached through runtime calls, so references are released by hand and an
 * autorelease pool surrounds the work in Open and Close.
 */
#include "Vantry/Audio/AUHost/CAUEditorAdapter.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/ObjCMessage.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CGGeometry.h>
#include <objc/runtime.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vantry::Audio::AUHost {

using GUI::ObjCSend;
using GUI::ObjCSendClass;

namespace {

constexpr const char* kHostProtocolName = "AUCocoaUIBase";

// Relies on toll-free bridging: a CFStringRef can be passed where a message expects an NSString.
// Ownership does not change.
id AsObject(CFTypeRef object)
{
    return static_cast<id>(const_cast<void*>(object));
}

// The bundle at the path of the location URL, its percent escapes replaced; nil when none.
id BundleAt(CFURLRef location)
{
    if (location == nullptr)
        return nil;
    CFStringRef escaped = CFURLCopyPath(location);
    if (escaped == nullptr)
        return nil;
    CFStringRef path = CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR(""));
    CFRelease(escaped);
    if (path == nullptr)
        return nil;
    // The bundle comes back autoreleased, so it lives in the pool that Open pushed and is not
    // released here.
    id bundle = ObjCSendClass<id>(objc_getClass("NSBundle"), sel_registerName("bundleWithPath:"), AsObject(path));
    CFRelease(path);
    return bundle;
}

// A class that adopts the host protocol and whose instances answer both of its messages.
bool IsViewFactoryClass(Class cls, Protocol* protocol)
{
    // The null tests come first. If the runtime knows no protocol of that name, no class passes
    // and Open returns false.
    return cls != nullptr && protocol != nullptr &&
           ObjCSendClass<BOOL>(cls, sel_registerName("conformsToProtocol:"), protocol) &&
           ObjCSendClass<BOOL>(cls, sel_registerName("instancesRespondToSelector:"),
                               sel_registerName("interfaceVersion")) &&
           ObjCSendClass<BOOL>(cls, sel_registerName("instancesRespondToSelector:"),
                               sel_registerName("uiViewForAudioUnit:withSize:"));
}

} // namespace

CAUEditorAdapter::~CAUEditorAdapter()
{
    Close();
}

bool CAUEditorAdapter::Open(NSView* pParentView)
{
    id pool = nil;
    GUI::Private::AutoreleasePoolPush(pool);
    // Must precede the next assignment, because Close resets m_pParent to null.
    Close();
    m_pParent = pParentView;
    NSView* pView = nullptr;
    UInt32 size = 0;
    Boolean writable = false;
    // A view without a parent would be freed with the pool while still referred to.
    if (pParentView != nullptr && m_Unit != nullptr &&
        AudioUnitGetPropertyInfo(m_Unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable) ==
            noErr &&
        size >= sizeof(CFURLRef))
    {
        // Entries the unit leaves unwritten stay null.
        std::vector<unsigned char> buffer(size, 0);
        // The call overwrites this with the bytes written, so the announced size stays intact for
        // the count below.
        UInt32 read = size;
        if (AudioUnitGetProperty(m_Unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, buffer.data(),
                                 &read) == noErr)
        {
            const auto& info = *reinterpret_cast<const AudioUnitCocoaViewInfo*>(buffer.data());
            const auto* classes = reinterpret_cast<const CFStringRef*>(
                buffer.data() + offsetof(AudioUnitCocoaViewInfo, mCocoaAUViewClass));
            // The description is one URL followed by a run of class names. With 8-byte pointers,
            // 24 bytes give (24 - 8) / 8 = 2 names.
            const UInt32 count = static_cast<UInt32>((size - sizeof(CFURLRef)) / sizeof(CFStringRef));
            pView = MakeView(info, count);
            // The names and the URL were handed over with references, which are dropped only after
            // MakeView has used them.
            for (UInt32 i = 0; i < count; ++i)
                if (classes[i] != nullptr)
                    CFRelease(classes[i]);
            if (info.mCocoaAUViewBundleLocation != nullptr)
                CFRelease(info.mCocoaAUViewBundleLocation);
        }
    }
    if (pView != nullptr)
    {
        // Set before SetSize, so a size handler that calls GetView already finds the view.
        m_pView = pView;
        SetSize(GUI::GetNativeViewSize(pView));
        ObjCSend(pParentView, sel_registerName("addSubview:"), pView);
    }
    // The parent has retained the view by now, so it outlives the pool. m_pView itself holds no
    // reference.
    GUI::Private::AutoreleasePoolPop(pool);
    return pView != nullptr;
}

NSView* CAUEditorAdapter::MakeView(const AudioUnitCocoaViewInfo& info, UInt32 classCount) const
{
    const auto* classes = reinterpret_cast<const CFStringRef*>(reinterpret_cast<const unsigned char*>(&info) +
                                                               offsetof(AudioUnitCocoaViewInfo, mCocoaAUViewClass));
    Protocol* protocol = objc_getProtocol(kHostProtocolName);
    id bundle = nil;
    for (UInt32 i = 0; i < classCount; ++i)
    {
        if (classes[i] == nullptr)
            continue;
        // Looked up at the first non-null name and reused for the later ones. Without a bundle no
        // name can be resolved, so the search ends.
        if (bundle == nil)
            bundle = BundleAt(info.mCocoaAUViewBundleLocation);
        if (bundle == nil)
            return nullptr;
        Class cls = ObjCSend<Class>(bundle, sel_registerName("classNamed:"), AsObject(classes[i]));
        if (!IsViewFactoryClass(cls, protocol))
            continue;
        // This reference is owned here and released once the view has been requested; the view
        // itself is autoreleased and lasts until Open pops its pool.
        id factory = ObjCSend<id>(ObjCSendClass<id>(cls, sel_registerName("alloc")), sel_registerName("init"));
        if (factory == nil)
            continue;
        // The adapter has just been closed: the preferred size is always 0 x 0.
        const CGSize preferred{static_cast<CGFloat>(m_Size.GetWidth()), static_cast<CGFloat>(m_Size.GetHeight())};
        id view = ObjCSend<id>(factory, sel_registerName("uiViewForAudioUnit:withSize:"), m_Unit, preferred);
        ObjCSend(factory, sel_registerName("release"));
        if (view != nil)
            return reinterpret_cast<NSView*>(view);
    }
    return nullptr;
}

void CAUEditorAdapter::Close()
{
    id pool = nil;
    GUI::Private::AutoreleasePoolPush(pool);
    m_pParent = nullptr;
    if (NSView* pView = m_pView)
    {
        // Cleared before the removal, since the parent's reference may be the last one and the
        // pointer would then dangle.
        m_pView = nullptr;
        ObjCSend(pView, sel_registerName("removeFromSuperview"));
    }
    // Notifies only if the size was not already 0 x 0, so closing a closed adapter raises no
    // event.
    SetSize(Core::C2DSize(0, 0));
    GUI::Private::AutoreleasePoolPop(pool);
}

void CAUEditorAdapter::SetScaleFactor(double) {}

void CAUEditorAdapter::Idle()
{
    if (m_pView == nullptr)
        return;
    // Keeps a parent that is resized to follow the view from resizing the view in turn, which the
    // next poll would report as a new size.
    ObjCSend(m_pParent, sel_registerName("setAutoresizesSubviews:"), BOOL(NO));
    SetSize(GUI::GetNativeViewSize(m_pView));
}

void CAUEditorAdapter::SetSize(const Core::C2DSize& size)
{
    if (!(size != m_Size))
        return;
    // Stored before the event, so handlers calling GetSize read the new size. A view that stays at
    // 400 x 300 over two Idle calls raises one event at most.
    m_Size = size;
    m_SizeEvent.Notify();
}

} // namespace Vantry::Audio::AUHost

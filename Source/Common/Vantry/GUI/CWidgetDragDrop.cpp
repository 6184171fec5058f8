/*
 * Runs both ends of a Cocoa drag for one view. On the source side OnPress picks a source,
 * StartDrag builds the Cocoa objects from classes made at run time, and OnDragEnded drops the
 * session and reports the result. On the target side the dragging messages, apart from
 * DraggingExited, pass through Dispatch, which finds the target under the pointer and runs a
 * routine on m_CurrentTarget or lets the Cocoa superclass answer. The Cocoa objects hold raw back
 * pointers in instance variables, so these must be cleared before the part or a source goes away.
 */
#include "Vantry/GUI/CWidgetDragDrop.h"

#include <CoreGraphics/CGImage.h>

#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/ClipboardText.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Vantry::GUI {

using namespace Private;

namespace {

const char* const kSourcePartIvar = "ObjCDraggingSourceClass_source";
const char* const kSourceMaskIvar = "ObjCDraggingSourceClass_allowedOperations";
const char* const kProviderIvar = "ObjCDataProviderClass_provider";

// Answers null for a nil object, and also for an unknown name, since value is then left as it was
// set here.
void* ReadIvar(id object, const char* name)
{
    void* value = nullptr;
    if (object)
        object_getInstanceVariable(object, name, &value);
    return value;
}

void WriteIvar(id object, const char* name, void* value)
{
    if (object)
        object_setInstanceVariable(object, name, value);
}

// The result carries one reference that the caller must give back with Release; a null class gives
// nil instead of an instance.
id NewObject(Class cls)
{
    return cls ? ObjCSend<id>(class_createInstance(cls, 0), Sel("init")) : nil;
}

void Release(id object)
{
    if (object)
        ObjCSend(object, Sel("release"));
}

id NewMutableArray()
{
    return NewObject(reinterpret_cast<Class>(objc_getClass("NSMutableArray")));
}

// Adds the pasteboard type of every format of the iterator (deleted here) to the array.
void AddTypesOfFormats(id array, Containers::IConstValueIterator<const char*>* pFormats)
{
    std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(pFormats);
    if (!formats)
        return;
    for (formats->Begin(); !formats->IsEnd(); formats->Next())
    {
        // The type comes with a reference of its own. The array retains what it is given, so that
        // reference is released right after the add; formats without a pasteboard type are
        // skipped.
        CFStringRef type = System::ClipboardFormatToPasteboardType(formats->GetValue());
        if (!type)
            continue;
        ObjCSend<void, const void*>(array, Sel("addObject:"), type);
        CFRelease(type);
    }
}

// Sends the message to the view but starts the method lookup at the given superclass, as a call to
// super would. If the superclass doesn't implement the selector, the answer is R(), which is
// NSDragOperationNone or NO for the types used here.
template <typename R>
R SuperAnswer(NSView* view, Class superclass, SEL selector, id info)
{
    if (!view || !superclass || !class_respondsToSelector(superclass, selector))
        return R();
    objc_super super{static_cast<id>(static_cast<void*>(view)), superclass};
    return reinterpret_cast<R (*)(objc_super*, SEL, id)>(objc_msgSendSuper)(&super, selector, info);
}

// The dragging-source class's methods.
struct CDraggingSourceMethods
{
    static CWidgetDragDrop* Part(id self) { return static_cast<CWidgetDragDrop*>(ReadIvar(self, kSourcePartIvar)); }

    static void Dealloc(id self, SEL selector)
    {
        // The instance variable holds a pointer to a heap copy of the mask made in StartDrag, and
        // this object is its owner. It has to go before the superclass's dealloc runs, because
        // that frees the object itself.
        delete static_cast<NSDragOperation*>(ReadIvar(self, kSourceMaskIvar));
        WriteIvar(self, kSourceMaskIvar, nullptr);
        Class superclass = class_getSuperclass(object_getClass(self));
        if (superclass && class_respondsToSelector(superclass, selector))
        {
            objc_super super{self, superclass};
            reinterpret_cast<void (*)(objc_super*, SEL)>(objc_msgSendSuper)(&super, selector);
        }
    }

    static NSDragOperation SourceMask(id self, SEL, id, NSDraggingContext)
    {
        // Without its part the drag offers nothing.
        const auto* pMask = static_cast<const NSDragOperation*>(ReadIvar(self, kSourceMaskIvar));
        return pMask && Part(self) ? *pMask : NSDragOperationNone;
    }

    static void Nothing(id, SEL, id, CGPoint) {}

    static void Ended(id self, SEL, id, CGPoint, NSDragOperation operation)
    {
        // The part is null once Forget has cleared it, and the message is then ignored.
        // OnDragEnded releases the session's reference to self, so nothing here may use self after
        // the call.
        if (CWidgetDragDrop* pPart = Part(self))
            pPart->OnDragEnded(self, operation);
    }

    // NO lets Cocoa narrow the operation mask by the modifier keys held, which is what
    // COSXDropMouseEvent::IsModifierKeyDown reads on the receiving side.
    static BOOL IgnoreModifierKeys(id, SEL, id) { return NO; }
};

// The data-provider class's method.
struct CDataProviderMethods
{
    static void ProvideData(id self, SEL, id pasteboard, id, id type)
    {
        // Cocoa asks for the data only when a receiver wants it, possibly after the source was
        // removed. RemoveDragSource and Forget null this pointer, and the request is then left
        // unanswered.
        auto* pProvider = static_cast<IClipboardDataProvider*>(ReadIvar(self, kProviderIvar));
        if (!pProvider || !pasteboard ||
            !ObjCSend<BOOL>(pasteboard, Sel("isKindOfClass:"), objc_getClass("NSPasteboard")))
            return;
        System::CClipboard clipboard(pasteboard);
        Core::CCharString format;
        // A type with a legacy name is asked for under that name. Any other type must be a
        // CFString and is passed on under its own text.
        if (char* legacy = System::PasteboardTypeToLegacyName(type))
            format.Attach(legacy);
        else if (!type || CFGetTypeID(type) != CFStringGetTypeID() ||
                 !System::CFStringToCharString(reinterpret_cast<CFStringRef>(type), format))
            return;
        pProvider->SaveDataForType(clipboard, format.GetString());
    }

    static void Finished(id, SEL, id) {}
};

} // namespace

// Conversions

int DragOperationsFromMask(NSDragOperation mask)
{
    int allowed = 0;
    if (mask & NSDragOperationCopy)
        allowed |= DragDropOperationCopy;
    if (mask & NSDragOperationLink)
        allowed |= DragDropOperationLink;
    if (mask & (NSDragOperationMove | NSDragOperationDelete))
        allowed |= DragDropOperationMove;
    if (mask & NSDragOperationGeneric)
        allowed |= DragDropOperationCopy | DragDropOperationMove | DragDropOperationLink;
    return allowed;
}

NSDragOperation MaskFromDragOperations(int allowed)
{
    NSDragOperation mask = NSDragOperationNone;
    if (allowed & DragDropOperationCopy)
        mask |= NSDragOperationCopy;
    if (allowed & DragDropOperationLink)
        mask |= NSDragOperationLink;
    if (allowed & DragDropOperationMove)
        mask |= NSDragOperationMove | NSDragOperationDelete;
    const int all = DragDropOperationCopy | DragDropOperationMove | DragDropOperationLink;
    // Generic is added only for the full set because DragOperationsFromMask reads it as all three
    // operations. With allowed = 3 the mask is Copy | Move | Delete and converts back to 3; adding
    // Generic there would widen it to 7.
    if ((allowed & all) == all)
        mask |= NSDragOperationGeneric;
    return mask;
}

NSDragOperation DragOperationFromAnswer(int answer)
{
    // The answer must be exactly one operation: a combination such as 3 (Copy and Move) falls to
    // the default and refuses the drop.
    switch (answer)
    {
    case DragDropOperationCopy:
        return NSDragOperationCopy;
    case DragDropOperationMove:
        return NSDragOperationMove;
    case DragDropOperationLink:
        return NSDragOperationLink;
    default:
        return NSDragOperationNone;
    }
}

DragDropOperation DragOperationFromEnded(NSDragOperation operation)
{
    // These are comparisons for equality, not bit tests, so a combined value or Generic counts as
    // no operation.
    if (operation == NSDragOperationCopy)
        return DragDropOperationCopy;
    if (operation == NSDragOperationLink)
        return DragDropOperationLink;
    if (operation == NSDragOperationMove || operation == NSDragOperationDelete)
        return DragDropOperationMove;
    return DragDropOperationNone;
}

// COSXDropMouseEvent

Core::C2DPoint COSXDropMouseEvent::GetPosition() const
{
    if (!m_Info || !m_View)
        return Core::C2DPoint(0, 0);
    const NSPoint location = ObjCSend<NSPoint>(m_Info, Sel("draggingLocation"));
    // Cocoa gives the dragging location in window coordinates, and a nil source view makes
    // convertPoint:fromView: convert from the window. ViewPointToFramework then takes the view's
    // point to framework coordinates.
    const NSPoint inView = ObjCSend<NSPoint, NSPoint, id>(m_View, Sel("convertPoint:fromView:"), location, nil);
    return ViewPointToFramework(m_View, inView);
}

bool COSXDropMouseEvent::IsModifierKeyDown(int kind) const
{
    // The dragging info carries no key state, so it is inferred from the mask. The tests ask for
    // equality: an unnarrowed mask such as Copy | Link answers false for each kind.
    const NSDragOperation mask = m_Info ? ObjCSend<NSDragOperation>(m_Info, Sel("draggingSourceOperationMask")) : 0;
    switch (kind)
    {
    case 0:
        return mask == NSDragOperationCopy;
    case 2:
        return mask == NSDragOperationGeneric;
    case 3:
        return mask == NSDragOperationLink;
    default:
        return false;
    }
}

// CWidgetDragDrop

namespace {

// The module's NSObject subclass adopting the protocol, made once with its members.
Class MakeClass(const char* baseName, const char* protocolName, void (*addMembers)(Class))
{
    Core::CCharString name;
    name.Attach(MakeModuleClassName(baseName));
    // The class may already be registered under this name, in which case it is reused instead of
    // being allocated a second time.
    if (Class found = FindRuntimeClass(name.GetString()))
        return found;
    Class cls = AllocateRuntimeClass(name.GetString(), "NSObject");
    if (!cls)
        return nullptr;
    AddRuntimeProtocol(cls, protocolName);
    // Instance variables can only be added between allocating and registering a class, so the
    // members must go in before RegisterRuntimeClass.
    addMembers(cls);
    return RegisterRuntimeClass(cls) ? cls : nullptr;
}

void AddDraggingSourceMembers(Class cls)
{
    using M = CDraggingSourceMethods;
    // The alignment argument is a power of two: 3 stands for 8 bytes, the size of a pointer on a
    // 64-bit system.
    class_addIvar(cls, kSourcePartIvar, sizeof(void*), 3, "^v");
    class_addIvar(cls, kSourceMaskIvar, sizeof(void*), 3, "Q");
    AddMethodVoid(cls, Sel("dealloc"), M::Dealloc);
    // The casts to IMP discard the signatures, so each encoding string must be kept in step with
    // its function by hand: result first, then self (@), the selector (:) and the arguments.
    class_addMethod(cls, Sel("draggingSession:sourceOperationMaskForDraggingContext:"),
                    reinterpret_cast<IMP>(M::SourceMask), "Q@:@q");
    class_addMethod(cls, Sel("draggingSession:willBeginAtPoint:"), reinterpret_cast<IMP>(M::Nothing),
                    "v@:@{CGPoint=dd}");
    class_addMethod(cls, Sel("draggingSession:movedToPoint:"), reinterpret_cast<IMP>(M::Nothing), "v@:@{CGPoint=dd}");
    class_addMethod(cls, Sel("draggingSession:endedAtPoint:operation:"), reinterpret_cast<IMP>(M::Ended),
                    "v@:@{CGPoint=dd}Q");
    AddMethodBoolObject(cls, Sel("ignoreModifierKeysForDraggingSession:"), M::IgnoreModifierKeys);
}

void AddDataProviderMembers(Class cls)
{
    using M = CDataProviderMethods;
    class_addIvar(cls, kProviderIvar, sizeof(void*), 3, "^v");
    class_addMethod(cls, Sel("pasteboard:item:provideDataForType:"), reinterpret_cast<IMP>(M::ProvideData),
                    "v@:@@@");
    AddMethodVoidObject(cls, Sel("pasteboardFinishedWithDataProvider:"), M::Finished);
}

} // namespace

Class CWidgetDragDrop::GetDraggingSourceClass()
{
    // The static is set once, so a null from a failed creation stays too; NewObject then gives nil
    // and StartDrag gives up.
    static const Class s_Class = MakeClass("ObjCDraggingSourceClass", "NSDraggingSource", AddDraggingSourceMembers);
    return s_Class;
}

Class CWidgetDragDrop::GetDataProviderClass()
{
    static const Class s_Class =
        MakeClass("ObjCDataProviderClass", "NSPasteboardItemDataProvider", AddDataProviderMembers);
    return s_Class;
}

CWidgetDragDrop::~CWidgetDragDrop()
{
    std::vector<SSession> sessions;
    // The list is emptied before any object is released, so that nothing called during a release
    // can find a half-forgotten session in it.
    sessions.swap(m_Sessions);
    for (const SSession& session : sessions)
        Forget(session);
}

void CWidgetDragDrop::Forget(const SSession& session)
{
    // The pointers are cleared first because Release may free the object. Cocoa can hold
    // references of its own, so the objects may live on and still receive messages, which then
    // find null.
    WriteIvar(session.sourceObject, kSourcePartIvar, nullptr);
    WriteIvar(session.providerObject, kProviderIvar, nullptr);
    Release(session.sourceObject);
    Release(session.providerObject);
}

void CWidgetDragDrop::SetView(NSView* view)
{
    // Setting the same view again must not repeat the registration. A new view gets the types of
    // the targets added so far; with null, RegisterDraggedTypes returns at once.
    if (view == m_View)
        return;
    m_View = view;
    RegisterDraggedTypes();
}

id CWidgetDragDrop::NewTypesOfTarget(IDragDropTarget* pTarget)
{
    // The caller owns the array and must Release it.
    id types = NewMutableArray();
    if (types && pTarget)
        AddTypesOfFormats(types, pTarget->BuildSupportedTypesIterator());
    return types;
}

void CWidgetDragDrop::RegisterDraggedTypes()
{
    if (!m_View || m_Lists.GetTargets().empty())
        return;
    CAutoreleasePoolGuard pool;
    id types = NewMutableArray();
    for (IDragDropTarget* pTarget : m_Lists.GetTargets())
        AddTypesOfFormats(types, pTarget->BuildSupportedTypesIterator());
    ObjCSend<void, id>(m_View, Sel("registerForDraggedTypes:"), types);
    Release(types);
}

bool CWidgetDragDrop::AddDragSource(IDragDropSource* pSource)
{
    return m_Lists.AddDragSource(pSource);
}

bool CWidgetDragDrop::RemoveDragSource(IDragDropSource* pSource)
{
    if (!m_Lists.RemoveDragSource(pSource))
        return false;
    // Its drags may still run: nothing may reach it any more.
    if (m_pPressedSource == pSource)
        m_pPressedSource = nullptr;
    // StartDrag stored the pointer converted to IClipboardDataProvider*, whose address can differ
    // from that of the IDragDropSource. The same conversion is needed here for the comparison of
    // untyped pointers to match.
    void* pProvider = static_cast<IClipboardDataProvider*>(pSource);
    for (const SSession& session : m_Sessions)
    {
        if (ReadIvar(session.providerObject, kProviderIvar) == pProvider)
            WriteIvar(session.providerObject, kProviderIvar, nullptr);
    }
    return true;
}

bool CWidgetDragDrop::AddDropTarget(IDragDropTarget* pTarget)
{
    if (!m_Lists.AddDropTarget(pTarget))
        return false;
    // Without a view nothing is registered yet; SetView does it later for all targets in the list.
    if (m_View)
    {
        CAutoreleasePoolGuard pool;
        id types = NewTypesOfTarget(pTarget);
        ObjCSend<void, id>(m_View, Sel("registerForDraggedTypes:"), types);
        Release(types);
    }
    return true;
}

bool CWidgetDragDrop::RemoveDropTarget(IDragDropTarget* pTarget)
{
    if (!m_Lists.RemoveDropTarget(pTarget))
        return false;
    // The drag over it may still run: nothing may reach it any more.
    if (m_CurrentTarget.Get() == pTarget)
        m_CurrentTarget.Clear();
    if (!m_View)
        return true;
    {
        // Cocoa can only unregister all types at once, so the list is rebuilt. If A takes text and
        // files and B takes text, removing A first leaves the registered types without text and
        // files, and RegisterDraggedTypes below then brings text back for B. Types on the view
        // that belong to no target stay in rest. The removed target is still asked for its formats
        // here, so it must be alive.
        CAutoreleasePoolGuard pool;
        id removed = NewTypesOfTarget(pTarget);
        id rest = NewMutableArray();
        id registered = ObjCSend<id>(m_View, Sel("registeredDraggedTypes"));
        const NSUInteger count = registered ? ObjCSend<NSUInteger>(registered, Sel("count")) : 0;
        for (NSUInteger i = 0; i < count; ++i)
        {
            id type = ObjCSend<id, NSUInteger>(registered, Sel("objectAtIndex:"), i);
            if (!ObjCSend<BOOL, id>(removed, Sel("containsObject:"), type))
                ObjCSend<void, id>(rest, Sel("addObject:"), type);
        }
        ObjCSend(m_View, Sel("unregisterDraggedTypes"));
        ObjCSend<void, id>(m_View, Sel("registerForDraggedTypes:"), rest);
        Release(rest);
        Release(removed);
    }
    RegisterDraggedTypes();
    return true;
}

bool CWidgetDragDrop::OnPress(const IMouseEvent& event)
{
    const Core::C2DPoint position = event.GetPosition();
    bool found = false;
    // A press of another button, or one with no sources in the list, leaves the pressed source as
    // it was. A left press over no accepting source sets it to null.
    if (!m_Lists.GetSources().empty() && event.IsButtonDown(0))
    {
        m_pPressedSource = FindAcceptingDragSource(m_Lists, position);
        found = m_pPressedSource != nullptr;
    }
    // Kept for each press, as StartDrag measures the pointer's travel from here.
    m_PressPosition = position;
    return found;
}

void CWidgetDragDrop::AttachDragImage(id draggingItem, IDragDropSource* pSource)
{
    Graphics::I2DGraphics* pImage = pSource->GetDragImage();
    if (!pImage)
        return;
    // The source's image is drawn into a bitmap of its own, because the dragging item takes a
    // CGImage as its contents.
    CGContextRef context = Graphics::CreateFlippedBitmapContext(pImage->GetSize(), 32);
    if (!context)
        return;
    Graphics::CBitmapAdapter adapter(context);
    adapter.Clear();
    // The surface lives only for the if statement, so drawing is finished and the surface gone
    // before the image is made from the context.
    if (std::unique_ptr<Graphics::IDrawSurface> surface{adapter.CreateDrawSurface()})
        pImage->Draw(*surface);
    // The source's offset is used as the image's position in the view's framework coordinates, and
    // the frame is then converted to Cocoa's.
    const Core::C2DRectangle frame(pSource->GetDragImageOffset(), adapter.GetSize());
    const NSRect viewFrame = FrameworkRectToView(m_View, frame);
    CGImageRef image = Graphics::CreateImageFromBitmapContext(adapter.DetachNativeContext());
    ObjCSend<void, NSRect, const void*>(draggingItem, Sel("setDraggingFrame:contents:"), viewFrame, image);
    if (image)
        CGImageRelease(image);
}

// Needs a source chosen by OnPress. Once BeginDrag has answered a nonzero set, each failure below
// must still reach EndDrag, either directly or through OnDragEnded, so that the source learns its
// drag is over.
bool CWidgetDragDrop::StartDrag(const IMouseEvent& event)
{
    IDragDropSource* pSource = m_pPressedSource;
    if (!m_View || !pSource || !event.IsButtonDown(0))
        return false;
    const Core::C2DPoint position = event.GetPosition();
    // Small movements don't count as a drag. After a press at (10, 10), the point (12, 8) is still
    // within 2 on both axes, while (13, 10) starts the drag.
    if (std::abs(position.GetX() - m_PressPosition.GetX()) <= 2 &&
        std::abs(position.GetY() - m_PressPosition.GetY()) <= 2)
        return false;
    // Zero means the source declines; EndDrag isn't called for it.
    const int allowed = pSource->BeginDrag(event);
    if (allowed == 0)
        return false;
    CAutoreleasePoolGuard pool;
    id sourceObject = NewObject(GetDraggingSourceClass());
    id providerObject = NewObject(GetDataProviderClass());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(pSource->GetFormats());
    if (!sourceObject || !providerObject || !formats)
    {
        Release(sourceObject);
        Release(providerObject);
        pSource->EndDrag(DragDropOperationNone);
        return false;
    }
    WriteIvar(sourceObject, kSourcePartIvar, this);
    // The copy on the heap belongs to sourceObject from here on and is deleted in its Dealloc.
    WriteIvar(sourceObject, kSourceMaskIvar, new NSDragOperation(MaskFromDragOperations(allowed)));
    WriteIvar(providerObject, kProviderIvar, static_cast<IClipboardDataProvider*>(pSource));
    id types = NewMutableArray();
    // AddTypesOfFormats deletes the iterator, so ownership is released to it.
    AddTypesOfFormats(types, formats.release());
    id pasteboardItem = NewObject(reinterpret_cast<Class>(objc_getClass("NSPasteboardItem")));
    ObjCSend<BOOL, id, id>(pasteboardItem, Sel("setDataProvider:forTypes:"), providerObject, types);
    id draggingItem = ObjCSend<id, id>(class_createInstance(reinterpret_cast<Class>(objc_getClass("NSDraggingItem")), 0),
                                       Sel("initWithPasteboardWriter:"), pasteboardItem);
    AttachDragImage(draggingItem, pSource);
    id items = ObjCSendClass<id, id>(reinterpret_cast<Class>(objc_getClass("NSArray")), Sel("arrayWithObject:"),
                                     draggingItem);
    // The session is recorded before Cocoa gets the source object, so that an end message arriving
    // early finds its entry. The references from NewObject pass to the entry and are given back in
    // Forget, which is why only the other three objects are released below.
    m_Sessions.push_back({sourceObject, providerObject});
    id session = ObjCSend<id, id, id, id>(m_View, Sel("beginDraggingSessionWithItems:event:source:"), items,
                                          event.GetNativeEvent().GetNSEvent(), sourceObject);
    Release(draggingItem);
    Release(pasteboardItem);
    Release(types);
    if (!session)
    {
        // Nothing runs: the source's drag ends here.
        OnDragEnded(sourceObject, NSDragOperationNone);
        return false;
    }
    return true;
}

void CWidgetDragDrop::OnDragEnded(id sourceObject, NSDragOperation operation)
{
    // The pressed source is taken out of the member first, so that EndDrag runs with the part
    // already free of this drag. It is null when the source was removed meanwhile.
    IDragDropSource* pSource = m_pPressedSource;
    m_pPressedSource = nullptr;
    const auto found = std::find_if(m_Sessions.begin(), m_Sessions.end(),
                                    [sourceObject](const SSession& s) { return s.sourceObject == sourceObject; });
    if (found != m_Sessions.end())
    {
        // A copy is needed because erase invalidates the element that found points to.
        const SSession session = *found;
        m_Sessions.erase(found);
        Forget(session);
    }
    if (pSource)
        pSource->EndDrag(DragOperationFromEnded(operation));
}

template <typename R, typename F>
R CWidgetDragDrop::Dispatch(NSView* view, Class superclass, SEL selector, id info, bool needsTarget, F routine)
{
    // Without dragging info there is neither a position nor a pasteboard to work with.
    if (!info)
        return SuperAnswer<R>(view, superclass, selector, info);
    COSXDropMouseEvent event(info, view);
    IDragDropTarget* pTarget = FindDropTargetAt(m_Lists, event.GetPosition());
    if (!pTarget && needsTarget)
        return SuperAnswer<R>(view, superclass, selector, info);
    System::CClipboard clipboard(ObjCSend<id>(info, Sel("draggingPasteboard")));
    const int allowed = DragOperationsFromMask(ObjCSend<NSDragOperation>(info, Sel("draggingSourceOperationMask")));
    // The routine gets m_CurrentTarget itself, so the target it keeps there carries over from one
    // dragging message to the next.
    return routine(m_CurrentTarget, pTarget, clipboard, event, allowed);
}

NSDragOperation CWidgetDragDrop::DraggingEntered(NSView* view, Class superclass, SEL selector, id info)
{
    return Dispatch<NSDragOperation>(view, superclass, selector, info, true, [](auto&&... arguments) {
        return DragOperationFromAnswer(DragEnter(arguments...));
    });
}

NSDragOperation CWidgetDragDrop::DraggingUpdated(NSView* view, Class superclass, SEL selector, id info)
{
    // A target isn't required here: DragOver also runs with a null target when the pointer is over
    // none, as m_CurrentTarget may still hold the one entered earlier.
    return Dispatch<NSDragOperation>(view, superclass, selector, info, false, [](auto&&... arguments) {
        return DragOperationFromAnswer(DragOver(arguments...));
    });
}

void CWidgetDragDrop::DraggingExited(NSView* view, Class superclass, SEL selector, id info)
{
    // The pointer has already left, so no target is looked up by position; the one remembered in
    // m_CurrentTarget gets the leave.
    if (info && m_CurrentTarget.Get())
        DragLeave(m_CurrentTarget);
    else
        SuperAnswer<void>(view, superclass, selector, info);
}

BOOL CWidgetDragDrop::PrepareForDragOperation(NSView* view, Class superclass, SEL selector, id info)
{
    // Cocoa sends performDragOperation: only after a YES here, so an answer of no operation ends
    // the drop before Drop runs.
    return Dispatch<BOOL>(view, superclass, selector, info, true, [](auto&&... arguments) {
        return PrepareDrop(arguments...) != DragDropOperationNone ? YES : NO;
    });
}

BOOL CWidgetDragDrop::PerformDragOperation(NSView* view, Class superclass, SEL selector, id info)
{
    return Dispatch<BOOL>(view, superclass, selector, info, true, [](auto&&... arguments) {
        return Drop(arguments...) != DragDropOperationNone ? YES : NO;
    });
}

} // namespace Vantry::GUI

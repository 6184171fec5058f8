// NSObject, the root class, and the registration of every built-in Foundation class.

#include "CoreFoundation/CFInternal.h"

namespace PlatformImpl {

OBJC_BUILTIN_ROOT_CLASS(NSObject, "NSObject", sizeof(Class), 0);

namespace {

// Registered on the metaclass, so self is the class to instantiate.
id Alloc(id self, SEL)
{
    return class_createInstance(reinterpret_cast<Class>(self), 0);
}

// Both steps are sent as messages rather than called directly, so a subclass's own alloc or init
// takes part.
id New(id self, SEL)
{
    return Send<id>(Send<id>(self, Sel("alloc")), Sel("init"));
}

id Init(id self, SEL)
{
    return self;
}

// The observer is forgotten while the object still exists: the check reads its header, and after
// disposal a new object could take the same address and receive its notifications.
void Dealloc(id self, SEL)
{
    NotificationCenterForgetObserver(self);
    object_dispose(self);
}

id Retain(id self, SEL)
{
    return _objc_rootRetain(self);
}

// When the root release reports that the object is to go, dealloc is sent as a message. The most
// derived dealloc therefore runs first and passes up to Dealloc here.
void Release(id self, SEL)
{
    if (_objc_rootRelease(self))
        Send(self, Sel("dealloc"));
}

id Autorelease(id self, SEL)
{
    return objc_autorelease(self);
}

NSUInteger RetainCount(id self, SEL)
{
    return _objc_rootRetainCount(self);
}

Class InstanceClass(id self, SEL)
{
    return object_getClass(self);
}

Class InstanceSuperclass(id self, SEL)
{
    return class_getSuperclass(object_getClass(self));
}

// Found on the metaclass before the instance version, so a class answers with itself;
// InstanceClass would return its metaclass.
Class ClassSelf(id self, SEL)
{
    return reinterpret_cast<Class>(self);
}

Class ClassSuperclass(id self, SEL)
{
    return class_getSuperclass(reinterpret_cast<Class>(self));
}

BOOL IsKindOfClass(id self, SEL, Class cls)
{
    return IsKindOf(self, cls) ? YES : NO;
}

// For a class object object_getClass gives the metaclass, so this then asks about class methods.
// InstancesRespondToSelector asks a class about its instance methods.
BOOL RespondsToSelector(id self, SEL, SEL sel)
{
    return class_respondsToSelector(object_getClass(self), sel);
}

// Class methods: the class or one of its superclasses adopts the protocol.
BOOL ClassConformsToProtocol(id self, SEL, Protocol* protocol)
{
    // The runtime call looks at a single class without its superclasses, hence the walk up the
    // chain.
    for (Class c = reinterpret_cast<Class>(self); c; c = class_getSuperclass(c))
        if (class_conformsToProtocol(c, protocol))
            return YES;
    return NO;
}

BOOL InstancesRespondToSelector(id self, SEL, SEL sel)
{
    return sel && class_respondsToSelector(reinterpret_cast<Class>(self), sel) ? YES : NO;
}

// Identity only, matching Hash, which is the address. A subclass that compares contents has to
// override both, or equal objects would hash differently.
BOOL IsEqual(id self, SEL, id other)
{
    return self == other ? YES : NO;
}

NSUInteger Hash(id self, SEL)
{
    return reinterpret_cast<NSUInteger>(self);
}

} // namespace

// Walks from the object's class to the root, counting the class itself as a match. A null object
// has no class, so the result is false.
bool IsKindOf(const void* object, Class cls)
{
    for (Class c = object_getClass(AsId(object)); c; c = c->superclass)
        if (c == cls)
            return true;
    return false;
}

// Class objects answer the instance methods too (the root metaclass inherits them);
// retain counting leaves them alone.
void RegisterObjectClasses()
{
    Class cls = &NSObject_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "retain", Retain, "@@:");
    AddMethod(cls, "release", Release, "v@:");
    AddMethod(cls, "autorelease", Autorelease, "@@:");
    AddMethod(cls, "retainCount", RetainCount, "Q@:");
    AddMethod(cls, "class", InstanceClass, "#@:");
    AddMethod(cls, "superclass", InstanceSuperclass, "#@:");
    AddMethod(cls, "isKindOfClass:", IsKindOfClass, "c@:#");
    AddMethod(cls, "respondsToSelector:", RespondsToSelector, "c@::");
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");

    // Every metaclass inherits from this one, so methods added here become class methods of all
    // classes rooted in NSObject.
    Class meta = &NSObject_meta;
    AddMethod(meta, "alloc", Alloc, "@@:");
    AddMethod(meta, "new", New, "@@:");
    AddMethod(meta, "class", ClassSelf, "#@:");
    AddMethod(meta, "superclass", ClassSuperclass, "#@:");
    AddMethod(meta, "conformsToProtocol:", ClassConformsToProtocol, "c@:@");
    AddMethod(meta, "instancesRespondToSelector:", InstancesRespondToSelector, "c@::");
}

} // namespace PlatformImpl

void _FoundationRegisterClasses()
{
    using namespace PlatformImpl;
    // NSObject goes first because it is the superclass of the classes that follow.
    RegisterObjectClasses();
    RegisterAutoreleasePoolClass();
    RegisterThreadClass();
    RegisterStringClass();
    RegisterDataClass();
    RegisterNumberClasses();
    RegisterArrayClasses();
    RegisterDictionaryClasses();
    RegisterURLClass();
    RegisterDateClass();
    RegisterErrorClass();
    RegisterBundleClass();
    RegisterMutableStringClass();
    RegisterStreamClasses();
    RegisterNotificationClasses();
}

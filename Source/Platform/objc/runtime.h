#pragma once

// The object runtime: classes made while the program runs, methods, instance variables,
// protocols and instances.

#include <objc/objc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct objc_method* Method;
typedef struct objc_ivar* Ivar;
typedef struct objc_object Protocol;

struct objc_method_description
{
    SEL name;
    char* types;
};

// Classes. A class pair is made with objc_allocateClassPair, given its methods,
// instance variables and protocols, then made visible with objc_registerClassPair.
Class objc_getClass(const char* name);
Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes);
void objc_registerClassPair(Class cls);
void objc_disposeClassPair(Class cls);

const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
BOOL class_isMetaClass(Class cls);
size_t class_getInstanceSize(Class cls);
BOOL class_respondsToSelector(Class cls, SEL sel);

// Methods may be added before and after registration; NO when the class itself already
// has a method for the selector. The type encoding is kept as given.
BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types);
Method class_getInstanceMethod(Class cls, SEL name);
// The class's own methods, NULL-terminated, malloc'd (free it); NULL when it has none.
Method* class_copyMethodList(Class cls, unsigned int* outCount);
SEL method_getName(Method method);
IMP method_getImplementation(Method method);
const char* method_getTypeEncoding(Method method);

// Instance variables are added before registration only. alignment is log2 of the
// byte alignment (at most 4, that is 16 bytes).
BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types);
Ivar class_getInstanceVariable(Class cls, const char* name);
const char* ivar_getName(Ivar ivar);
const char* ivar_getTypeEncoding(Ivar ivar);
ptrdiff_t ivar_getOffset(Ivar ivar);

BOOL class_addProtocol(Class cls, Protocol* protocol);
// The class itself (not its superclasses) adopts the protocol.
BOOL class_conformsToProtocol(Class cls, Protocol* protocol);

// Instances: zero-filled, retain count 1.
id class_createInstance(Class cls, size_t extraBytes);
id object_dispose(id obj);
Class object_getClass(id obj);
Class object_setClass(id obj, Class cls);
// Pointer-sized access by name; a variable smaller than a pointer takes the value's
// low-order bytes.
Ivar object_setInstanceVariable(id obj, const char* name, void* value);
Ivar object_getInstanceVariable(id obj, const char* name, void** outValue);

// Protocols: allocated, described, then registered to be found by name.
Protocol* objc_getProtocol(const char* name);
Protocol* objc_allocateProtocol(const char* name);
void objc_registerProtocol(Protocol* protocol);
void protocol_addMethodDescription(Protocol* protocol, SEL name, const char* types, BOOL isRequiredMethod,
                                   BOOL isInstanceMethod);
const char* protocol_getName(Protocol* protocol);
struct objc_method_description protocol_getMethodDescription(Protocol* protocol, SEL name, BOOL isRequiredMethod,
                                                             BOOL isInstanceMethod);

#ifdef __cplusplus
}
#endif

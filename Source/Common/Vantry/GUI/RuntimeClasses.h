#pragma once

// Cocoa classes made while the program runs. Class names carry a suffix unique to the
// loaded module ("_%p" of its image base), so that several modules built on the framework
// can live in one process; each module records its classes in its CRuntimeClassRegistry
// and disposes of them when its static objects are destroyed.
//
// Making a class: MakeModuleClassName, FindRuntimeClass (use a found class unchanged),
// else AllocateRuntimeClass, the method adders, class_addIvar, AddRuntimeProtocol,
// RegisterRuntimeClass. None of these fails on a null class or name: they answer null or
// false, or do nothing.

#include <CoreGraphics/CGGeometry.h>
#include <Foundation/Foundation.h>

#include <functional>

namespace Vantry::GUI {

// New[] copy of the name followed by the module suffix, owned by the caller; null for null.
char* MakeModuleClassName(const char* name);
// The runtime's class of that name, else the one this module recorded, else null.
Class FindRuntimeClass(const char* name);
// A class pair not yet registered, subclass of the named class or of NSObject; null for a
// null name or a name in use.
Class AllocateRuntimeClass(const char* name, const char* superclassName);
// Registers the pair and records it in the module's registry (see CRuntimeClassRegistry::Register).
bool RegisterRuntimeClass(Class cls);
// False when the runtime has no such protocol.
bool AddRuntimeProtocol(Class cls, const char* protocolName);
const char* GetRuntimeClassName(Class cls);
// Switches the object's class; answers the previous one (null for a null object).
Class SetRuntimeClass(id object, Class cls);
// The object when it is a kind of the class, else nil.
id CastToRuntimeClass(id object, Class cls);

// The module's class of the base name (with the module suffix), subclass of the named class
// or of NSObject; made the first time by fill (which adds its methods and instance
// variables) and registered. Null when it cannot be made.
Class GetModuleClass(const char* baseName, const char* superclassName, const std::function<void(Class)>& fill);
// The module's subclass of the superclass for the base name, named base name, module
// suffix, "_" and the superclass's name (one class per superclass); made the first time by
// make (given the superclass and the full name, it answers a class pair not yet registered)
// and registered. Null when it cannot be made.
Class GetModuleSubclass(Class superclass, const char* baseName,
                        const std::function<Class(Class, const char*)>& make);

// Method adders: the type encoding is made from the signature.
void AddMethodVoid(Class cls, SEL selector, void (*implementation)(id, SEL));                  // "v@:"
void AddMethodVoidObject(Class cls, SEL selector, void (*implementation)(id, SEL, id));        // "v@:@"
void AddMethodVoidBool(Class cls, SEL selector, void (*implementation)(id, SEL, bool));        // "v@:B"
void AddMethodVoidChar(Class cls, SEL selector, void (*implementation)(id, SEL, BOOL));        // "v@:c"
void AddMethodBool(Class cls, SEL selector, BOOL (*implementation)(id, SEL));                  // "c@:"
void AddMethodBoolObject(Class cls, SEL selector, BOOL (*implementation)(id, SEL, id));        // "c@:@"
void AddMethodUIntegerObject(Class cls, SEL selector, NSUInteger (*implementation)(id, SEL, id)); // "Q@:@"
void AddMethodObjectPoint(Class cls, SEL selector, id (*implementation)(id, SEL, CGPoint));    // "@@:{CGPoint=dd}"
void AddMethodVoidRect(Class cls, SEL selector, void (*implementation)(id, SEL, CGRect));
// "v@:{CGRect={CGPoint=dd}{CGSize=dd}}"

} // namespace Vantry::GUI

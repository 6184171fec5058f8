/*
 * Builds, names and looks up Objective-C classes through the runtime's C functions. GetModuleClass
 * and GetModuleSubclass are the get-or-make entry points: they form a name with the module suffix,
 * answer a class already known by it, and otherwise have a new pair allocated and filled before
 * registering it. That order matters because instance variables can only be added until the pair
 * is registered. The method adders all go through AddMethodWithTypes, which ties a typed function
 * pointer to its encoding string.
 */
#include "Vantry/GUI/RuntimeClasses.h"

#include <dlfcn.h>

#include <cstring>

#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/CRuntimeClassRegistry.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI {

namespace {

// "_%p" of the image base of this module, made once.
const Core::CCharString& ModuleSuffix()
{
    static const Core::CCharString suffix = [] {
        Dl_info info{};
        void* base = nullptr;
        // The address of a function compiled into this module leads dladdr to this module's own
        // image, not to the host program's. If the lookup fails, base stays null and the suffix is
        // formed from that.
        if (dladdr(reinterpret_cast<void*>(&MakeModuleClassName), &info) != 0)
            base = info.dli_fbase;
        Core::CCharString text;
        // An underscore, "0x" and at most 16 hexadecimal digits make 19 characters, so 50 leaves
        // ample room.
        text.Reserve(50);
        text.Format("_%p", base);
        return text;
    }();
    return suffix;
}

// Encoding: result, "@:" for the receiver and the selector, then the arguments.
template <typename F>
void AddMethodWithTypes(Class cls, SEL selector, F* implementation, const char* resultType,
                        const char* argumentTypes)
{
    Core::CCharString types(resultType);
    types.Append("@:");
    types.Append(argumentTypes);
    // The runtime refuses a selector the class itself already implements, so the first
    // implementation added stays; one inherited from the superclass is overridden.
    class_addMethod(cls, selector, reinterpret_cast<IMP>(implementation), types.GetString());
}

} // namespace

char* MakeModuleClassName(const char* name)
{
    if (!name)
        return nullptr;
    Core::CCharString text(name);
    text.AppendString(ModuleSuffix());
    // Detach gives up the buffer; GetModuleClass and GetModuleSubclass hand it straight to another
    // CCharString with Attach.
    return text.Detach();
}

Class GetModuleClass(const char* baseName, const char* superclassName, const std::function<void(Class)>& fill)
{
    Core::CCharString name;
    name.Attach(MakeModuleClassName(baseName));
    // A class found here is answered as it is and fill does not run, so fill has to be the same
    // for each use of a base name.
    if (Class found = FindRuntimeClass(name.GetString()))
        return found;
    Class made = AllocateRuntimeClass(name.GetString(), superclassName);
    if (!made)
        return nullptr;
    // Must come before registration, since class_addIvar fails on a registered class.
    fill(made);
    RegisterRuntimeClass(made);
    return FindRuntimeClass(name.GetString());
}

Class GetModuleSubclass(Class superclass, const char* baseName, const std::function<Class(Class, const char*)>& make)
{
    if (!superclass || !baseName)
        return nullptr;
    Core::CCharString name;
    name.Attach(MakeModuleClassName(baseName));
    // With base name "CButton", superclass NSButton and an image base printed as 0x100000000, the
    // full name is "CButton_0x100000000_NSButton".
    name.Append("_");
    name.Append(GetRuntimeClassName(superclass));
    if (Class found = FindRuntimeClass(name.GetString()))
        return found;
    Class made = make(superclass, name.GetString());
    // A null from make is not tested separately: registering it answers false, which turns into
    // null here.
    return RegisterRuntimeClass(made) ? made : nullptr;
}

Class FindRuntimeClass(const char* name)
{
    if (!name)
        return nullptr;
    // The runtime is asked first; the module's own record is only the fallback.
    if (Class cls = objc_getClass(name))
        return cls;
    return CRuntimeClassRegistry::GetInstance().Find(name);
}

Class AllocateRuntimeClass(const char* name, const char* superclassName)
{
    if (!name)
        return nullptr;
    Class superclass = nullptr;
    if (superclassName)
    {
        superclass = objc_getClass(superclassName);
    }
    else
    {
        superclass = objc_getClass("NSObject");
        // One object of the root class is made and let go before the first class is made.
        static const bool rootChecked = [superclass] {
            // Runs once, as the initialiser of a static, on the first call without a superclass
            // name. The release balances the alloc.
            id object = ObjCSend<id>(ObjCSendClass<id>(superclass, sel_registerName("alloc")), sel_registerName("init"));
            ObjCSend(object, sel_registerName("release"));
            return true;
        }();
        (void)rootChecked;
    }
    return objc_allocateClassPair(superclass, name, 0);
}

bool RegisterRuntimeClass(Class cls)
{
    return CRuntimeClassRegistry::GetInstance().Register(cls);
}

bool AddRuntimeProtocol(Class cls, const char* protocolName)
{
    Protocol* protocol = protocolName ? objc_getProtocol(protocolName) : nullptr;
    if (!protocol)
        return false;
    // Also false when the class already conforms to the protocol.
    return class_addProtocol(cls, protocol) != NO;
}

const char* GetRuntimeClassName(Class cls)
{
    return class_getName(cls);
}

Class SetRuntimeClass(id object, Class cls)
{
    // Only the object's class pointer changes; its memory is neither moved nor resized, so the new
    // class must not need more instance storage than the object was allocated with.
    return object ? object_setClass(object, cls) : nullptr;
}

id CastToRuntimeClass(id object, Class cls)
{
    if (!object)
        return nil;
    // Subclasses count as well, so an object of a class made at run time passes a cast to the
    // Cocoa class it derives from.
    return ObjCSend<BOOL>(object, sel_registerName("isKindOfClass:"), cls) ? object : nil;
}

void AddMethodVoid(Class cls, SEL selector, void (*implementation)(id, SEL))
{
    AddMethodWithTypes(cls, selector, implementation, "v", "");
}

void AddMethodVoidObject(Class cls, SEL selector, void (*implementation)(id, SEL, id))
{
    AddMethodWithTypes(cls, selector, implementation, "v", "@");
}

void AddMethodVoidBool(Class cls, SEL selector, void (*implementation)(id, SEL, bool))
{
    // "B" is the encoding of a C++ bool, "c" in the next adder that of a signed char; the two are
    // not interchangeable.
    AddMethodWithTypes(cls, selector, implementation, "v", "B");
}

void AddMethodVoidChar(Class cls, SEL selector, void (*implementation)(id, SEL, BOOL))
{
    AddMethodWithTypes(cls, selector, implementation, "v", "c");
}

void AddMethodBool(Class cls, SEL selector, BOOL (*implementation)(id, SEL))
{
    AddMethodWithTypes(cls, selector, implementation, "c", "");
}

void AddMethodBoolObject(Class cls, SEL selector, BOOL (*implementation)(id, SEL, id))
{
    AddMethodWithTypes(cls, selector, implementation, "c", "@");
}

void AddMethodUIntegerObject(Class cls, SEL selector, NSUInteger (*implementation)(id, SEL, id))
{
    // "Q" is an unsigned 64-bit integer, the width of NSUInteger on 64-bit platforms.
    AddMethodWithTypes(cls, selector, implementation, "Q", "@");
}

void AddMethodObjectPoint(Class cls, SEL selector, id (*implementation)(id, SEL, CGPoint))
{
    AddMethodWithTypes(cls, selector, implementation, "@", "{CGPoint=dd}");
}

void AddMethodVoidRect(Class cls, SEL selector, void (*implementation)(id, SEL, CGRect))
{
    // Structures are encoded with their nested members: the origin's two doubles, then the size's
    // two.
    AddMethodWithTypes(cls, selector, implementation, "v", "{CGRect={CGPoint=dd}{CGSize=dd}}");
}

} // namespace Vantry::GUI

// Cocoa classes made at run time: module class names, the registry, method adders.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/CRuntimeClassRegistry.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"

using namespace Vantry::GUI;
using Vantry::Core::CCharString;

namespace {

std::string UniqueName(const char* base)
{
    // Class and protocol names are global to the process, so a repeated run in the same process
    // needs fresh ones. The first call yields the base with "_0", the next "_1", whatever the
    // base.
    static std::atomic<int> counter{0};
    return std::string(base) + "_" + std::to_string(counter++);
}

CCharString ModuleName(const char* base)
{
    CCharString name;
    name.Attach(MakeModuleClassName(base));
    return name;
}

id NewObject(Class cls)
{
    // The caller owns the new object and sends it "release" when done.
    return ObjCSend<id>(class_createInstance(cls, 0), sel_registerName("init"));
}

TEST(RuntimeClasses, ModuleClassNamesCarryTheImageBaseOfThisModule)
{
    Dl_info info{};
    // dladdr finds the image that holds the given address. Any function of this module would do,
    // and a result of zero means failure. The base address, printed with %p, is the suffix
    // expected in the name.
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&ModuleName), &info));
    char expected[64];
    std::snprintf(expected, sizeof(expected), "CWidget_%p", info.dli_fbase);
    EXPECT_STREQ(expected, ModuleName("CWidget").GetString());
    // Two separate calls give equal text, so a class can be looked up again later by building its
    // name anew.
    EXPECT_STREQ(ModuleName("CWidget").GetString(), ModuleName("CWidget").GetString());
    EXPECT_EQ(nullptr, MakeModuleClassName(nullptr));
}

TEST(RuntimeClasses, NullArgumentsAnswerNull)
{
    Class nsObject = objc_getClass("NSObject");
    EXPECT_EQ(nullptr, FindRuntimeClass(nullptr));
    EXPECT_EQ(nullptr, AllocateRuntimeClass(nullptr, "NSObject"));
    EXPECT_FALSE(RegisterRuntimeClass(nullptr));
    // SetRuntimeClass answers the class the object had before, so for a nil object there is none
    // to report.
    EXPECT_EQ(nullptr, SetRuntimeClass(nil, nsObject));
    EXPECT_EQ(nil, CastToRuntimeClass(nil, nsObject));
    EXPECT_FALSE(AddRuntimeProtocol(nullptr, "NoSuchProtocol"));
    EXPECT_EQ(nullptr, CRuntimeClassRegistry::GetInstance().Find(nullptr));
}

TEST(RuntimeClasses, MadeClassIsFoundAndRegisteredOnce)
{
    const CCharString name = ModuleName(UniqueName("RuntimeClassesTest").c_str());
    EXPECT_EQ(nullptr, FindRuntimeClass(name.GetString()));
    // A null superclass name selects NSObject, as the check of the superclass below shows.
    Class cls = AllocateRuntimeClass(name.GetString(), nullptr);
    ASSERT_NE(nullptr, cls);
    EXPECT_EQ(objc_getClass("NSObject"), class_getSuperclass(cls));
    // The name is taken from allocation on, although the class has not been registered yet.
    EXPECT_EQ(nullptr, AllocateRuntimeClass(name.GetString(), nullptr)) << "the name is in use";
    EXPECT_TRUE(RegisterRuntimeClass(cls));
    EXPECT_TRUE(RegisterRuntimeClass(cls)) << "recorded already: nothing is done";
    EXPECT_EQ(cls, FindRuntimeClass(name.GetString()));
    EXPECT_EQ(cls, CRuntimeClassRegistry::GetInstance().Find(name.GetString()));
    EXPECT_STREQ(name.GetString(), GetRuntimeClassName(cls));

    // A named superclass.
    const CCharString subName = ModuleName(UniqueName("RuntimeClassesTestSub").c_str());
    // The superclass is given by name, so it has to be registered before a subclass can be made
    // from it.
    Class sub = AllocateRuntimeClass(subName.GetString(), name.GetString());
    EXPECT_EQ(cls, class_getSuperclass(sub));
    RegisterRuntimeClass(sub);

    id object = NewObject(sub);
    // The cast answers the object itself for its class's ancestors, near or far, and nil for an
    // unrelated class such as NSThread.
    EXPECT_EQ(object, CastToRuntimeClass(object, cls));
    EXPECT_EQ(object, CastToRuntimeClass(object, objc_getClass("NSObject")));
    EXPECT_EQ(nil, CastToRuntimeClass(object, objc_getClass("NSThread")));
    // The return value is the old class, sub. The casts come before this line because the object
    // is an instance of cls from here on.
    EXPECT_EQ(sub, SetRuntimeClass(object, cls));
    EXPECT_EQ(cls, object_getClass(object));
    ObjCSend(object, sel_registerName("release"));
}

TEST(RuntimeClasses, ProtocolsAreAddedOnlyWhenTheRuntimeKnowsThem)
{
    Class cls = AllocateRuntimeClass(ModuleName(UniqueName("RuntimeClassesProtocols").c_str()).GetString(), nullptr);
    const std::string protocolName = UniqueName("RuntimeClassesTestProtocol");
    // The name is fresh, so the runtime cannot know it yet. The same call succeeds once the
    // protocol has been registered under that name.
    EXPECT_FALSE(AddRuntimeProtocol(cls, protocolName.c_str()));
    Protocol* protocol = objc_allocateProtocol(protocolName.c_str());
    objc_registerProtocol(protocol);
    EXPECT_TRUE(AddRuntimeProtocol(cls, protocolName.c_str()));
    EXPECT_TRUE(class_conformsToProtocol(cls, protocol));
    RegisterRuntimeClass(cls);
}

// What the method implementations received.
struct SReceived
{
    // Each of the four simple void methods appends one letter, so a single string shows which ran,
    // in what order and with what argument.
    std::string calls;
    CGPoint point{};
    CGRect rect{};
} g_received;

void Void(id, SEL)
{
    g_received.calls += "v";
}
void VoidObject(id, SEL, id object)
{
    g_received.calls += object ? "o" : "-";
}
void VoidBool(id, SEL, bool value)
{
    // The capital letter stands for true. VoidBool takes a C++ bool and VoidChar a BOOL; they are
    // kept apart because their adders must encode the two types differently.
    g_received.calls += value ? "B" : "b";
}
void VoidChar(id, SEL, BOOL value)
{
    g_received.calls += value == YES ? "C" : "c";
}
BOOL Bool(id, SEL)
{
    return YES;
}
BOOL BoolObject(id self, SEL, id object)
{
    // Comparing with self gives YES only if both the receiver and the argument arrive intact.
    return object == self ? YES : NO;
}
NSUInteger UIntegerObject(id, SEL, id)
{
    // The value needs 33 bits, so a return cut to 32 bits would show.
    return 0x123456789ull;
}
id ObjectPoint(id self, SEL, CGPoint point)
{
    g_received.point = point;
    return self;
}
void VoidRect(id, SEL, CGRect rect)
{
    g_received.rect = rect;
}

TEST(RuntimeClasses, MethodAddersEncodeTheirSignatures)
{
    Class cls = AllocateRuntimeClass(ModuleName(UniqueName("RuntimeClassesMethods").c_str()).GetString(), nullptr);
    const SEL v = sel_registerName("v"), vo = sel_registerName("vo:"), vb = sel_registerName("vb:"),
              vc = sel_registerName("vc:"), b = sel_registerName("b"), bo = sel_registerName("bo:"),
              uo = sel_registerName("uo:"), op = sel_registerName("hitTest:"), vr = sel_registerName("drawRect:");
    AddMethodVoid(cls, v, Void);
    AddMethodVoidObject(cls, vo, VoidObject);
    AddMethodVoidBool(cls, vb, VoidBool);
    AddMethodVoidChar(cls, vc, VoidChar);
    AddMethodBool(cls, b, Bool);
    AddMethodBoolObject(cls, bo, BoolObject);
    AddMethodUIntegerObject(cls, uo, UIntegerObject);
    AddMethodObjectPoint(cls, op, ObjectPoint);
    AddMethodVoidRect(cls, vr, VoidRect);
    RegisterRuntimeClass(cls);

    // An encoding gives the return type, then "@" for self and ":" for the selector, then the
    // arguments. BOOL is expected as "c" and bool as "B". Structures are spelled out with their
    // nested fields, so CGRect names CGPoint and CGSize with two doubles each.
    const std::pair<SEL, const char*> encodings[] = {
        {v, "v@:"},   {vo, "v@:@"}, {vb, "v@:B"}, {vc, "v@:c"},           {b, "c@:"},
        {bo, "c@:@"}, {uo, "Q@:@"}, {op, "@@:{CGPoint=dd}"}, {vr, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}"},
    };
    for (const auto& [selector, encoding] : encodings)
        EXPECT_STREQ(encoding, method_getTypeEncoding(class_getInstanceMethod(cls, selector))) << sel_getName(selector);

    id object = NewObject(cls);
    // The record is global, so it is cleared first; otherwise a repeated run would append to the
    // earlier letters.
    g_received = {};
    ObjCSend(object, v);
    ObjCSend(object, vo, object);
    ObjCSend(object, vb, true);
    // The conversion to BOOL makes the argument's type match the method's signature, since the
    // message is sent through a call typed by its arguments.
    ObjCSend(object, vc, BOOL(NO));
    // "v" for the plain call, "o" for an object that is not nil, "B" for true and "c" for NO.
    EXPECT_EQ("voBc", g_received.calls);
    EXPECT_EQ(YES, ObjCSend<BOOL>(object, b));
    EXPECT_EQ(YES, ObjCSend<BOOL>(object, bo, object));
    EXPECT_EQ(0x123456789ull, ObjCSend<NSUInteger>(object, uo, object));
    // The coordinates have exact binary forms, so they can be compared for equality.
    EXPECT_EQ(object, ObjCSend<id>(object, op, CGPointMake(1.5, -2.5)));
    EXPECT_EQ(1.5, g_received.point.x);
    EXPECT_EQ(-2.5, g_received.point.y);
    ObjCSend(object, vr, CGRectMake(1, 2, 3, 4));
    // The first and last of the four numbers are checked, which would reveal a rectangle passed
    // with shifted fields.
    EXPECT_EQ(1, g_received.rect.origin.x);
    EXPECT_EQ(4, g_received.rect.size.height);
    ObjCSend(object, sel_registerName("release"));
}

} // namespace

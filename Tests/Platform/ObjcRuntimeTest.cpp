// Classes, instance variables, methods and protocols made at run time.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Methods added through the runtime get the receiver and the selector as their first two
// arguments, so both parameters must stand here although neither is used.
int ReturnOne(id, SEL)
{
    return 1;
}

int ReturnTwo(id, SEL)
{
    return 2;
}

// The int follows the two hidden arguments, which is what the types "i@:i" describe: int result,
// object, selector, int. The tests send 5 and expect 15, and send -3 and expect 7.
int AddArgument(id, SEL, int value)
{
    return value + 10;
}

Class NSObjectClass()
{
    return objc_getClass("NSObject");
}

// A registered subclass of NSObject with one method "one" answering 1.
Class MakeClass(const std::string& base)
{
    Class cls = objc_allocateClassPair(NSObjectClass(), UniqueName(base).c_str(), 0);
    // A fatal ASSERT needs a function returning void, so this helper, which returns the class, can
    // only record the failure and go on.
    EXPECT_NE(cls, nullptr);
    Add(cls, "one", ReturnOne, "i@:");
    objc_registerClassPair(cls);
    return cls;
}

} // namespace

TEST(ObjcRuntime, ClassPairWithIvarsAndMethods)
{
    // A registered class stays in the process, so a fixed name would be refused when the test is
    // repeated.
    std::string name = UniqueName("ObjcRuntimeWidget");
    Class cls = objc_allocateClassPair(NSObjectClass(), name.c_str(), 0);
    ASSERT_NE(cls, nullptr);
    // Allocating a pair does not publish it: lookup by name finds the class from
    // objc_registerClassPair on.
    EXPECT_EQ(objc_getClass(name.c_str()), nullptr) << "found before registration";

    // The fourth argument is the base-two logarithm of the alignment, not a byte count: 0 means 1
    // byte, 3 means 8 bytes and 4 means 16 bytes.
    EXPECT_TRUE(class_addIvar(cls, "flag", 1, 0, "c"));
    EXPECT_TRUE(class_addIvar(cls, "scale", 8, 3, "d"));
    EXPECT_TRUE(class_addIvar(cls, "owner", sizeof(void*), 3, "^v"));
    EXPECT_TRUE(class_addIvar(cls, "vector", 16, 4, "{V=dd}"));
    EXPECT_TRUE(class_addMethod(cls, sel_registerName("plus:"), reinterpret_cast<IMP>(AddArgument), "i@:i"));
    objc_registerClassPair(cls);

    EXPECT_EQ(objc_getClass(name.c_str()), cls);
    EXPECT_STREQ(class_getName(cls), name.c_str());
    EXPECT_EQ(class_getSuperclass(cls), NSObjectClass());
    EXPECT_FALSE(class_isMetaClass(cls));
    // A class is itself an object, and the class of that object is its metaclass.
    EXPECT_TRUE(class_isMetaClass(object_getClass(AsObject(cls))));

    struct Expected
    {
        const char* name;
        ptrdiff_t offset;
        const char* types;
    };
    // The offsets follow from size and alignment with 8-byte pointers. The class pointer fills
    // bytes 0 to 7, so "flag" lands at 8. The next free byte is 9, which rounds up to 16 for
    // "scale", then "owner" takes 24. That ends at 32, already a multiple of 16, so "vector"
    // starts there without padding.
    const Expected ivars[] = {{"flag", 8, "c"}, {"scale", 16, "d"}, {"owner", 24, "^v"}, {"vector", 32, "{V=dd}"}};
    for (const Expected& expected : ivars)
    {
        Ivar ivar = class_getInstanceVariable(cls, expected.name);
        ASSERT_NE(ivar, nullptr) << expected.name;
        EXPECT_STREQ(ivar_getName(ivar), expected.name);
        EXPECT_EQ(ivar_getOffset(ivar), expected.offset) << expected.name;
        EXPECT_STREQ(ivar_getTypeEncoding(ivar), expected.types);
    }
    // The last variable starts at 32 and takes 16 bytes, which gives 48.
    EXPECT_EQ(class_getInstanceSize(cls), 48u);

    Method method = class_getInstanceMethod(cls, sel_registerName("plus:"));
    ASSERT_NE(method, nullptr);
    EXPECT_STREQ(method_getTypeEncoding(method), "i@:i");
    EXPECT_EQ(method_getImplementation(method), reinterpret_cast<IMP>(AddArgument));
    EXPECT_TRUE(class_respondsToSelector(cls, sel_registerName("plus:")));
    EXPECT_TRUE(class_respondsToSelector(cls, sel_registerName("retain"))) << "inherited from NSObject";
    EXPECT_FALSE(class_respondsToSelector(cls, sel_registerName("minus:")));

    id obj = class_createInstance(cls, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(object_getClass(obj), cls);
    // The int reaches AddArgument through the function type Msg builds from its template
    // arguments, and 5 + 10 comes back.
    EXPECT_EQ(Msg<int>(obj, "plus:", 5), 15);

    int target = 0;
    // Both accessors return the variable they found, so a non-null result means the name was
    // known. The variable is encoded as a plain pointer, which is why the address of a local int
    // will do as its value.
    EXPECT_NE(object_setInstanceVariable(obj, "owner", &target), nullptr);
    void* found = nullptr;
    EXPECT_NE(object_getInstanceVariable(obj, "owner", &found), nullptr);
    EXPECT_EQ(found, &target);
    // class_createInstance hands over one reference, which this release gives back.
    Msg(obj, "release");
}

TEST(ObjcRuntime, SecondClassPairUnderTakenNameIsRefused)
{
    std::string name = UniqueName("ObjcRuntimeTaken");
    Class pending = objc_allocateClassPair(NSObjectClass(), name.c_str(), 0);
    ASSERT_NE(pending, nullptr);
    // The name is taken from allocation on, even though objc_getClass cannot find the class yet.
    EXPECT_EQ(objc_allocateClassPair(NSObjectClass(), name.c_str(), 0), nullptr) << "while under construction";
    objc_registerClassPair(pending);
    EXPECT_EQ(objc_allocateClassPair(NSObjectClass(), name.c_str(), 0), nullptr) << "once registered";
    EXPECT_EQ(objc_allocateClassPair(NSObjectClass(), "NSObject", 0), nullptr) << "built-in name";
    // The refused attempts must leave the first class in place under its name.
    EXPECT_EQ(objc_getClass(name.c_str()), pending);

    // This superclass is deliberately left unregistered: a subclass takes its layout from the
    // superclass, which is still open to change at this point.
    Class unregisteredSuper = objc_allocateClassPair(NSObjectClass(), UniqueName("ObjcRuntimeOpen").c_str(), 0);
    EXPECT_EQ(objc_allocateClassPair(unregisteredSuper, UniqueName("ObjcRuntimeChild").c_str(), 0), nullptr)
        << "superclass not registered";
    objc_disposeClassPair(unregisteredSuper);
}

TEST(ObjcRuntime, IvarsAreAddedOnlyWhileTheClassIsMade)
{
    Class base = objc_allocateClassPair(NSObjectClass(), UniqueName("ObjcRuntimeIvarBase").c_str(), 0);
    ASSERT_TRUE(class_addIvar(base, "shared", 8, 3, "^v"));
    // A refused variable must not disturb the class, which is still usable and gets registered
    // below.
    EXPECT_FALSE(class_addIvar(base, "shared", 8, 3, "^v")) << "duplicate";
    // An alignment argument of 5 asks for 2^5 = 32 bytes, above the 16 that the limit allows.
    EXPECT_FALSE(class_addIvar(base, "wide", 32, 5, "^v")) << "alignment above 16 bytes";
    EXPECT_FALSE(class_addIvar(object_getClass(AsObject(base)), "meta", 8, 3, "^v")) << "metaclass";
    objc_registerClassPair(base);
    // Registration fixes the instance layout, since objects of that size and subclasses built
    // after it may exist from then on.
    EXPECT_FALSE(class_addIvar(base, "late", 8, 3, "^v")) << "after registration";

    Class derived = objc_allocateClassPair(base, UniqueName("ObjcRuntimeIvarDerived").c_str(), 0);
    EXPECT_FALSE(class_addIvar(derived, "shared", 8, 3, "^v")) << "name taken by the superclass";
    // Two one-byte variables without alignment lie side by side, so a write to "small" that is too
    // wide would spill into "after".
    EXPECT_TRUE(class_addIvar(derived, "small", 1, 0, "c"));
    EXPECT_TRUE(class_addIvar(derived, "after", 1, 0, "c"));
    objc_registerClassPair(derived);

    id obj = class_createInstance(derived, 0);
    int value = 0;
    EXPECT_NE(object_setInstanceVariable(obj, "shared", &value), nullptr) << "found through the superclass";
    void* found = nullptr;
    object_getInstanceVariable(obj, "shared", &found);
    EXPECT_EQ(found, &value);

    // A one-byte variable takes the value's low byte and leaves its neighbour alone.
    object_setInstanceVariable(obj, "after", reinterpret_cast<void*>(uintptr_t(0x77)));
    // The order matters: "small" is written last, so a spill would still be visible in "after". Of
    // 0x1234 the low byte 0x34 is kept, and on a little-endian machine the 0x12 would otherwise
    // land in the neighbour, replacing 0x77.
    object_setInstanceVariable(obj, "small", reinterpret_cast<void*>(uintptr_t(0x1234)));
    object_getInstanceVariable(obj, "small", &found);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(found), 0x34u);
    object_getInstanceVariable(obj, "after", &found);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(found), 0x77u);

    // The pointer starts out non-null so that the check below proves a failed lookup clears it,
    // rather than leaving the old value.
    found = &value;
    EXPECT_EQ(object_getInstanceVariable(obj, "missing", &found), nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(object_setInstanceVariable(nullptr, "shared", &value), nullptr);
    EXPECT_EQ(object_setInstanceVariable(AsObject(derived), "shared", &value), nullptr) << "a class object";
    Msg(obj, "release");
}

TEST(ObjcRuntime, SetClassSwitchesAForeignObjectAndBack)
{
    Class foreign = MakeClass("ObjcRuntimeForeignView");
    // The adapter adds a method but no instance variables, so its instances are as large as those
    // of the foreign class. That is what lets an object allocated as one become the other in
    // place.
    Class adapter = objc_allocateClassPair(foreign, UniqueName("ObjcRuntimeAdapter").c_str(), 0);
    Add(adapter, "one", ReturnTwo, "i@:");
    objc_registerClassPair(adapter);

    id view = class_createInstance(foreign, 0);
    EXPECT_EQ(Msg<int>(view, "one"), 1);
    // object_setClass returns the class the object had before, which is what a caller needs to
    // switch it back later.
    EXPECT_EQ(object_setClass(view, adapter), foreign);
    // The same selector was just sent to this object, so the answer 2 shows that lookup goes by
    // the object's current class.
    EXPECT_EQ(Msg<int>(view, "one"), 2);
    // The adapter derives from the foreign class, so the switched object still counts as one of
    // its kind.
    EXPECT_EQ(Msg<BOOL>(view, "isKindOfClass:", foreign), YES);
    EXPECT_EQ(object_setClass(view, foreign), adapter);
    EXPECT_EQ(Msg<int>(view, "one"), 1);

    // A null object or a null class yields null and changes nothing, which the object_getClass
    // check confirms for the view.
    EXPECT_EQ(object_setClass(nullptr, adapter), nullptr);
    EXPECT_EQ(object_setClass(view, nullptr), nullptr);
    EXPECT_EQ(object_getClass(view), foreign);
    Msg(view, "release");
}

TEST(ObjcRuntime, ProtocolsAreMadeAndFound)
{
    std::string name = UniqueName("ObjcRuntimeProtocol");
    Protocol* protocol = objc_allocateProtocol(name.c_str());
    ASSERT_NE(protocol, nullptr);
    // As with classes, an allocated protocol holds its name before it can be found by it.
    EXPECT_EQ(objc_allocateProtocol(name.c_str()), nullptr) << "name taken";
    // The two flags after the types say whether the method is required and whether it is an
    // instance method. Descriptions have to be added before registration, which closes the
    // protocol to changes.
    protocol_addMethodDescription(protocol, sel_registerName("interfaceVersion"), "I@:", YES, YES);
    protocol_addMethodDescription(protocol, sel_registerName("optionalThing"), "v@:", NO, YES);
    EXPECT_EQ(objc_getProtocol(name.c_str()), nullptr) << "found before registration";
    objc_registerProtocol(protocol);
    EXPECT_EQ(objc_getProtocol(name.c_str()), protocol);
    EXPECT_STREQ(protocol_getName(protocol), name.c_str());

    // The lookup takes the same two flags, and they must match those the method was added with.
    objc_method_description required =
        protocol_getMethodDescription(protocol, sel_registerName("interfaceVersion"), YES, YES);
    EXPECT_EQ(required.name, sel_registerName("interfaceVersion"));
    EXPECT_STREQ(required.types, "I@:");
    // The optional method is not found among the required ones. The answer is a structure returned
    // by value, so a miss shows as a null name in it.
    EXPECT_EQ(protocol_getMethodDescription(protocol, sel_registerName("optionalThing"), YES, YES).name, nullptr);
    EXPECT_STREQ(protocol_getMethodDescription(protocol, sel_registerName("optionalThing"), NO, YES).types, "v@:");

    Class cls = objc_allocateClassPair(NSObjectClass(), UniqueName("ObjcRuntimeConforming").c_str(), 0);
    // Conformance is checked before and after adoption, so the later positive answer can be traced
    // to class_addProtocol.
    EXPECT_FALSE(class_conformsToProtocol(cls, protocol));
    EXPECT_TRUE(class_addProtocol(cls, protocol));
    EXPECT_FALSE(class_addProtocol(cls, protocol)) << "already adopted";
    objc_registerClassPair(cls);
    EXPECT_TRUE(class_conformsToProtocol(cls, protocol));
    EXPECT_EQ(objc_getProtocol("ObjcRuntimeNoSuchProtocol"), nullptr);
    EXPECT_EQ(objc_getProtocol(nullptr), nullptr);
}

// The derived class starts without a method of its own, so sends find the inherited one and may
// remember it. Adding an override must make such remembered results invalid, even for an object
// that already exists.
TEST(ObjcRuntime, MethodAddedLaterReplacesWhatCachesHeld)
{
    Class base = MakeClass("ObjcRuntimeCachedBase");
    Class derived = objc_allocateClassPair(base, UniqueName("ObjcRuntimeCachedDerived").c_str(), 0);
    objc_registerClassPair(derived);
    id obj = class_createInstance(derived, 0);
    EXPECT_EQ(Msg<int>(obj, "one"), 1);
    EXPECT_EQ(Msg<int>(obj, "one"), 1) << "from the cache";

    // class_addMethod refuses to replace a method the class itself defines, so the base keeps
    // ReturnOne.
    EXPECT_FALSE(class_addMethod(base, sel_registerName("one"), reinterpret_cast<IMP>(ReturnTwo), "i@:"))
        << "the class has it already";
    // An inherited method does not count as the class's own, so this add succeeds and overrides
    // it.
    EXPECT_TRUE(class_addMethod(derived, sel_registerName("one"), reinterpret_cast<IMP>(ReturnTwo), "i@:"));
    EXPECT_EQ(Msg<int>(obj, "one"), 2);
    Msg(obj, "release");
}

TEST(ObjcRuntime, ClassMethodsLiveOnTheMetaclass)
{
    Class cls = MakeClass("ObjcRuntimeFactory");
    // Class methods are instance methods of the metaclass, so this one is added to the class of
    // the class object. The selector has no colon, yet the int still arrives, because Msg types
    // the call from its arguments: -3 + 10 = 7.
    Add(object_getClass(AsObject(cls)), "seven", AddArgument, "i@:i");
    EXPECT_EQ(Msg<int>(AsObject(cls), "seven", -3), 7);
    // Looking at the class itself asks what its instances answer, and the metaclass is not part of
    // that search.
    EXPECT_FALSE(class_respondsToSelector(cls, sel_registerName("seven")));

    // A root class made at run time: its class object also answers its instance methods.
    Class root = objc_allocateClassPair(nullptr, UniqueName("ObjcRuntimeRoot").c_str(), 0);
    // The method goes on the root class, not on its metaclass. The superclass of a root's
    // metaclass is the root itself, so a message to the class object falls through to this
    // instance method.
    Add(root, "one", ReturnOne, "i@:");
    objc_registerClassPair(root);
    EXPECT_EQ(class_getSuperclass(root), nullptr);
    EXPECT_EQ(Msg<int>(AsObject(root), "one"), 1);
}

TEST(ObjcRuntime, DisposedClassFreesItsName)
{
    std::string name = UniqueName("ObjcRuntimeDisposed");
    Class cls = objc_allocateClassPair(NSObjectClass(), name.c_str(), 0);
    Add(cls, "one", ReturnOne, "i@:");
    objc_registerClassPair(cls);
    id obj = class_createInstance(cls, 0);
    EXPECT_EQ(Msg<int>(obj, "one"), 1);
    // The instance has to be gone before the class is disposed, because a live object would keep
    // pointing at freed class data.
    Msg(obj, "release");

    objc_disposeClassPair(cls);
    EXPECT_EQ(objc_getClass(name.c_str()), nullptr);
    Class again = objc_allocateClassPair(NSObjectClass(), name.c_str(), 0);
    EXPECT_NE(again, nullptr);
    // This second pair was not registered, so disposal is exercised in both states, registered
    // above and under construction here.
    objc_disposeClassPair(again);
    // Disposing of a built-in class must have no effect, or everything derived from NSObject would
    // break after this test.
    objc_disposeClassPair(NSObjectClass());
    EXPECT_EQ(objc_getClass("NSObject"), NSObjectClass()) << "built-in classes stay";
}

TEST(ObjcRuntime, NullArgumentsAnswerNothing)
{
    EXPECT_EQ(objc_getClass(nullptr), nullptr);
    EXPECT_EQ(objc_getClass("ObjcRuntimeNoSuchClass"), nullptr);
    EXPECT_EQ(objc_allocateClassPair(NSObjectClass(), nullptr, 0), nullptr);
    // The name of a null class is the text "nil" rather than a null pointer, so it can be printed
    // as it is.
    EXPECT_STREQ(class_getName(nullptr), "nil");
    EXPECT_EQ(class_createInstance(nullptr, 0), nullptr);
    EXPECT_EQ(object_getClass(nullptr), nullptr);
    EXPECT_FALSE(class_addMethod(nullptr, sel_registerName("one"), reinterpret_cast<IMP>(ReturnOne), "i@:"));
    EXPECT_FALSE(class_respondsToSelector(nullptr, sel_registerName("one")));
    EXPECT_FALSE(class_addProtocol(nullptr, nullptr));
    // These two calls return nothing, so the check is simply that they come back without a crash.
    objc_registerClassPair(nullptr);
    objc_disposeClassPair(nullptr);
}

TEST(ObjcRuntime, SelectorsAreInterned)
{
    // The name sits in a writable array so that it can be changed after registration. The selector
    // must keep its own text, or changing the buffer would rename it.
    char name[] = "interned:selector:";
    SEL first = sel_registerName(name);
    std::string copy(name);
    name[0] = 'X';
    EXPECT_EQ(sel_registerName(copy.c_str()), first);
    EXPECT_STREQ(sel_getName(first), "interned:selector:");
    // Colons are part of the name, so leaving out the last one gives a different selector.
    EXPECT_NE(sel_registerName("interned:selector"), first);
    EXPECT_EQ(sel_registerName(nullptr), nullptr);
}

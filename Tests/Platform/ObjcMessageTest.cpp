// Message sends through the trampolines: every argument and result shape, nil receivers,
// super sends and unknown selectors. Each shape is sent twice: the first send misses the
// cache (arguments saved and restored around the lookup), the second hits it.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Two doubles fit in 16 bytes, so under the x86-64 System V convention this is passed and returned
// in two vector registers.
struct Point
{
    double x, y;
};
struct Size
{
    double width, height;
};
// At 32 bytes this is too large for registers, so it is passed on the stack and returned through
// memory that the caller provides.
struct Rect
{
    Point origin;
    Size size;
};
// The integer counterpart of the point: two longs, returned in two general registers.
struct Pair
{
    long first, second;
};
struct Big
{
    long values[8];
};

// The receiver and the selector use two of the six integer registers, so a to d travel in
// registers and e to h on the stack. The differing weights make swapped arguments change the sum.
long SumLongs(id, SEL, long a, long b, long c, long d, long e, long f, long g, long h)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

// Eight doubles fit in the vector registers, so i and j come from the stack.
double SumDoubles(id, SEL, double a, double b, double c, double d, double e, double f, double g, double h, double i,
                  double j)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}

// Gives each argument its own decimal place, so a wrong digit in the result points at the argument
// that was damaged.
double Mixed(id, SEL, int a, double b, long c, float d, char e, double f, unsigned short g)
{
    return a + b * 10 + static_cast<double>(c) * 100 + static_cast<double>(d) * 1000 + e * 10000 + f * 100000 +
           g * 1000000.0;
}

float Half(id, SEL, float value)
{
    return value / 2;
}

BOOL IsPositive(id, SEL, long value)
{
    return value > 0 ? YES : NO;
}

Point Offset(id, SEL, Point point, double dx, double dy)
{
    return {point.x + dx, point.y + dy};
}

Rect Inset(id, SEL, Rect rect, double amount)
{
    return {{rect.origin.x + amount, rect.origin.y + amount},
            {rect.size.width - 2 * amount, rect.size.height - 2 * amount}};
}

Pair Swap(id, SEL, Pair pair)
{
    return {pair.second, pair.first};
}

// The 64-byte argument is copied onto the stack and the result goes to memory supplied by the
// caller, while the factor still travels in a register.
Big Scaled(id, SEL, Big big, long factor)
{
    Big result{};
    for (int i = 0; i < 8; ++i)
        result.values[i] = big.values[i] * factor;
    return result;
}

// A variadic function on x86-64 learns from the caller, in the al register, how many vector
// registers may hold arguments. A trampoline that loses this value on the way can make the doubles
// read here wrong.
double SumVariadic(id, SEL, int count, ...)
{
    va_list args;
    va_start(args, count);
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += va_arg(args, double);
    va_end(args);
    return sum;
}

id Self(id self, SEL)
{
    return self;
}

// Each call makes and registers a new class under a unique name, so tests can call it repeatedly
// and start with an empty method cache. The caller creates and releases the instances.
Class MakeShapes()
{
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), UniqueName("ObjcMessageShapes").c_str(), 0);
    Add(cls, "sumLongs:::::::", SumLongs, "q@:qqqqqqqq");
    Add(cls, "sumDoubles:::::::::", SumDoubles, "d@:dddddddddd");
    Add(cls, "mixed::::::", Mixed, "d@:idqfcdS");
    Add(cls, "half:", Half, "f@:f");
    Add(cls, "isPositive:", IsPositive, "c@:q");
    Add(cls, "offset:dx:dy:", Offset, "{CGPoint=dd}@:{CGPoint=dd}dd");
    Add(cls, "inset:by:", Inset, "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}d");
    Add(cls, "swap:", Swap, "{Pair=qq}@:{Pair=qq}");
    Add(cls, "scaled:by:", Scaled, "{Big=[8q]}@:{Big=[8q]}q");
    Add(cls, "sumVariadic:", SumVariadic, "d@:i");
    Add(cls, "me", Self, "@@:");
    objc_registerClassPair(cls);
    return cls;
}

// A fresh class per test, so that each first send goes through the lookup.
class ObjcMessage : public ::testing::Test
{
protected:
    void SetUp() override { object = class_createInstance(MakeShapes(), 0); }
    void TearDown() override { Msg(object, "release"); }

    id object = nullptr;
};

} // namespace

TEST_F(ObjcMessage, IntegerArgumentsInRegistersAndOnTheStack)
{
    // With the arguments 1 to 8 the sum is 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64 = 204.
    for (int send = 0; send < 2; ++send)
        EXPECT_EQ(Msg<long>(object, "sumLongs:::::::", 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L), 204) << "send " << send;
}

TEST_F(ObjcMessage, DoubleArgumentsInVectorRegistersAndOnTheStack)
{
    // The first and the last argument have fractions, so a damaged low part of a register or stack
    // slot shows: 1.5 * 1 and 10.25 * 10 are the end terms.
    for (int send = 0; send < 2; ++send)
        EXPECT_DOUBLE_EQ(
            Msg<double>(object, "sumDoubles:::::::::", 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.25),
            1.5 + 4 + 9 + 16 + 25 + 36 + 49 + 64 + 81 + 102.5)
            << "send " << send;
}

TEST_F(ObjcMessage, MixedScalarArguments)
{
    for (int send = 0; send < 2; ++send)
    {
        double result = Msg<double>(object, "mixed::::::", 1, 2.0, 3L, 4.0f, static_cast<char>(5), 6.0,
                                    static_cast<unsigned short>(7));
        // The arguments 1 to 7 fill the digits from the right, giving 7654321.
        EXPECT_DOUBLE_EQ(result, 7654321.0) << "send " << send;
        EXPECT_FLOAT_EQ(Msg<float>(object, "half:", 5.0f), 2.5f);
        EXPECT_EQ(Msg<BOOL>(object, "isPositive:", 3L), YES);
        EXPECT_EQ(Msg<BOOL>(object, "isPositive:", -3L), NO);
    }
}

TEST_F(ObjcMessage, PointShapedStructures)
{
    for (int send = 0; send < 2; ++send)
    {
        // The structure and the two loose doubles together take four vector registers: 1.0 + 0.5
        // and 2.0 - 0.5 both give 1.5.
        Point point = Msg<Point>(object, "offset:dx:dy:", Point{1.0, 2.0}, 0.5, -0.5);
        EXPECT_DOUBLE_EQ(point.x, 1.5);
        EXPECT_DOUBLE_EQ(point.y, 1.5);
        Pair pair = Msg<Pair>(object, "swap:", Pair{3, 4});
        EXPECT_EQ(pair.first, 4);
        EXPECT_EQ(pair.second, 3);
    }
}

TEST_F(ObjcMessage, RectShapedStructureReturnedInMemory)
{
    for (int send = 0; send < 2; ++send)
    {
        // The address for the result goes in as a hidden first argument and moves the receiver and
        // selector one register along, so this shape needs its own kind of send. The inset of 5
        // shifts the origin by 5 and takes 10 off each dimension.
        Rect rect = MsgStret<Rect>(object, "inset:by:", Rect{{10, 20}, {100, 50}}, 5.0);
        EXPECT_DOUBLE_EQ(rect.origin.x, 15);
        EXPECT_DOUBLE_EQ(rect.origin.y, 25);
        EXPECT_DOUBLE_EQ(rect.size.width, 90);
        EXPECT_DOUBLE_EQ(rect.size.height, 40);
    }
}

TEST_F(ObjcMessage, LargeStructureArgumentAndResult)
{
    Big big{{1, 2, 3, 4, 5, 6, 7, 8}};
    for (int send = 0; send < 2; ++send)
    {
        // Combines the hidden result address with an argument on the stack; the last value, for
        // instance, is 8 * 3 = 24.
        Big result = MsgStret<Big>(object, "scaled:by:", big, 3L);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(result.values[i], 3 * (i + 1));
    }
}

TEST_F(ObjcMessage, VariadicImplementationSeesItsVectorCount)
{
    // 1.25 + 2.5 + 4.0 = 7.75, each exact in binary.
    for (int send = 0; send < 2; ++send)
        EXPECT_DOUBLE_EQ(MsgVariadic<double>(object, "sumVariadic:", 3, 1.25, 2.5, 4.0), 7.75);
}

// No method runs for a nil receiver, so the send itself has to clear the registers that can carry
// a result.
TEST(ObjcMessageNil, MessagesToNilAnswerZero)
{
    id nothing = nullptr;
    EXPECT_EQ(Msg<long>(nothing, "sumLongs:::::::", 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L), 0);
    EXPECT_EQ(Msg<double>(nothing, "sumDoubles:::::::::", 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0), 0.0);
    EXPECT_EQ(Msg<float>(nothing, "half:", 4.0f), 0.0f);
    EXPECT_EQ(Msg<id>(nothing, "me"), nullptr);
    // Both halves are checked here and for the pair below, because each shape comes back in two
    // registers and both must be zero.
    Point point = Msg<Point>(nothing, "offset:dx:dy:", Point{1, 2}, 1.0, 1.0);
    EXPECT_EQ(point.x, 0.0);
    EXPECT_EQ(point.y, 0.0);
    Pair pair = Msg<Pair>(nothing, "swap:", Pair{1, 2});
    EXPECT_EQ(pair.first, 0);
    EXPECT_EQ(pair.second, 0);
    // A super send takes its receiver from a structure and not from a register, so nil has to be
    // handled on that path too.
    EXPECT_EQ(ObjcTest::MsgSuper<long>(nothing, objc_getClass("NSObject"), "retainCount"), 0);
    MsgStret<Big>(nothing, "scaled:by:", Big{{1, 2, 3, 4, 5, 6, 7, 8}}, 2L); // returns, writes nothing
}

namespace {

// Subclass overrides that call up to the superclass's implementation.
long SubSumLongs(id self, SEL, long a, long b, long c, long d, long e, long f, long g, long h)
{
    // Relies on the object's class being the one that defines this override. For an instance of a
    // further subclass this would give the override's own class, and the call up would find the
    // same method again without end. The two overrides below share this condition.
    Class superclass = class_getSuperclass(object_getClass(self));
    return 1000 + ObjcTest::MsgSuper<long>(self, superclass, "sumLongs:::::::", a, b, c, d, e, f, g, h);
}

Rect SubInset(id self, SEL, Rect rect, double amount)
{
    Class superclass = class_getSuperclass(object_getClass(self));
    Rect inner = ObjcTest::MsgSuperStret<Rect>(self, superclass, "inset:by:", rect, amount);
    // Changes just x, so the other fields show that the superclass's result came back whole.
    inner.origin.x += 1000;
    return inner;
}

Point SubOffset(id self, SEL, Point point, double dx, double dy)
{
    Class superclass = class_getSuperclass(object_getClass(self));
    Point moved = ObjcTest::MsgSuper<Point>(self, superclass, "offset:dx:dy:", point, dx, dy);
    return {moved.x * 2, moved.y * 2};
}

} // namespace

// Each override alters what the superclass answers, so the expected values show that both
// implementations ran.
TEST(ObjcMessageSuper, SubclassMadeAtRunTimeCallsUp)
{
    Class base = MakeShapes();
    Class derived = objc_allocateClassPair(base, UniqueName("ObjcMessageDerived").c_str(), 0);
    Add(derived, "sumLongs:::::::", SubSumLongs, "q@:qqqqqqqq");
    Add(derived, "inset:by:", SubInset, "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}d");
    Add(derived, "offset:dx:dy:", SubOffset, "{CGPoint=dd}@:{CGPoint=dd}dd");
    objc_registerClassPair(derived);

    id object = class_createInstance(derived, 0);
    for (int send = 0; send < 2; ++send)
    {
        // The base gives 204 and the override adds 1000.
        EXPECT_EQ(Msg<long>(object, "sumLongs:::::::", 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L), 1204);
        Rect rect = MsgStret<Rect>(object, "inset:by:", Rect{{10, 20}, {100, 50}}, 5.0);
        // 10 + 5 from the base and 1000 from the override; the height of 50 - 2 * 5 = 40 passes
        // through unchanged.
        EXPECT_DOUBLE_EQ(rect.origin.x, 1015);
        EXPECT_DOUBLE_EQ(rect.size.height, 40);
        Point point = Msg<Point>(object, "offset:dx:dy:", Point{1, 2}, 1.0, 1.0);
        // The base moves (1, 2) to (2, 3) and the override doubles it.
        EXPECT_DOUBLE_EQ(point.x, 4);
        EXPECT_DOUBLE_EQ(point.y, 6);
        EXPECT_DOUBLE_EQ(MsgVariadic<double>(object, "sumVariadic:", 2, 1.5, 2.5), 4.0) << "inherited";
    }
    Msg(object, "release");
}

using ObjcMessageDeathTest = ::testing::Test;

TEST_F(ObjcMessageDeathTest, UnknownSelectorIsReportedAndAborts)
{
    Class cls = MakeShapes();
    // The report names the receiver's class, and that name is made at run time, so the patterns
    // are built around it.
    std::string name = class_getName(cls);
    id object = class_createInstance(cls, 0);
    EXPECT_DEATH(Msg(object, "noSuchMessage:", 1),
                 "-\\[" + name + " noSuchMessage:\\]: unrecognized selector sent to instance");
    // A class is a receiver too; the report then starts with a plus sign and says class instead of
    // instance.
    EXPECT_DEATH(Msg(AsObject(cls), "noSuchClassMessage"),
                 "\\+\\[" + name + " noSuchClassMessage\\]: unrecognized selector sent to class");
    // A super send starts its search at the class it is given. NSObject has no such method, so the
    // send fails even though the object's own class implements it, and the report still names the
    // object's own class.
    EXPECT_DEATH(ObjcTest::MsgSuper(object, class_getSuperclass(cls), "sumLongs:::::::"),
                 "-\\[" + name + " sumLongs:::::::\\]: unrecognized selector");
    Msg(object, "release");
}

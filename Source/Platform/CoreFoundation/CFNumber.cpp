// CFNumber, CFBoolean and NSNumber. Integers are kept as 64-bit integers, floating-point
// values as doubles; the booleans are two immortal NSNumbers of class __NSCFBoolean.

#include "CoreFoundation/CFInternal.h"

#include <cmath>
#include <cstring>

namespace PlatformImpl {

// Stores numbers in two shapes, an integer or a double, and converts between them while reporting
// whether the value survived. Creation reduces the many type names to a few fixed-size ones
// through InfoOf, and the stored type then decides which union member is read. The C getter and
// most Objective-C accessors go through GetValue, which writes its best approximation even when it
// reports a loss. Unsigned values past the signed range sit in the same 64 bits and need separate
// handling in conversions and comparison.
OBJC_BUILTIN_CLASS(NSNumber, "NSNumber", NSObject, NSObject, sizeof(__CFNumber), kNumberTypeID);
// Deriving from NSNumber lets booleans answer the number methods, while their own type ID lets
// CFBooleanGetValue refuse plain numbers.
OBJC_BUILTIN_CLASS(__NSCFBoolean, "__NSCFBoolean", NSNumber, NSObject, sizeof(__CFNumber), kBooleanTypeID);

namespace {

constinit objc_static_object<__CFBoolean> s_true{{kObjcImmortal, 0},
                                                 {{&__NSCFBoolean_class, kCFNumberSInt8Type, {.i = 1}, false}}};
constinit objc_static_object<__CFBoolean> s_false{{kObjcImmortal, 0},
                                                  {{&__NSCFBoolean_class, kCFNumberSInt8Type, {.i = 0}, false}}};

// Size in bytes and fixed-size form of each type; 0 for an unknown type.
struct TypeInfo
{
    size_t size;
    CFNumberType canonical;
};

// Names of the same size and kind fall together: kCFNumberIntType gives 4 bytes and
// kCFNumberSInt32Type. Counting kCFNumberLongType as 8 bytes presumes a 64-bit long.
TypeInfo InfoOf(CFNumberType type)
{
    switch (type)
    {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return {1, kCFNumberSInt8Type};
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return {2, kCFNumberSInt16Type};
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return {4, kCFNumberSInt32Type};
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return {8, kCFNumberSInt64Type};
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return {4, kCFNumberFloat32Type};
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
        return {8, kCFNumberFloat64Type};
    default:
        return {0, 0};
    }
}

// Expects a canonical type such as the one stored in a number; kCFNumberDoubleType itself would
// give false.
bool IsFloat(CFNumberType canonical)
{
    return canonical == kCFNumberFloat32Type || canonical == kCFNumberFloat64Type;
}

__CFNumber* AsNumber(const void* object)
{
    return static_cast<__CFNumber*>(const_cast<void*>(object));
}

// An unsigned integer above the signed range.
bool IsLargeUnsigned(const __CFNumber* number)
{
    // Such a value shows up as negative when its bits are read as signed: 18446744073709551615 is
    // held as -1. Smaller unsigned values read the same either way and need no special care.
    return number->isUnsigned && number->value.i < 0;
}

double AsDouble(const __CFNumber* number)
{
    if (IsFloat(number->type))
        return number->value.d;
    // Without the unsigned cast, the largest unsigned value would come out as -1.0.
    if (IsLargeUnsigned(number))
        return static_cast<double>(static_cast<uint64_t>(number->value.i));
    return static_cast<double>(number->value.i);
}

// The value as an integer truncated toward zero and clamped to 64 bits; exact tells
// whether nothing was lost.
int64_t AsInteger(const __CFNumber* number, bool& exact)
{
    if (IsLargeUnsigned(number))
    {
        exact = false;
        return INT64_MAX;
    }
    if (!IsFloat(number->type))
    {
        exact = true;
        return number->value.i;
    }
    double d = number->value.d;
    // NaN fails both range comparisons below and would reach the cast to int64_t, which is
    // undefined for it.
    if (std::isnan(d))
    {
        exact = false;
        return 0;
    }
    // The bound is 2^63, which a double holds exactly, while INT64_MAX is one less and has no
    // exact double. Hence >= here and a strict < for the lower bound, where -2^63 itself still
    // fits.
    if (d >= 9223372036854775808.0)
    {
        exact = false;
        return INT64_MAX;
    }
    if (d < -9223372036854775808.0)
    {
        exact = false;
        return INT64_MIN;
    }
    // For -2.7 this gives -2 with exact false, for 3.0 it gives 3 with exact true.
    double truncated = std::trunc(d);
    exact = truncated == d;
    return static_cast<int64_t>(truncated);
}

// Whether d holds the number's integer value exactly.
bool IntegerFitsDouble(const __CFNumber* number, double d)
{
    if (IsLargeUnsigned(number))
        return d >= 9223372036854775808.0 && d < 18446744073709551616.0 &&
               static_cast<uint64_t>(d) == static_cast<uint64_t>(number->value.i);
    // The range tests must precede the cast, which is undefined outside int64_t. INT64_MAX rounds
    // up to 2^63 as a double and fails the first test; 9007199254740993 becomes 9007199254740992
    // and fails the comparison.
    return d < 9223372036854775808.0 && d >= -9223372036854775808.0 && static_cast<int64_t>(d) == number->value.i;
}

// Writes the low bits even when the value doesn't fit, and says so in the result: 300 as int8_t
// stores 44 and returns false. A loss already noted in exact is carried through.
template <typename T>
bool StoreInteger(int64_t value, bool exact, void* out)
{
    T narrowed = static_cast<T>(value);
    memcpy(out, &narrowed, sizeof(T));
    return exact && static_cast<int64_t>(narrowed) == value;
}

// Returns true when the value was converted without loss. For an unknown type or a null out
// nothing is written; in the other false cases out does hold the converted value.
bool GetValue(const __CFNumber* number, CFNumberType type, void* out)
{
    TypeInfo info = InfoOf(type);
    if (!info.size || !out)
        return false;
    if (info.canonical == kCFNumberFloat64Type)
    {
        double d = AsDouble(number);
        memcpy(out, &d, sizeof(d));
        return IsFloat(number->type) || IntegerFitsDouble(number, d);
    }
    if (info.canonical == kCFNumberFloat32Type)
    {
        double source = AsDouble(number);
        auto f = static_cast<float>(source);
        memcpy(out, &f, sizeof(f));
        // NaN doesn't equal itself, so the comparison below would call it lossy.
        if (std::isnan(source))
            return true;
        // 0.5 survives as a float and 0.1 does not. The integer 16777217 becomes 16777216 and is
        // reported as inexact.
        return IsFloat(number->type) ? static_cast<double>(f) == source
                                     : IntegerFitsDouble(number, static_cast<double>(f));
    }
    bool exact = true;
    // Values are clamped to 64 bits first and narrowed afterwards, so 1e20 read as a 32-bit
    // integer stores the low half of INT64_MAX, which is -1, and returns false.
    int64_t value = AsInteger(number, exact);
    switch (info.size)
    {
    case 1:
        return StoreInteger<int8_t>(value, exact, out);
    case 2:
        return StoreInteger<int16_t>(value, exact, out);
    case 4:
        return StoreInteger<int32_t>(value, exact, out);
    default:
        return StoreInteger<int64_t>(value, exact, out);
    }
}

// valuePtr must point at a value of the size that type implies. The caller owns the result, and
// NULL is returned for an unknown type or a null pointer.
__CFNumber* NewNumber(CFNumberType type, const void* valuePtr)
{
    TypeInfo info = InfoOf(type);
    if (!info.size || !valuePtr)
        return nullptr;
    id obj = class_createInstance(&NSNumber_class, 0);
    if (!obj)
        return nullptr;
    __CFNumber* number = AsNumber(obj);
    number->type = info.canonical;
    // Smaller integers are sign-extended into i. The default branch can only mean a 64-bit float,
    // since unknown types were refused above.
    switch (info.canonical)
    {
    case kCFNumberSInt8Type:
        number->value.i = *static_cast<const int8_t*>(valuePtr);
        break;
    case kCFNumberSInt16Type:
        number->value.i = *static_cast<const int16_t*>(valuePtr);
        break;
    case kCFNumberSInt32Type:
        number->value.i = *static_cast<const int32_t*>(valuePtr);
        break;
    case kCFNumberSInt64Type:
        number->value.i = *static_cast<const int64_t*>(valuePtr);
        break;
    case kCFNumberFloat32Type:
        number->value.d = static_cast<double>(*static_cast<const float*>(valuePtr));
        break;
    default:
        number->value.d = *static_cast<const double*>(valuePtr);
        break;
    }
    return number;
}

// ---- NSNumber --------------------------------------------------------------------------

template <CFNumberType Type, typename T>
id NumberWith(id, SEL, T value)
{
    // T must have the size that Type implies, because NewNumber reads the argument through its
    // address.
    return objc_autorelease(reinterpret_cast<id>(NewNumber(Type, &value)));
}

id NumberWithUnsignedInteger(id, SEL, NSUInteger value)
{
    auto bits = static_cast<int64_t>(value);
    __CFNumber* number = NewNumber(kCFNumberSInt64Type, &bits);
    if (!number)
        return nullptr;
    // The bits are stored as a signed 64-bit integer, and this flag makes the sign bit count as
    // magnitude. CFNumberGetType still reports kCFNumberSInt64Type.
    number->isUnsigned = true;
    return objc_autorelease(reinterpret_cast<id>(number));
}

id NumberWithBool(id, SEL, BOOL value)
{
    // The shared objects are immortal, so no retain or autorelease is needed.
    return reinterpret_cast<id>(value ? &s_true.object : &s_false.object);
}

template <CFNumberType Type, typename T>
T ValueAs(id self, SEL)
{
    T value{};
    // The loss report is ignored, so an accessor returns the approximation: intValue of 3000000000
    // is -1294967296.
    GetValue(AsNumber(self), Type, &value);
    return value;
}

BOOL BoolValue(id self, SEL)
{
    const __CFNumber* number = AsNumber(self);
    // Tests the stored value without converting it, since 0.5 turned into an integer would become
    // 0 and read as NO.
    return (IsFloat(number->type) ? number->value.d != 0.0 : number->value.i != 0) ? YES : NO;
}

NSUInteger UnsignedIntegerValue(id self, SEL)
{
    const __CFNumber* number = AsNumber(self);
    if (IsLargeUnsigned(number))
        return static_cast<NSUInteger>(number->value.i);
    // AsInteger would clamp this range to INT64_MAX, although it fits an unsigned integer: 1e19 is
    // converted directly. Negative values take the path below and wrap, so -1 gives
    // 18446744073709551615.
    if (IsFloat(number->type) && number->value.d >= 9223372036854775808.0 && number->value.d < 18446744073709551616.0)
        return static_cast<NSUInteger>(number->value.d);
    bool exact = true;
    return static_cast<NSUInteger>(AsInteger(number, exact));
}

BOOL IsEqual(id self, SEL, id other)
{
    if (!other || !IsKindOf(other, &NSNumber_class))
        return NO;
    const __CFNumber* a = AsNumber(self);
    const __CFNumber* b = AsNumber(other);
    // One floating-point side is enough to compare as doubles, which makes 1 equal to 1.0.
    if (IsFloat(a->type) || IsFloat(b->type))
        return AsDouble(a) == AsDouble(b) ? YES : NO;
    // Equal bits are not enough, because -1 and 18446744073709551615 share them; the second test
    // separates the two.
    return a->value.i == b->value.i && IsLargeUnsigned(a) == IsLargeUnsigned(b) ? YES : NO;
}

// Equal numbers hash alike: integral values hash as integers.
NSUInteger Hash(id self, SEL)
{
    const __CFNumber* number = AsNumber(self);
    bool exact = true;
    int64_t integer = AsInteger(number, exact);
    // The integer 2 and the double 2.0 both hash the integer 2, and -0.0 hashes as 0 like 0.0. A
    // value such as 2.5 hashes the bytes of its double.
    if (exact)
        return HashBytes(&integer, sizeof(integer));
    double d = number->value.d;
    return HashBytes(&d, sizeof(d));
}

} // namespace

void RegisterNumberClasses()
{
    Class cls = &NSNumber_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "boolValue", BoolValue, "c@:");
    AddMethod(cls, "intValue", ValueAs<kCFNumberIntType, int>, "i@:");
    AddMethod(cls, "integerValue", ValueAs<kCFNumberNSIntegerType, NSInteger>, "q@:");
    AddMethod(cls, "unsignedIntegerValue", UnsignedIntegerValue, "Q@:");
    AddMethod(cls, "longLongValue", ValueAs<kCFNumberLongLongType, long long>, "q@:");
    AddMethod(cls, "floatValue", ValueAs<kCFNumberFloatType, float>, "f@:");
    AddMethod(cls, "doubleValue", ValueAs<kCFNumberDoubleType, double>, "d@:");
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");

    // A message to a class is looked up in its metaclass, so the factory methods are added there.
    Class meta = &NSNumber_meta;
    AddMethod(meta, "numberWithBool:", NumberWithBool, "@@:c");
    AddMethod(meta, "numberWithInt:", NumberWith<kCFNumberIntType, int>, "@@:i");
    AddMethod(meta, "numberWithInteger:", NumberWith<kCFNumberNSIntegerType, NSInteger>, "@@:q");
    AddMethod(meta, "numberWithUnsignedInteger:", NumberWithUnsignedInteger, "@@:Q");
    AddMethod(meta, "numberWithLongLong:", NumberWith<kCFNumberLongLongType, long long>, "@@:q");
    AddMethod(meta, "numberWithFloat:", NumberWith<kCFNumberFloatType, float>, "@@:f");
    AddMethod(meta, "numberWithDouble:", NumberWith<kCFNumberDoubleType, double>, "@@:d");

    // Comes after NSNumber, its superclass, and adds no methods of its own.
    _objc_registerBuiltinClass(&__NSCFBoolean_class);
}

} // namespace PlatformImpl

using namespace PlatformImpl;

// These point at the same two objects that numberWithBool: returns, so booleans can be compared by
// address.
const CFBooleanRef kCFBooleanTrue = &s_true.object;
const CFBooleanRef kCFBooleanFalse = &s_false.object;

extern "C" CFTypeID CFBooleanGetTypeID(void)
{
    return kBooleanTypeID;
}

extern "C" Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    return Checked<__CFBoolean>(boolean, kBooleanTypeID, "CFBooleanGetValue")->number.value.i != 0;
}

extern "C" CFTypeID CFNumberGetTypeID(void)
{
    return kNumberTypeID;
}

extern "C" CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr)
{
    return NewNumber(theType, valuePtr);
}

namespace {

// Numbers and booleans share the layout.
const __CFNumber* CheckedNumber(CFNumberRef number, const char* function)
{
    // Booleans have another type ID and would fail the check below. NULL is left to Checked, which
    // reports it.
    if (number && object_getClass(AsId(number))->cfTypeID == kBooleanTypeID)
        return AsNumber(number);
    return Checked<__CFNumber>(number, kNumberTypeID, function);
}

} // namespace

// Reports the fixed-size form, not the name used at creation: a number made with kCFNumberIntType
// gives kCFNumberSInt32Type, and a boolean gives kCFNumberSInt8Type.
extern "C" CFNumberType CFNumberGetType(CFNumberRef number)
{
    return CheckedNumber(number, "CFNumberGetType")->type;
}

extern "C" Boolean CFNumberIsFloatType(CFNumberRef number)
{
    return IsFloat(CheckedNumber(number, "CFNumberIsFloatType")->type);
}

// valuePtr needs room for theType, not for the stored type. A false result can still come with a
// rounded, clamped or narrowed value written there.
extern "C" Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr)
{
    return GetValue(CheckedNumber(number, "CFNumberGetValue"), theType, valuePtr);
}

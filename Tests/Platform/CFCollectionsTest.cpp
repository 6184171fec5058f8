// CFData, CFNumber, CFBoolean, CFArray and CFDictionary, and their NS counterparts.

#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/Foundation.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Checks the Core Foundation value types and containers through their C functions and, on the same
// objects, through Objective-C messages. A test typically creates an object on one side, casts the
// pointer without converting it, and reads or changes it from the other side. Retain counts are
// compared before and after to show who holds a reference. Objects from Create calls, including
// those from the small helpers here, are released by the test, while objects from NS factory
// methods are left to the fixture's autorelease pool. The last test provokes misuse and expects
// the process to stop with a message.
CFStringRef Text(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// The number is created from the address of the parameter, so the type constant must match a C
// int. The caller owns the result and has to release it.
CFNumberRef Int(int value)
{
    return CFNumberCreate(nullptr, kCFNumberIntType, &value);
}

// Autorelease pool for the NS factories of one test.
class CFCollections : public ::testing::Test
{
protected:
    // The pool must exist before the first NS factory call, because those factories return
    // autoreleased objects that a test does not release itself.
    void SetUp() override { pool = Msg<id>(Msg<id>(ClassObject("NSAutoreleasePool"), "alloc"), "init"); }
    // Draining releases the objects collected during the test and the pool with them, so no
    // factory object may be used after this.
    void TearDown() override { Msg(pool, "drain"); }

    id pool = nullptr;
};

} // namespace

TEST_F(CFCollections, DataBothWays)
{
    // The bytes include a zero at the front and values above 127, so handling them as a text
    // string would go wrong.
    const UInt8 bytes[] = {0, 1, 2, 254, 255};
    CFDataRef data = CFDataCreate(nullptr, bytes, sizeof(bytes));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CFGetTypeID(data), CFDataGetTypeID());
    EXPECT_EQ(CFDataGetLength(data), 5);
    EXPECT_EQ(memcmp(CFDataGetBytePtr(data), bytes, sizeof(bytes)), 0);
    UInt8 middle[3] = {};
    // The range is a start and a length, not a start and an end: (1, 3) copies bytes 1, 2 and 254,
    // so middle[2] is 254.
    CFDataGetBytes(data, CFRangeMake(1, 3), middle);
    EXPECT_EQ(middle[2], 254);

    auto* ns = (NSData*)data;
    EXPECT_EQ(Msg<NSUInteger>(ns, "length"), 5u);
    // Both sides must return the same buffer address, which shows that the cast gives another view
    // of one object and not a copy.
    EXPECT_EQ(Msg<const void*>(ns, "bytes"), CFDataGetBytePtr(data));

    id made = Msg<id>(ClassObject("NSData"), "dataWithBytes:length:", static_cast<const void*>(bytes),
                      NSUInteger(sizeof(bytes)));
    EXPECT_EQ(CFGetTypeID(made), CFDataGetTypeID());
    // The two objects were made separately, so equality goes by content. Equal objects must also
    // have equal hashes, or they could not stand in for each other as dictionary keys.
    EXPECT_TRUE(CFEqual(made, data));
    EXPECT_EQ(CFHash(made), CFHash(data));
    CFRelease(data);

    // A null pointer is accepted only together with length 0. With length 4 there would be nothing
    // to read, and a negative length is refused even with valid bytes; both give null.
    CFDataRef empty = CFDataCreate(nullptr, nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CFDataGetLength(empty), 0);
    CFRelease(empty);
    EXPECT_EQ(CFDataCreate(nullptr, nullptr, 4), nullptr);
    EXPECT_EQ(CFDataCreate(nullptr, bytes, -1), nullptr);
}

TEST_F(CFCollections, NumbersConvertAndReportLoss)
{
    // 3.25 has an exact binary form in float and in double, so the conversion to float below loses
    // nothing and must report success.
    double pi = 3.25;
    CFNumberRef real = CFNumberCreate(nullptr, kCFNumberDoubleType, &pi);
    EXPECT_EQ(CFGetTypeID(real), CFNumberGetTypeID());
    // The type is reported by its fixed-size name, whichever C type name was used to create the
    // number.
    EXPECT_EQ(CFNumberGetType(real), kCFNumberFloat64Type);
    EXPECT_TRUE(CFNumberIsFloatType(real));
    int asInt = 0;
    // A lossy conversion returns false but still stores the truncated value, here 3. The return
    // value is therefore the only sign that something was lost.
    EXPECT_FALSE(CFNumberGetValue(real, kCFNumberIntType, &asInt)) << "fraction lost";
    EXPECT_EQ(asInt, 3);
    float asFloat = 0;
    EXPECT_TRUE(CFNumberGetValue(real, kCFNumberFloatType, &asFloat));
    EXPECT_EQ(asFloat, 3.25f);

    // 5000000000 is above the SInt32 limit of 2147483647, so the narrow conversion must fail. It
    // is far below 2 to the power of 53, so a double holds it exactly.
    long long big = 5000000000LL;
    CFNumberRef wide = CFNumberCreate(nullptr, kCFNumberLongLongType, &big);
    EXPECT_EQ(CFNumberGetType(wide), kCFNumberSInt64Type);
    SInt32 narrow = 0;
    EXPECT_FALSE(CFNumberGetValue(wide, kCFNumberSInt32Type, &narrow)) << "out of range";
    double asDouble = 0;
    EXPECT_TRUE(CFNumberGetValue(wide, kCFNumberFloat64Type, &asDouble));
    EXPECT_EQ(asDouble, 5e9);
    SInt8 small = 0;
    CFNumberRef seven = Int(7);
    // What counts is whether the value fits, not the type it was created with: 7 goes into an
    // SInt8 although it was made as an int.
    EXPECT_TRUE(CFNumberGetValue(seven, kCFNumberSInt8Type, &small));
    EXPECT_EQ(small, 7);
    // 99 is not a known number type. Reading reports false and creating gives null, as does a null
    // value pointer.
    EXPECT_FALSE(CFNumberGetValue(seven, 99, &small));
    EXPECT_EQ(CFNumberCreate(nullptr, 99, &big), nullptr);
    EXPECT_EQ(CFNumberCreate(nullptr, kCFNumberIntType, nullptr), nullptr);

    // Bridged: NSNumber messages on CF numbers and CF calls on NSNumbers.
    EXPECT_EQ(Msg<int>(seven, "intValue"), 7);
    EXPECT_DOUBLE_EQ(Msg<double>(real, "doubleValue"), 3.25);
    EXPECT_EQ(Msg<long long>(wide, "longLongValue"), big);
    id made = Msg<id>(ClassObject("NSNumber"), "numberWithDouble:", 7.0);
    EXPECT_EQ(CFGetTypeID(made), CFNumberGetTypeID());
    // Equality and hash go by numeric value across integer and floating types. If the hashes
    // differed, 7 and 7.0 would be equal yet be missed in a hashed lookup.
    EXPECT_TRUE(CFEqual(made, seven)) << "7.0 equals 7";
    EXPECT_EQ(CFHash(made), CFHash(seven));
    EXPECT_FALSE(CFEqual(made, real));
    // The largest unsigned value does not fit a signed integer of the same width, so it must be
    // kept without passing through one that would turn it into -1 or clip it.
    id unsignedMax = Msg<id>(ClassObject("NSNumber"), "numberWithUnsignedInteger:", NSUIntegerMax);
    EXPECT_EQ(Msg<NSUInteger>(unsignedMax, "unsignedIntegerValue"), NSUIntegerMax);
    EXPECT_FLOAT_EQ(Msg<float>(Msg<id>(ClassObject("NSNumber"), "numberWithFloat:", 1.5f), "floatValue"), 1.5f);
    EXPECT_EQ(Msg<NSInteger>(Msg<id>(ClassObject("NSNumber"), "numberWithInteger:", NSInteger(-4)), "integerValue"),
              -4);
    // Only the three numbers from Create calls are released. The NSNumbers belong to the pool, and
    // releasing them here would be one release too many.
    for (CFTypeRef number : {static_cast<CFTypeRef>(real), static_cast<CFTypeRef>(wide),
                             static_cast<CFTypeRef>(seven)})
        CFRelease(number);
}

TEST_F(CFCollections, BooleansAreImmortalNumbers)
{
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    CFIndex count = CFGetRetainCount(kCFBooleanTrue);
    // This release has no matching retain. On an ordinary object it would give away someone else's
    // reference; on the shared boolean it must change nothing.
    CFRelease(kCFBooleanTrue);
    EXPECT_EQ(CFGetRetainCount(kCFBooleanTrue), count);
    EXPECT_EQ(Msg<BOOL>(kCFBooleanTrue, "isKindOfClass:", objc_getClass("NSNumber")), YES);
    EXPECT_EQ(Msg<int>(kCFBooleanTrue, "intValue"), 1);
    // Compared by pointer: the NSNumber factory must return the two shared booleans and not new
    // objects that are merely equal.
    EXPECT_EQ(Msg<id>(ClassObject("NSNumber"), "numberWithBool:", YES), (id)kCFBooleanTrue);
    EXPECT_EQ(Msg<id>(ClassObject("NSNumber"), "numberWithBool:", NO), (id)kCFBooleanFalse);
    // Starts at -1 so that the 0 read afterwards must have been written by the call.
    SInt32 value = -1;
    EXPECT_TRUE(CFNumberGetValue((CFNumberRef)kCFBooleanFalse, kCFNumberSInt32Type, &value));
    EXPECT_EQ(value, 0);
}

TEST_F(CFCollections, ArraysRetainTheirCFValues)
{
    CFStringRef one = Text("one");
    CFStringRef two = Text("two");
    const void* values[] = {one, two};
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
    // One reference is held by the test from creating the string, the second by the array through
    // its retain callback.
    EXPECT_EQ(CFGetRetainCount(one), 2);
    EXPECT_EQ(CFGetTypeID(array), CFArrayGetTypeID());
    EXPECT_EQ(CFArrayGetCount(array), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 1), two);

    auto* ns = (NSArray*)array;
    EXPECT_EQ(Msg<NSUInteger>(ns, "count"), 2u);
    EXPECT_EQ(Msg<id>(ns, "objectAtIndex:", NSUInteger(0)), (id)one);
    // A separate string with the same text, so a search by pointer alone would not find it.
    CFStringRef equalText = Text("two");
    EXPECT_EQ(Msg<BOOL>(ns, "containsObject:", (id)equalText), YES) << "compared with isEqual:";
    CFRelease(equalText);

    // Capacity 0 sets no limit, so the array can grow. It must compare equal to the immutable one
    // because they hold the same elements in the same order.
    CFMutableArrayRef growing = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(growing, one);
    CFArrayAppendValue(growing, two);
    EXPECT_TRUE(CFEqual(growing, array));
    CFRelease(growing);
    CFRelease(array);
    // With both arrays gone their references are given back, and only the test's own remains.
    EXPECT_EQ(CFGetRetainCount(one), 1);
    CFRelease(one);
    CFRelease(two);
}

TEST_F(CFCollections, ArraysWithoutCallbacksHoldPlainPointers)
{
    int items[3] = {1, 2, 3};
    // Null callbacks mean that nothing is retained, released or compared as an object. That is
    // required here, as the elements are addresses of plain ints on the stack, which must outlive
    // the array.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 3, nullptr);
    for (int& item : items)
        CFArrayAppendValue(array, &item);
    EXPECT_EQ(CFArrayGetCount(array), 3);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 2), &items[2]);
    CFRelease(array);
}

TEST_F(CFCollections, NSArraysBridgeToCF)
{
    id first = Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", "first");
    id second = Msg<id>(ClassObject("NSNumber"), "numberWithInt:", 2);
    id objects[] = {first, second};
    // The method reads a C array of exactly the given count, so the 2 must match the number of
    // objects.
    id array = Msg<id>(ClassObject("NSArray"), "arrayWithObjects:count:", static_cast<const id*>(objects),
                       NSUInteger(2));
    auto cf = (CFArrayRef)array;
    EXPECT_EQ(CFGetTypeID(cf), CFArrayGetTypeID());
    EXPECT_EQ(CFArrayGetCount(cf), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(cf, 0), first);
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(ClassObject("NSArray"), "array"), "count"), 0u);
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(ClassObject("NSArray"), "arrayWithObject:", first), "count"), 1u);

    id mutableArray = Msg<id>(ClassObject("NSMutableArray"), "arrayWithCapacity:", NSUInteger(3));
    // One element is added by message and the next by the C function. Index 1 holding the second
    // addition shows that both work on the same storage and keep the order.
    Msg(mutableArray, "addObject:", second);
    CFArrayAppendValue((CFMutableArrayRef)mutableArray, first);
    EXPECT_EQ(Msg<NSUInteger>(mutableArray, "count"), 2u);
    EXPECT_EQ(Msg<id>(mutableArray, "objectAtIndex:", NSUInteger(1)), first);
}

TEST_F(CFCollections, DictionariesWithStringKeys)
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(CFGetTypeID(dictionary), CFDictionaryGetTypeID());
    CFStringRef key = Text("QLA_PluginState");
    const UInt8 state[] = "<Preset/>";
    // sizeof counts the terminating zero as well, so the data holds 10 bytes for the 9 characters.
    CFDataRef value = CFDataCreate(nullptr, state, sizeof(state));
    CFDictionarySetValue(dictionary, key, value);
    CFDictionarySetValue(dictionary, CFSTR("version"), CFSTR("1"));
    // The test and the dictionary hold one reference each.
    EXPECT_EQ(CFGetRetainCount(value), 2);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 2);

    // Looked up with an equal key made elsewhere.
    CFStringRef sameKey = Text("QLA_PluginState");
    EXPECT_EQ(CFDictionaryGetValue(dictionary, sameKey), value);
    EXPECT_TRUE(CFDictionaryContainsKey(dictionary, sameKey));
    EXPECT_EQ(CFDictionaryGetValue(dictionary, CFSTR("missing")), nullptr);
    const void* found = nullptr;
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(dictionary, CFSTR("missing"), &found));

    // Replacing keeps the stored key and releases the old value.
    CFNumberRef number = Int(3);
    CFDictionarySetValue(dictionary, sameKey, number);
    // The dictionary's reference to the old value is gone, while the entry count stays at 2
    // because an equal key replaces and does not add.
    EXPECT_EQ(CFGetRetainCount(value), 1);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 2);
    // Both arrays need room for as many entries as the dictionary holds. The order of entries is
    // not fixed, so either slot is accepted, and comparing with key and not sameKey shows that the
    // first key stayed.
    const void* keys[2] = {};
    const void* values[2] = {};
    CFDictionaryGetKeysAndValues(dictionary, keys, values);
    EXPECT_TRUE((keys[0] == key && values[0] == number) || (keys[1] == key && values[1] == number));

    // Bridged: NSDictionary messages.
    EXPECT_EQ(Msg<NSUInteger>(dictionary, "count"), 2u);
    EXPECT_EQ(Msg<id>(dictionary, "objectForKey:", (id)sameKey), (id)number);

    // Removing the entry leaves just the "version" one. The key passed needs only to be equal to
    // the stored one.
    CFDictionaryRemoveValue(dictionary, key);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 1);
    CFRelease(dictionary);
    for (CFTypeRef object : {static_cast<CFTypeRef>(key), static_cast<CFTypeRef>(sameKey),
                             static_cast<CFTypeRef>(value), static_cast<CFTypeRef>(number)})
    {
        // Each object must be back to the test's single reference, so a missed or doubled release
        // inside the dictionary would show here.
        EXPECT_EQ(CFGetRetainCount(object), 1);
        CFRelease(object);
    }
}

TEST_F(CFCollections, ImmutableDictionaryAndCopiedKeys)
{
    CFStringRef key = Text("key");
    CFNumberRef value = Int(1);
    const void* keys[] = {key};
    const void* values[] = {value};
    // These key callbacks copy string keys where the plain ones retain them. Lookup goes by
    // equality, so the original key finds the entry either way.
    CFDictionaryRef fixed =
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(CFDictionaryGetValue(fixed, key), value);
    // Made with alloc and init and not by a factory method, so the test owns it and releases it
    // below; the pool does not.
    id nsMutable = Msg<id>(Msg<id>(ClassObject("NSMutableDictionary"), "alloc"), "init");
    Msg(nsMutable, "setObject:forKey:", (id)value, (id)key);
    EXPECT_TRUE(CFEqual(nsMutable, fixed));
    EXPECT_EQ(CFDictionaryGetValue((CFDictionaryRef)nsMutable, key), value);
    CFRelease(nsMutable);
    CFRelease(fixed);
    EXPECT_EQ(CFGetRetainCount(key), 1);
    EXPECT_EQ(CFGetRetainCount(value), 1);
    CFRelease(key);
    CFRelease(value);

    // No callbacks: pointers as they are.
    static int a = 1, b = 2;
    CFMutableDictionaryRef raw = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
    CFDictionarySetValue(raw, &a, &b);
    EXPECT_EQ(CFDictionaryGetValue(raw, &a), &b);
    EXPECT_EQ(CFDictionaryGetValue(raw, &b), nullptr);
    CFRelease(raw);
}

using CFCollectionsDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what that
// process writes to stderr. The objects in this process are therefore unchanged after each check,
// and are reused and released normally.
TEST_F(CFCollectionsDeathTest, MisuseIsReported)
{
    const void* values[] = {kCFBooleanTrue};
    CFArrayRef array = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
    // The array has one element, so 0 is the only valid index and 1 is the first one out of
    // bounds.
    EXPECT_DEATH(CFArrayGetValueAtIndex(array, 1), "index 1 beyond bounds");
    // The cast changes only the static type. The object itself must know that it is immutable and
    // refuse the change.
    EXPECT_DEATH(CFArrayAppendValue((CFMutableArrayRef)array, kCFBooleanFalse), "immutable");
    // By message the same attempt fails differently: an immutable array does not respond to
    // addObject: at all.
    EXPECT_DEATH(Msg(array, "addObject:", (id)kCFBooleanFalse), "unrecognized selector");
    // Null key and value arrays are accepted because the count is 0.
    CFDictionaryRef empty = CFDictionaryCreate(nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_DEATH(CFDictionarySetValue((CFMutableDictionaryRef)empty, values[0], values[0]), "immutable");
    CFRelease(empty);
    CFRelease(array);
}

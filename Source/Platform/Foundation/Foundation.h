#pragma once

// Foundation for C++ code. The classes live in the object runtime: find them with
// objc_getClass("NSString") and send them messages with objc_msgSend, e.g.
//
//   SEL alloc = sel_registerName("alloc"), init = sel_registerName("initWithUTF8String:");
//   id text = ((id (*)(id, SEL))objc_msgSend)((id)objc_getClass("NSString"), alloc);
//   text = ((id (*)(id, SEL, const char*))objc_msgSend)(text, init, "name");
//
// The struct types below only name the classes for pointers (NSString* converts to id).
// The collection and value classes are toll-free bridged with their Core Foundation
// types: (CFStringRef)string and (NSString*)cfString are the same object.
//
// NSObject (root class)    +alloc +new +class +superclass +conformsToProtocol: (the class or
//                          a superclass adopts it) +instancesRespondToSelector:; -init
//                          -dealloc -retain -release
//                          -autorelease -retainCount -class -superclass -isKindOfClass:
//                          -respondsToSelector: -isEqual: -hash
// NSAutoreleasePool        -init (pushes the pool) -drain / -release (drains it, newest first)
// NSThread                 +currentThread +mainThread +isMainThread -isMainThread
// NSString (CFString)      +stringWithUTF8String: -initWithUTF8String: -UTF8String -length
//                          -characterAtIndex: (a UTF-16 code unit; past the end aborts)
//                          -isEqualToString:
// NSData (CFData)          +dataWithBytes:length: -initWithBytes:length: -bytes -length
// NSNumber (CFNumber)      +numberWithBool: +numberWithInt: +numberWithInteger:
//                          +numberWithUnsignedInteger: +numberWithLongLong: +numberWithFloat:
//                          +numberWithDouble: -boolValue -intValue -integerValue
//                          -unsignedIntegerValue -longLongValue -floatValue -doubleValue
//                          (the CFBoolean objects are NSNumbers too)
// NSArray (CFArray)        +array +arrayWithObject: +arrayWithObjects:count:
//                          -initWithObjects:count: -count -objectAtIndex: -containsObject:
// NSMutableArray           +arrayWithCapacity: -initWithCapacity: -addObject:
// NSDictionary             -count -objectForKey:
// NSMutableDictionary      -setObject:forKey:
// NSURL (CFURL)            the NSObject methods only
// NSDate (CFDate)          -timeIntervalSinceReferenceDate
// NSError (CFError)        the NSObject methods only
// NSNotificationCenter     see NSNotification.h
// NSBundle (CFBundle)      +bundleWithPath: +mainBundle +bundleForClass: (the bundle whose
//                          executable holds the class's methods; the main bundle otherwise)
//                          -bundlePath -executablePath -resourcePath -infoDictionary
//                          -objectForInfoDictionaryKey: -bundleIdentifier -load -isLoaded
//                          -classNamed: (loads the executable; nil unless the class's bundle,
//                          as +bundleForClass: finds it, is this one)
//
// The "main thread" is the process's first thread.

#include <CoreFoundation/CoreFoundation.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <limits.h>

typedef long NSInteger;
typedef unsigned long NSUInteger;

#define NSIntegerMax LONG_MAX
#define NSUIntegerMax ULONG_MAX

enum
{
    NSNotFound = NSIntegerMax
};

struct NSObject : objc_object
{
};
struct NSAutoreleasePool : NSObject
{
};
struct NSThread : NSObject
{
};
struct NSString : NSObject
{
};
struct NSData : NSObject
{
};
struct NSNumber : NSObject
{
};
struct NSArray : NSObject
{
};
struct NSMutableArray : NSArray
{
};
struct NSDictionary : NSObject
{
};
struct NSMutableDictionary : NSDictionary
{
};
struct NSURL : NSObject
{
};
struct NSDate : NSObject
{
};
struct NSError : NSObject
{
};
struct NSBundle : NSObject
{
};

typedef NSUInteger NSSearchPathDirectory;
enum
{
    NSApplicationDirectory = 1, // user: ~/Applications; local: /Applications
    NSLibraryDirectory = 5,     // user: ~/Library; local: /Library
    NSDocumentDirectory = 9     // user: ~/Documents
};

typedef NSUInteger NSSearchPathDomainMask;
enum
{
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
    NSAllDomainsMask = 0x0ffff
};

extern "C" {

// The folders of the directory in the domains asked for (user first, then local), as an
// autoreleased array of strings; empty for other directories and domains. The user's
// home is $VANTRY_HOME when that variable is set (set but empty: no home, so no user
// folder), else $HOME, else the password database's. Without expandTilde the user
// folders begin with "~".
NSArray* NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                             BOOL expandTilde);
}

#include <Foundation/NSGeometry.h>
#include <Foundation/NSNotification.h>
#include <Foundation/NSRunLoop.h>

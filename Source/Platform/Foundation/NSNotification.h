#pragma once

// Notifications, delivered synchronously on the posting thread.
//
// NSNotification           -name -object -userInfo
// NSNotificationCenter     +defaultCenter -addObserver:selector:name:object:
//                          -removeObserver: -removeObserver:name:object:
//                          -postNotification: -postNotificationName:object:
//                          -postNotificationName:object:userInfo:
//
// Observers are not retained. A nil name or object when adding matches every name or
// object; when removing it removes every pairing of the observer. Delivery goes to the
// matching observers in the order they were added; an observer removed during a delivery
// (itself or another) is not called again by it, one added is called from the next post
// on. An object that is deallocated stops observing. Names match by their text.

#include <Foundation/Foundation.h>

struct NSNotification : NSObject
{
};
struct NSNotificationCenter : NSObject
{
};

typedef NSString* NSNotificationName;

#pragma once

// Pasteboards, in-process only: nothing is shared with other processes.
//
// NSPasteboard             +generalPasteboard +pasteboardWithName: +pasteboardWithUniqueName
//                          -declareTypes:owner: -addTypes:owner: -setData:forType: -dataForType:
//                          -types -changeCount -name
//
// Each pasteboard holds an ordered list of types, the data stored per type and a change
// count, under one lock. declareTypes:owner: replaces the list, drops all data and raises
// the change count; addTypes:owner: appends the types not yet listed and keeps the data;
// setData:forType: answers NO for nil data or a type that is not listed.

#include <Foundation/Foundation.h>

struct NSPasteboard : NSObject
{
};

extern "C" {
extern NSString* const NSGeneralPboard; // "Apple CFPasteboard general"
}

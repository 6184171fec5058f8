#pragma once

// Colours.
//
// NSColor                  +colorWithCalibratedRed:green:blue:alpha:
//                          +colorWithDeviceRed:green:blue:alpha: +textColor
//                          +textBackgroundColor +controlBackgroundColor +windowBackgroundColor
//                          -colorUsingColorSpaceName: -redComponent -greenComponent
//                          -blueComponent -alphaComponent -colorSpaceName -setFill -set
//
// windowBackgroundColor is a pattern colour: it refuses conversion to an RGB colour space
// (colorUsingColorSpaceName: answers nil) and fills with (236, 236, 236). Components of RGB
// colours are clamped to 0..1.

#include <Foundation/Foundation.h>

struct NSColor : NSObject
{
};

extern "C" {
extern NSString* const NSCalibratedRGBColorSpace; // "NSCalibratedRGBColorSpace"
extern NSString* const NSDeviceRGBColorSpace;     // "NSDeviceRGBColorSpace"
extern NSString* const NSPatternColorSpace;       // "NSPatternColorSpace"
}

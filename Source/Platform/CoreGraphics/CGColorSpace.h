/*
 * Declares the C interface through which the pixels of contexts and images get their colour model:
 * a space is created or retained, asked for its model and component count, and released by whoever
 * holds a reference.
 */
#pragma once

// Colour spaces: device grey and device RGB. They are CF objects (CFRetain, CFRelease).

#include <CoreFoundation/CFBase.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CGColorSpace* CGColorSpaceRef;

typedef int32_t CGColorSpaceModel;
enum
{
    // Negative, so it cannot be mistaken for a real model; those count up from 0.
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
};

typedef int32_t CGColorRenderingIntent;
enum
{
    kCGRenderingIntentDefault = 0,
};

CGColorSpaceRef CGColorSpaceCreateDeviceGray(void);
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
CFTypeID CGColorSpaceGetTypeID(void);

#ifdef __cplusplus
}
#endif

#pragma once

// The screen: one, 1920 x 1080 points at scale 1 unless VANTRY_SCREEN says otherwise
// ("WIDTHxHEIGHT" or "WIDTHxHEIGHT@SCALE", for example "1440x900@2", read once). Without
// VANTRY_SCREEN, while windows are shown on an X display, the screen is that display's size.
//
// NSScreen                 +screens +mainScreen -frame -visibleFrame -backingScaleFactor

#include <Foundation/Foundation.h>

struct NSScreen : NSObject
{
};

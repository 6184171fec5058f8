#pragma once

#include <AppKit/NSApplication.h>
#include <AppKit/NSPasteboard.h>
#include <AppKit/NSFont.h>
#include <Foundation/Foundation.h>

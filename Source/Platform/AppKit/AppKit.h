#pragma once

#include <AppKit/NSApplication.h>
#include <AppKit/NSPasteboard.h>
#include <Foundation/Foundation.h>

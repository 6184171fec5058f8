#pragma once

#include <AppKit/NSApplication.h>
#include <AppKit/NSFont.h>
#include <Foundation/Foundation.h>

#pragma once

#include <AppKit/NSApplication.h>
#include <Foundation/Foundation.h>

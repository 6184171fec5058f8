#pragma once

// The VST3 binary interface and the host-side helpers, in one include.

#include <VST3/VST3Base.h>
#include <VST3/VST3Hosting.h>
#include <VST3/VST3Interfaces.h>
#include <VST3/VST3Strings.h>
#include <VST3/VST3Streams.h>

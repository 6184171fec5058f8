#pragma once

// What NSBundle needs of the bundle objects. Not for code above the layer.

#include <CoreFoundation/CFBundle.h>

#include <string>

namespace PlatformImpl {

// The bundle of an existing folder (not retained for the caller); NULL otherwise.
CFBundleRef BundleAtPath(const std::string& path);
// The bundle whose executable holds the code at the address: a loaded bundle's
// executable, or a file at X/Contents/MacOS/<name>; the main bundle otherwise.
CFBundleRef BundleForAddress(const void* address);
const std::string& BundlePath(CFBundleRef bundle);
// The executable's path; empty when it has none.
std::string BundleExecutablePath(CFBundleRef bundle);

} // namespace PlatformImpl

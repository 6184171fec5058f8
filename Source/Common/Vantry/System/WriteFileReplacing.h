#pragma once

#include <cstdio>
#include <functional>

namespace Vantry::System {

// Has the writer fill a temporary file of its own beside the path (a unique, short name per
// save, so that several processes may save the same path at once and any name the file system
// takes can be saved), flushes it to the disk and renames it over the path: readers see
// either the previous content or the whole new one. The new file gets the permissions a new
// file made with fopen would. False, with the previous file untouched and no temporary file
// left, when the writer, the flush or the rename failed; errno then tells why (0 when the
// writer failed without a system error).
bool WriteFileReplacing(const char* pPath, const std::function<bool(std::FILE*)>& write);

} // namespace Vantry::System

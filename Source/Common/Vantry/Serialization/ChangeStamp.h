#pragma once

#include <cstdint>

namespace Vantry::Serialization {

// Change stamps: increasing in the process, never 0. An object that stamps every change of its
// values can tell a writer whether it changed since a stamp taken earlier (see
// TStdContainerSerializer and IWriteDataStream::GetBaseWriteRecord).
uint64_t NextChangeStamp();

// Stamp of an object whose changes are not followed: newer than every stamp.
inline constexpr uint64_t kUnfollowedChangeStamp = UINT64_MAX;

} // namespace Vantry::Serialization

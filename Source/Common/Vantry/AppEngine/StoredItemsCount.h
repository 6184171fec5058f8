#pragma once

#include <cstdint>

namespace Vantry::Serialization {
class IReadDataStream;
}

namespace Vantry::AppEngine {

// The name of the count in the stored form of the parser's maps ("item" + index follow).
inline constexpr char kItemsCountName[] = "itemsCount";
inline constexpr char kItemPrefix[] = "item";

// Reads "itemsCount": false when it is missing or beyond what a reader accepts; a count below
// 0 reads as 0.
bool ReadItemsCount(Serialization::IReadDataStream& stream, int32_t& count);

} // namespace Vantry::AppEngine

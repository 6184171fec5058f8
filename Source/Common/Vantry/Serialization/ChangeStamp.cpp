/*
 * Numbers changes from one atomic counter; adding 1 to the fetched value makes the first stamp 1.
 */
#include "Vantry/Serialization/ChangeStamp.h"

#include <atomic>

namespace Vantry::Serialization {

uint64_t NextChangeStamp()
{
    static std::atomic<uint64_t> s_lastStamp{0};
    return s_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace Vantry::Serialization

/*
 * Answers interface queries and keeps the count by which the object deletes itself.
 */
#include "Vantry/Audio/VST3Host/VST3FUnknown.h"

namespace Vantry::Audio::VST3Host {

using namespace Steinberg;

VST3FUnknown::~VST3FUnknown() = default;

tresult VST3FUnknown::queryInterface(const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (iidEqual(interfaceId, FUnknown::iid))
    {
        // The caller gets a reference of its own and has to release it.
        addRef();
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 VST3FUnknown::addRef()
{
    return m_RefCount.fetch_add(1) + 1;
}

uint32 VST3FUnknown::release()
{
    // The count is kept in a local because no member may be read after the delete.
    const uint32 count = m_RefCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

} // namespace Vantry::Audio::VST3Host

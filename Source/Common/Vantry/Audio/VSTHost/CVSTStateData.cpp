/*
 * Merges a hosted plug-in's state from a stream into the held values, by name and type. The
 * version decides whether the program entries are looked for, and a found chunk makes the numbered
 * parameter values unnecessary. The flags gathered on the way settle the result.
 */
#include "Vantry/Audio/VSTHost/CVSTStateData.h"

#include "Vantry/Core/CCharString.h"

#include <cstdint>

namespace Vantry::Audio::VSTHost {

bool CVSTStateData::DeSerialize(Serialization::IReadDataStream& stream)
{
    // The held version serves when the stream brings none.
    std::int32_t version = 2;
    GetHeldValues().ReadInt32("version", version);

    const bool versionFound = MergeValue(stream, "version", EValueType::Int32);
    if (versionFound)
        stream.ReadInt32("version", version);
    const bool bypassedFound = MergeValue(stream, "bypassed", EValueType::Bool);
    const bool uniqueIDFound = MergeValue(stream, "uniqueID", EValueType::Int32);
    const bool chunkFound = MergeValue(stream, "chunk", EValueType::Data);

    bool programFound = true;
    if (version > 1)
    {
        // Both merges run before the results are combined, so a missing number does not keep the
        // name from being merged.
        const bool numberFound = MergeValue(stream, "programNumber", EValueType::Int32);
        const bool nameFound = MergeValue(stream, "programName", EValueType::Text);
        programFound = numberFound && nameFound;
    }

    if (!chunkFound)
    {
        // The values run while they are found; the first missing one ends them.
        Core::CCharString name;
        for (int i = 0;; ++i)
        {
            name.Format("p%d", i);
            if (!MergeValue(stream, name.GetString(), EValueType::Float64))
                break;
        }
    }

    if (versionFound && bypassedFound && uniqueIDFound && programFound)
        return true;
    return stream.IsIncremental();
}

} // namespace Vantry::Audio::VSTHost

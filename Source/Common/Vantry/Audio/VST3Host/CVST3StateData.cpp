/*
 * Merges a saved plug-in state field by field, each merge made before the result is judged, so a
 * missing field does not stop the later reads.
 */
#include "Vantry/Audio/VST3Host/CVST3StateData.h"

namespace Vantry::Audio::VST3Host {

bool CVST3StateData::DeSerialize(Serialization::IReadDataStream& stream)
{
    const bool versionFound = MergeValue(stream, "version", EValueType::Int32);
    const bool bypassedFound = MergeValue(stream, "bypassed", EValueType::Bool);
    const bool chunkFound = MergeValue(stream, "chunk", EValueType::Data);
    // The result is dropped, so a state without this field can still load.
    MergeValue(stream, "controllerChunk", EValueType::Data);
    if (versionFound && bypassedFound && chunkFound)
        return true;
    return stream.IsIncremental();
}

} // namespace Vantry::Audio::VST3Host

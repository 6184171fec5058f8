#pragma once

#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Audio::VST3Host {

// The stored state of a hosted VST3 plug-in while no plug-in is loaded: "version", "bypassed",
// "chunk" and "controllerChunk", kept as they were read and written back unchanged. Reading
// merges a stream into the held values: a value found replaces the held one; a value missing
// from a complete stream is removed, from an incremental stream kept.
class CVST3StateData : public virtual Serialization::ISerializable
{
public:
    CVST3StateData();
    CVST3StateData(const CVST3StateData& other);
    CVST3StateData& operator=(const CVST3StateData& other);

    // Every held value under its own name; true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CVST3StateData() override;
    // True when "version", "bypassed" and "chunk" were found; otherwise true only for an
    // incremental stream.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    const Serialization::CMemDataObject& GetValues() const { return m_Values; }

private:
    Serialization::CMemDataObject m_Values;
};

} // namespace Vantry::Audio::VST3Host

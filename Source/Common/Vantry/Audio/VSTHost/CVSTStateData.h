#pragma once

#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Audio::VSTHost {

// The stored state of a hosted VST 2 plug-in while no plug-in is loaded: the named values the
// adapter writes ("version", "bypassed", "uniqueID", "chunk" or "p0", "p1", ...,
// "programNumber", "programName"), kept as they were read and written back unchanged.
// Reading merges a stream into the held values: a value found replaces the held one; a value
// missing from a complete stream is removed, from an incremental stream kept.
class CVSTStateData : public virtual Serialization::ISerializable
{
public:
    CVSTStateData();
    CVSTStateData(const CVSTStateData& other);
    CVSTStateData& operator=(const CVSTStateData& other);

    // Every held value under its own name; true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CVSTStateData() override;
    // True when "version", "bypassed" and "uniqueID" were found (and, for a version above 1,
    // "programNumber" and "programName"); otherwise true only for an incremental stream.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    const Serialization::CMemDataObject& GetValues() const { return m_Values; }

private:
    Serialization::CMemDataObject m_Values;
};

} // namespace Vantry::Audio::VSTHost

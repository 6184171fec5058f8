#pragma once

#include "Vantry/Serialization/SWriteRecord.h"

#include <cstddef>
#include <cstdint>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Serialization {

class ISerialize;

// Named, typed writes. Every write replaces whatever was stored under the same name.
class IWriteDataStream
{
public:
    virtual bool WriteBool(const char* name, const bool& value) = 0;
    virtual bool WriteInt32(const char* name, const int32_t& value) = 0;
    virtual bool WriteInt64(const char* name, const int64_t& value) = 0;
    virtual bool WriteFloat32(const char* name, const float& value) = 0;
    virtual bool WriteFloat64(const char* name, const double& value) = 0;
    virtual bool WriteString(const char* name, const char* text) = 0;
    virtual bool WriteData(const char* name, const void* data, size_t size) = 0;
    // Creates the named child and lets the object write into it; returns its result.
    virtual bool WriteObject(const char* name, const ISerialize& object) = 0;
    virtual const Containers::IConstNamedAttributes* GetContext() const = 0;
    virtual ~IWriteDataStream() = default;

    // For a writer that follows its parts' changes and is the only writer of the stream: asked
    // before it writes anything, the record it left in the values this stream starts from (no
    // parts: none, and everything must be written). With a record, the writer may write only
    // the parts changed since the record's stamp, and then must call KeepWriteRecord with
    // partial set.
    virtual SWriteRecord GetBaseWriteRecord() { return {}; }
    // The record (parts may be null) for the next write over this stream; partial: the names of
    // the starting values not written again stay.
    virtual void KeepWriteRecord(const SWriteRecord& record, bool partial)
    {
        (void)record;
        (void)partial;
    }
};

} // namespace Vantry::Serialization

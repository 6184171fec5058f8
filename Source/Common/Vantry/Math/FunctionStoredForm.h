#pragma once

#include "Vantry/Core/TOwnershipWithClone.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TOwnershipWithCloneTypeDeSerializer.h"

// Stored forms shared by the constant formulas (curve, surface, scalar) and by the
// function proxies (curve, surface).
namespace Vantry::Math::FunctionStoredForm {

// A constant: "value" as a 64-bit float.
inline bool WriteConstant(Serialization::IWriteDataStream& stream, double value)
{
    return stream.WriteFloat64("value", value);
}

// Reads "value"; a complete stream without it resets the value to 0 and fails.
inline bool ReadConstant(Serialization::IReadDataStream& stream, double& value)
{
    double read = 0.0;
    if (stream.ReadFloat64("value", read))
    {
        value = read;
        return true;
    }
    if (!stream.IsIncremental())
        value = 0.0;
    return stream.IsIncremental();
}

// Holds pFunction with the owned flag through the holder's reset; null holds
// defaultFunction, not owned.
template <class I>
void SetHeldFunction(Core::TOwnershipWithClone<const I>& holder, const I* pFunction, int owned,
                     const I& defaultFunction)
{
    if (pFunction == nullptr)
        holder.Reset(&defaultFunction, 0);
    else
        holder.Reset(pFunction, owned);
}

// A proxy: the held function as the polymorphic child "value".
template <class I>
bool WriteHeldFunction(Serialization::IWriteDataStream& stream, const Core::TOwnershipWithClone<const I>& holder)
{
    return stream.WriteObject("value", Serialization::CTypeSerializer(holder.Get()));
}

// Reads "value" into the holder; a complete stream without a readable function falls back
// to defaultFunction and fails.
template <class I>
bool ReadHeldFunction(Serialization::IReadDataStream& stream, Core::TOwnershipWithClone<const I>& holder,
                      const I& defaultFunction)
{
    Serialization::TOwnershipWithCloneTypeDeSerializer<const I> reader(&holder);
    const bool read = stream.ReadObject("value", reader);
    // A function stored as null leaves the holder empty: that counts as a failed read, and
    // the holder falls back to the default, incremental stream or not.
    if (holder.Get() == nullptr)
    {
        holder.Reset(&defaultFunction, 0);
        return stream.IsIncremental();
    }
    if (read)
        return true;
    if (!stream.IsIncremental())
        holder.Reset(&defaultFunction, 0);
    return stream.IsIncremental();
}

} // namespace Vantry::Math::FunctionStoredForm

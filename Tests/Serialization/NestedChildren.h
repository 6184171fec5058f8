#pragma once

#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cstdint>

namespace VantryTest {

// Child objects "c" nested depth levels deep, the innermost holding v = 1. Reading
// counts the levels it enters into readDepth.
struct NestedChildren : Vantry::Serialization::ISerializable
{
    int depth = 0;
    int* pReadDepth = nullptr;

    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
    {
        if (depth == 0)
            return stream.WriteInt32("v", 1);
        NestedChildren inner;
        inner.depth = depth - 1;
        return stream.WriteObject("c", inner);
    }
    bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
    {
        int32_t v = 0;
        if (stream.ReadInt32("v", v))
            return v == 1;
        NestedChildren inner;
        inner.pReadDepth = pReadDepth;
        if (pReadDepth != nullptr)
            ++*pReadDepth;
        return stream.ReadObject("c", inner);
    }
};

} // namespace VantryTest

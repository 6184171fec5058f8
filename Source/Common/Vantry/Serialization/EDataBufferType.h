#pragma once

namespace Vantry::Serialization {

// Kinds of stored values. The codes are part of stored data: keep the order.
enum EDataBufferType
{
    eDataBufferNone = 0,
    eDataBufferObject = 1,
    eDataBufferBool = 2,
    eDataBufferInt32 = 3,
    eDataBufferFloat32 = 4,
    eDataBufferFloat64 = 5,
    eDataBufferString = 6,
    eDataBufferBytes = 7,
    eDataBufferInt64 = 8,
};

constexpr int kDataBufferTypeCount = 9;

// The stored name of a kind ("None", "Object", "Bool", ...), null for a code out of range.
const char* GetDataBufferTypeName(EDataBufferType type);

// The kind whose stored name is the text; false for a null text or an unknown name.
bool FindDataBufferType(const char* name, EDataBufferType& type);

} // namespace Vantry::Serialization

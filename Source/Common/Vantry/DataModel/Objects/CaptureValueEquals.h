#pragma once

#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"

#include <cstring>

namespace Vantry::DataModel::Objects {

// The equality functors of the capture objects' values; each is called with the stored
// value (a pointer for the object kinds, null when none) and the new one.

// Exact; any comparison involving a NaN counts as equal.
struct ParamFloatEquals
{
    bool operator()(double stored, double value) const { return !(value < stored) && !(value > stored); }
};

// Byte-wise; null equals only null.
struct StringEquals
{
    bool operator()(const char* pStored, const char* pValue) const
    {
        if (pStored == nullptr || pValue == nullptr)
            return pStored == pValue;
        return std::strcmp(pStored, pValue) == 0;
    }
};

// Object identity: any other function object counts as a change.
struct MathFunctionEquals
{
    bool operator()(const Math::IFunction* pStored, const Math::IFunction& value) const { return pStored == &value; }
};

struct MathBinaryFunctionEquals
{
    bool operator()(const Math::IBinaryFunction* pStored, const Math::IBinaryFunction& value) const
    {
        return pStored == &value;
    }
};

// The stored value's own Equals; never equal with nothing stored.
struct DynamicPropertyValueEquals
{
    bool operator()(const IDynamicPropertyValue* pStored, const IDynamicPropertyValue& value) const
    {
        return pStored != nullptr && pStored->Equals(value);
    }
};

} // namespace Vantry::DataModel::Objects

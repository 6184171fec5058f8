#pragma once

#include "Vantry/Runtime/TTypeInfo.h"

namespace VantryTests {

// Interface of a class that registers itself with the objects factory from a source file
// that no test refers to.
class IRegistryProbe
{
public:
    virtual int GetAnswer() const = 0;
    virtual ~IRegistryProbe() = default;
};

inline constexpr Vantry::Runtime::STypeIdentity kTypeIRegistryProbe{"Tests::IRegistryProbe",
                                                                     "{6C2E9B14-7A3D-4f58-9E01-B4D7C3A2F816}"};
// Class id with a lower-case group, kept as written.
inline constexpr Vantry::Runtime::STypeIdentity kTypeCRegistryProbe{"Tests::CRegistryProbe",
                                                                     "{0A91F3C7-5B2E-4d6a-8C47-E1F09B3D52A8}"};

} // namespace VantryTests

VANTRY_DECLARE_TYPE_IDENTITY(VantryTests::kTypeIRegistryProbe, VantryTests::IRegistryProbe);

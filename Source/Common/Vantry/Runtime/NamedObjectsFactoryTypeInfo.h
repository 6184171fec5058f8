#pragma once

#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Runtime {

// The interface under which a dynamic object offers a named-objects factory (a model of
// another thread registered as a whole in a skin model).
inline constexpr STypeIdentity kTypeINamedObjectsFactory{"INamedObjectsFactory",
                                                         "{5DE116D0-250F-4BF3-BD07-01951E2D1BED}"};

} // namespace Vantry::Runtime

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeINamedObjectsFactory, Vantry::Runtime::INamedObjectsFactory);

#include "Vantry/Math/TBinaryFunction.h"

#include "Vantry/Runtime/TStaticFactory.h"

// Every TBinaryFunction class, registered at load under its class id for IBinaryFunction.
#define VANTRY_MATH_REGISTER_BINARY_FUNCTION_CLASS(name, id)                                                           \
    VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::name>,               \
                                   Vantry::Math::IBinaryFunction);
VANTRY_MATH_BINARY_FUNCTION_CLASSES(VANTRY_MATH_REGISTER_BINARY_FUNCTION_CLASS)
#undef VANTRY_MATH_REGISTER_BINARY_FUNCTION_CLASS

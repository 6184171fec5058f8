#include "Vantry/Math/TFunction.h"

#include "Vantry/Runtime/TStaticFactory.h"

// Every TFunction class, registered at load under its class id for IFunction.
#define VANTRY_MATH_REGISTER_FUNCTION_CLASS(name, id)                                                                  \
    VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::name>,                     \
                                   Vantry::Math::IFunction);
VANTRY_MATH_FUNCTION_CLASSES(VANTRY_MATH_REGISTER_FUNCTION_CLASS)
#undef VANTRY_MATH_REGISTER_FUNCTION_CLASS

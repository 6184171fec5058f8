#include "Vantry/Math/TFunctionsOperation.h"

#include "Vantry/Runtime/TStaticFactory.h"

// Every TFunctionsOperation class, registered at load under its class id for IFunction.
#define VANTRY_MATH_REGISTER_OPERATION_CLASS(name, id)                                                                 \
    VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::TFunctionsOperation<&Vantry::Math::FunctionsLibrary::name>,           \
                                   Vantry::Math::IFunction);
VANTRY_MATH_OPERATION_CLASSES(VANTRY_MATH_REGISTER_OPERATION_CLASS)
#undef VANTRY_MATH_REGISTER_OPERATION_CLASS

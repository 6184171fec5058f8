#include "Vantry/Runtime/TStaticFactory.h"

// The plain value types, registered with their type id as class id and interface id.
VANTRY_REGISTER_STATIC_FACTORY(float, float);
VANTRY_REGISTER_STATIC_FACTORY(double, double);
VANTRY_REGISTER_STATIC_FACTORY(char, char);

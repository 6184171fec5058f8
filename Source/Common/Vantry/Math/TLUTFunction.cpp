/*
 * Registers the lookup-table curves, plain and circular, as IFunction implementations while the
 * program loads. The two circular headers are included only for the class names used in the list
 * below.
 */
#include "Vantry/Math/TLUTFunction.h"

#include "Vantry/Math/TCircularLUTFunction.h"
#include "Vantry/Math/TDeprecatedCircularLUTFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"

// The eleven lookup-table function classes, registered at load for IFunction in this order.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFloatNearestLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFloatLinearLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFloatSplineLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFloatNearestCircularLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFloatLinearCircularLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFloatSplineCircularLUTFunction, Vantry::Math::IFunction);
// A class of its own with its own id, registered beside the newer circular form so that curves
// stored under the older id can still be created.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFloatSplineDeprecatedCircularLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CDoubleNearestLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CDoubleLinearLUTFunction, Vantry::Math::IFunction);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CDoubleSplineLUTFunction, Vantry::Math::IFunction);
// Among the double tables only the spline has a circular form in this list, while float has all
// three.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CDoubleSplineCircularLUTFunction, Vantry::Math::IFunction);

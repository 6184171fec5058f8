/*
 * Tells the generic capture-object templates how to treat each kind of value: number, curve,
 * surface, string and custom property. A TCaptureKind specialization, chosen by the kind's
 * description interface, gives the type in which a value is passed, the functor that decides
 * whether a new value differs from the stored one, and the way to get the default from a
 * description. The aliases then pair the same value type and description interface into a
 * read-only and a changeable capture interface, and each of these gets its own runtime type
 * identity.
 */
#pragma once

#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CSurfaceInfo.h"
#include "Vantry/DataModel/Objects/CaptureValueEquals.h"
#include "Vantry/DataModel/TCaptureObject.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel {

// Numbers compare exactly, with no tolerance: 1.0 and 1.0000001 differ, while 0.0 and -0.0 are
// equal.
template <>
struct TCaptureKind<Objects::IConstParamInfo>
{
    using Value = double;
    using Equals = Objects::ParamFloatEquals;
    static double Default(const Objects::IConstParamInfo& info) { return info.GetDefault(); }
};

// The value is passed by reference and compared by address, so two separate function objects that
// compute the same curve still count as different.
template <>
struct TCaptureKind<Objects::IConstCurveInfo>
{
    using Value = const Math::IFunction&;
    using Equals = Objects::MathFunctionEquals;
    // Hands on the description's own reference without a copy, so the result must not outlive what
    // the description returned.
    static const Math::IFunction& Default(const Objects::IConstCurveInfo& info) { return info.GetDefaultFunction(); }
};

// Compared by address like curves. For a CSurfaceInfo without an explicit default, the default is
// a constant function of the z default.
template <>
struct TCaptureKind<Objects::IConstSurfaceInfo>
{
    using Value = const Math::IBinaryFunction&;
    using Equals = Objects::MathBinaryFunctionEquals;
    static const Math::IBinaryFunction& Default(const Objects::IConstSurfaceInfo& info)
    {
        return info.GetDefaultFunction();
    }
};

// Compared by content, not by pointer: two buffers holding "abc" are equal, but null and an empty
// text are not.
template <>
struct TCaptureKind<Objects::IConstStringInfo>
{
    using Value = const char*;
    using Equals = Objects::StringEquals;
    static const char* Default(const Objects::IConstStringInfo& info) { return info.GetDefaultText(); }
};

// The stored value decides through its own Equals. For a function wrapper that means sharing one
// holder: a Clone of the wrapper is equal, while two wrappers built separately from the same
// function are not.
template <>
struct TCaptureKind<Objects::IConstCustomPropertyInfo>
{
    using Value = const Objects::IDynamicPropertyValue&;
    using Equals = Objects::DynamicPropertyValueEquals;
    static const Objects::IDynamicPropertyValue& Default(const Objects::IConstCustomPropertyInfo& info)
    {
        return info.GetDefaultValue();
    }
};

namespace Objects {

// The capture-object interfaces of the five kinds.
using IConstCaptureParam = TIConstCaptureObject<double, IConstParamInfo>;
using ICaptureParam = TICaptureObject<double, IConstParamInfo>;
using IConstCaptureCurve = TIConstCaptureObject<const Math::IFunction&, IConstCurveInfo>;
using ICaptureCurve = TICaptureObject<const Math::IFunction&, IConstCurveInfo>;
using IConstCaptureSurface = TIConstCaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo>;
using ICaptureSurface = TICaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo>;
using IConstCaptureString = TIConstCaptureObject<const char*, IConstStringInfo>;
using ICaptureString = TICaptureObject<const char*, IConstStringInfo>;
using IConstCaptureCustomProperty = TIConstCaptureObject<const IDynamicPropertyValue&, IConstCustomPropertyInfo>;
using ICaptureCustomProperty = TICaptureObject<const IDynamicPropertyValue&, IConstCustomPropertyInfo>;

} // namespace Objects

} // namespace Vantry::DataModel

// The value type and description interface in an alias must match the Value and the specialized
// interface of its TCaptureKind above, as the identity belongs to the instantiation that the alias
// names.
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureParam, Vantry::DataModel::Objects::IConstCaptureParam);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureParam, Vantry::DataModel::Objects::ICaptureParam);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureCurve, Vantry::DataModel::Objects::IConstCaptureCurve);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureCurve, Vantry::DataModel::Objects::ICaptureCurve);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureSurface, Vantry::DataModel::Objects::IConstCaptureSurface);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureSurface, Vantry::DataModel::Objects::ICaptureSurface);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureString, Vantry::DataModel::Objects::IConstCaptureString);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureString, Vantry::DataModel::Objects::ICaptureString);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureCustomProperty,
                             Vantry::DataModel::Objects::IConstCaptureCustomProperty);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureCustomProperty,
                             Vantry::DataModel::Objects::ICaptureCustomProperty);

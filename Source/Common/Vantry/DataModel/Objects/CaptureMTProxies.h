/*
 * Names the proxy types for the five capture kinds, built from the capture interfaces of
 * CaptureKinds.h. Each kind has a read-only and a changeable proxy interface, and a cross-thread
 * proxy class for each of the two. The classes also take the kind's concrete description class,
 * such as CParamInfo for numbers, where the interfaces need only the capture types. The order of
 * template arguments differs: TICaptureObjectProxy takes the read-only interface first,
 * TCaptureObjectMTProxy the changeable one first. Runtime type identities are declared for the
 * proxy interfaces alone, not for the cross-thread classes.
 */
#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TCaptureObjectMTProxy.h"
#include "Vantry/DataModel/TConstCaptureObjectMTProxy.h"
#include "Vantry/DataModel/TICaptureObjectProxy.h"
#include "Vantry/DataModel/TIConstCaptureObjectProxy.h"

namespace Vantry::DataModel::Objects {

// The proxy interfaces of the five kinds.
using IConstCaptureParamProxy = TIConstCaptureObjectProxy<IConstCaptureParam>;
using ICaptureParamProxy = TICaptureObjectProxy<IConstCaptureParam, ICaptureParam>;
using IConstCaptureCurveProxy = TIConstCaptureObjectProxy<IConstCaptureCurve>;
using ICaptureCurveProxy = TICaptureObjectProxy<IConstCaptureCurve, ICaptureCurve>;
using IConstCaptureSurfaceProxy = TIConstCaptureObjectProxy<IConstCaptureSurface>;
using ICaptureSurfaceProxy = TICaptureObjectProxy<IConstCaptureSurface, ICaptureSurface>;
using IConstCaptureStringProxy = TIConstCaptureObjectProxy<IConstCaptureString>;
using ICaptureStringProxy = TICaptureObjectProxy<IConstCaptureString, ICaptureString>;
using IConstCaptureCustomPropertyProxy = TIConstCaptureObjectProxy<IConstCaptureCustomProperty>;
using ICaptureCustomPropertyProxy = TICaptureObjectProxy<IConstCaptureCustomProperty, ICaptureCustomProperty>;

// The cross-thread proxies of the five kinds.
using CConstCaptureParamMTProxy = TConstCaptureObjectMTProxy<IConstCaptureParam, CParamInfo>;
using CCaptureParamMTProxy = TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, CParamInfo>;
using CConstCaptureCurveMTProxy = TConstCaptureObjectMTProxy<IConstCaptureCurve, CCurveInfo>;
using CCaptureCurveMTProxy = TCaptureObjectMTProxy<ICaptureCurve, IConstCaptureCurve, CCurveInfo>;
using CConstCaptureSurfaceMTProxy = TConstCaptureObjectMTProxy<IConstCaptureSurface, CSurfaceInfo>;
using CCaptureSurfaceMTProxy = TCaptureObjectMTProxy<ICaptureSurface, IConstCaptureSurface, CSurfaceInfo>;
using CConstCaptureStringMTProxy = TConstCaptureObjectMTProxy<IConstCaptureString, CStringInfo>;
using CCaptureStringMTProxy = TCaptureObjectMTProxy<ICaptureString, IConstCaptureString, CStringInfo>;
using CConstCaptureCustomPropertyMTProxy = TConstCaptureObjectMTProxy<IConstCaptureCustomProperty, CCustomPropertyInfo>;
using CCaptureCustomPropertyMTProxy =
    TCaptureObjectMTProxy<ICaptureCustomProperty, IConstCaptureCustomProperty, CCustomPropertyInfo>;

} // namespace Vantry::DataModel::Objects

// An alias is the same type as the instantiation it names, so the identity also applies where code
// spells out TIConstCaptureObjectProxy<IConstCaptureParam>. The read-only and changeable proxies
// are distinct types and need one declaration each.
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureParamProxy, Vantry::DataModel::Objects::IConstCaptureParamProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureParamProxy, Vantry::DataModel::Objects::ICaptureParamProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureCurveProxy, Vantry::DataModel::Objects::IConstCaptureCurveProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureCurveProxy, Vantry::DataModel::Objects::ICaptureCurveProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureSurfaceProxy,
                             Vantry::DataModel::Objects::IConstCaptureSurfaceProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureSurfaceProxy, Vantry::DataModel::Objects::ICaptureSurfaceProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureStringProxy,
                             Vantry::DataModel::Objects::IConstCaptureStringProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureStringProxy, Vantry::DataModel::Objects::ICaptureStringProxy);
// A new kind needs its TCaptureKind and capture aliases in CaptureKinds.h first, then its proxy
// aliases above and a pair of declarations like this one.
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCaptureCustomPropertyProxy,
                             Vantry::DataModel::Objects::IConstCaptureCustomPropertyProxy);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICaptureCustomPropertyProxy,
                             Vantry::DataModel::Objects::ICaptureCustomPropertyProxy);

/*
 * Walks the script-exposed objects of one skin model and registers a cross-thread proxy for each
 * wanted one in another model. CreateEditorModelProxies gathers both models' thread invokers in a
 * context, registers a named source as a whole, then passes each object to AddProxy. That tries
 * the known kinds in turn through TryWritable and TryReadOnly, which query the interface, make the
 * proxy and register it. A single result flag runs through all of these calls and turns false at
 * the first failed registration.
 */
#include "Vantry/Audio/Plugin/EditorModelProxies.h"

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/Containers/TakeIteratorTexts.h"
#include "Vantry/DataModel/CNamedObjectsMTProxyFactory.h"
#include "Vantry/DataModel/Objects/CaptureMTProxies.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/NamedObjectsFactoryTypeInfo.h"

#include <string>

namespace Vantry::Audio::Plugin {

namespace Objects = DataModel::Objects;
using AppEngine::ISkinModel;

namespace {

// What stays the same for every proxy of one run. It holds a reference to the destination, so it
// must not outlive the call that made it.
struct SProxyContext
{
    ISkinModel& destination;
    System::IThreadInvoker* pDestinationInvoker;
    System::IThreadInvoker* pSourceInvoker;
    AppEngine::ISkinModelExposure* pFilter;
};

// Makes the proxy when the object answers I (writable) and registers it; false without the
// interface.
template <class I, class Proxy, class Add>
bool TryWritable(const SProxyContext& context, Runtime::IDynamicObject& object, const char* pId, Add add,
                 bool& result)
{
    auto* pSource = Runtime::QueryInterfaceAs<I>(&object);
    if (pSource == nullptr)
        return false;
    auto* pProxy = new Proxy(pSource, context.pDestinationInvoker, context.pSourceInvoker);
    // The registration comes first in the expression so that it still runs after an earlier
    // failure. If the second of three objects fails, the third is registered too and the result
    // stays false.
    result = (context.destination.*add)(pId, pProxy, context.pFilter, 1) && result;
    // True means the interface was found, even when registering failed; this stops AddProxy from
    // trying further kinds for the same object.
    return true;
}

// The const counterpart of TryWritable, with the same meaning of the return value and of result.
template <class I, class Proxy, class Add>
bool TryReadOnly(const SProxyContext& context, Runtime::IDynamicObject& object, const char* pId, Add add,
                 bool& result)
{
    const auto* pSource = Runtime::QueryConstInterfaceAs<I>(&object);
    if (pSource == nullptr)
        return false;
    auto* pProxy = new Proxy(pSource, context.pDestinationInvoker, context.pSourceInvoker);
    result = (context.destination.*add)(pId, pProxy, context.pFilter, 1) && result;
    return true;
}

// The first kind the object answers, in this order: surface, curve, custom property, param,
// string, each writable before read-only. False when it answers none.
bool AddProxy(const SProxyContext& c, Runtime::IDynamicObject& o, const char* pId, bool& result)
{
    using ISM = ISkinModel;
    // The chain stops at the first match, so each object gets at most one proxy. One that offers
    // both the writable and the read-only param interface is registered as writable, and one that
    // is both a curve and a param is registered as a curve.
    return TryWritable<Objects::ICaptureSurface, Objects::CCaptureSurfaceMTProxy>(
               c, o, pId, &ISM::AddSurfaceProxy, result) ||
           TryReadOnly<Objects::IConstCaptureSurface, Objects::CConstCaptureSurfaceMTProxy>(
               c, o, pId, &ISM::AddConstSurfaceProxy, result) ||
           TryWritable<Objects::ICaptureCurve, Objects::CCaptureCurveMTProxy>(
               c, o, pId, &ISM::AddCurveProxy, result) ||
           TryReadOnly<Objects::IConstCaptureCurve, Objects::CConstCaptureCurveMTProxy>(
               c, o, pId, &ISM::AddConstCurveProxy, result) ||
           TryWritable<Objects::ICaptureCustomProperty, Objects::CCaptureCustomPropertyMTProxy>(
               c, o, pId, &ISM::AddCustomPropertyProxy, result) ||
           TryReadOnly<Objects::IConstCaptureCustomProperty, Objects::CConstCaptureCustomPropertyMTProxy>(
               c, o, pId, &ISM::AddConstCustomPropertyProxy, result) ||
           TryWritable<Objects::ICaptureParam, Objects::CCaptureParamMTProxy>(
               c, o, pId, &ISM::AddParamProxy, result) ||
           TryReadOnly<Objects::IConstCaptureParam, Objects::CConstCaptureParamMTProxy>(
               c, o, pId, &ISM::AddConstParamProxy, result) ||
           TryWritable<Objects::ICaptureString, Objects::CCaptureStringMTProxy>(
               c, o, pId, &ISM::AddStringProxy, result) ||
           TryReadOnly<Objects::IConstCaptureString, Objects::CConstCaptureStringMTProxy>(
               c, o, pId, &ISM::AddConstStringProxy, result);
}

} // namespace

bool CreateEditorModelProxies(ISkinModel& destination, ISkinModel& source,
                              AppEngine::ISkinModelExposure* pReferencedIds)
{
    const SProxyContext context{destination, destination.GetThreadInvoker(), source.GetThreadInvoker(), pReferencedIds};
    // A null name counts as an empty one, which leaves the source unnamed.
    const std::string name = source.GetName() != nullptr ? source.GetName() : "";

    if (!name.empty() && (pReferencedIds == nullptr || pReferencedIds->Contains(name.c_str())))
    {
        // The factory works on the source's whole object collection and is given the source's
        // invoker, as those objects belong to that thread.
        auto* pFactory = new DataModel::CNamedObjectsMTProxyFactory(&source.GetObjects(), context.pSourceInvoker);
        auto* pObject = new Runtime::CDynamicObject();
        pObject->AddInterfaceOf<Runtime::INamedObjectsFactory>(pFactory, 1);
        destination.GetObjects().Add(name.c_str(), pObject, true);
    }

    // A source named "Main" turns the object "Gain" into "Main.Gain"; an unnamed source leaves it
    // as "Gain".
    const std::string prefix = name.empty() ? std::string() : name + ".";
    const AppEngine::IAppObjectsDictionary& exposed = source.GetScriptExposedObjects();
    bool result = true;
    for (const std::string& objectId : Containers::TakeIteratorTexts(exposed.CreateNameIterator()))
    {
        const std::string id = prefix + objectId;
        // The set is asked for the prefixed id, while the lookup below uses the bare one, which is
        // how the source knows the object.
        if (pReferencedIds != nullptr && !pReferencedIds->Contains(id.c_str()))
            continue;
        // An object that is not found, or that answers none of the known kinds, is left out
        // without making the result false.
        if (Runtime::IDynamicObject* pObject = exposed.FindObject(objectId.c_str()))
            AddProxy(context, *pObject, id.c_str(), result);
    }
    return result;
}

} // namespace Vantry::Audio::Plugin

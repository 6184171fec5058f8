/*
 * Copies references to a source model's objects into a destination model and takes ids out again.
 * Both exports run through ExportRegistry and differ in the registry they walk and in the test
 * that admits an id. That test sees the full id with the source's prefix, so the id sets must hold
 * prefixed ids.
 */
#include "Vantry/AppEngine/SkinModelObjectsExport.h"

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/Containers/TakeIteratorTexts.h"

#include <string>

namespace Vantry::AppEngine {

namespace {

// Adds the registry's objects that admit() accepts to the destination, not owned, under the
// source name + "." + their ids.
template <class Admit>
bool ExportRegistry(ISkinModel& destination, const IConstAppObjectsDictionary& registry, const char* pSourceName,
                    Admit admit)
{
    const std::string prefix = pSourceName && *pSourceName ? std::string(pSourceName) + "." : std::string();
    bool result = true;
    for (const std::string& name : Containers::TakeIteratorTexts(registry.CreateNameIterator()))
    {
        // A source named "Synth" with an object "gain" gives "Synth.gain" for the test and the
        // destination, while the lookup in the source registry still uses "gain".
        const std::string id = prefix + name;
        if (!admit(id.c_str()))
            continue;
        // Add stands left of && so that it runs for every admitted object, even after an earlier
        // one was refused.
        result = destination.GetObjects().Add(id.c_str(), registry.FindObject(name.c_str()), false) && result;
    }
    return result;
}

} // namespace

bool ExportExposedModelObjects(ISkinModel& destination, const ISkinModel& source,
                               const ISkinModelExposure* pReferencedIds)
{
    return ExportRegistry(destination, source.GetScriptExposedObjects(), source.GetName(),
                          [&](const char* pId) { return !pReferencedIds || pReferencedIds->Contains(pId); });
}

bool ExportObjectSetToModel(ISkinModel& destination, const ISkinModel& source, const ISkinModelExposure* pInclude,
                            const ISkinModelExposure* pExclude)
{
    return ExportRegistry(destination, source.GetObjects(), source.GetName(), [&](const char* pId) {
        // An id in both sets is left out.
        return (!pInclude || pInclude->Contains(pId)) && (!pExclude || !pExclude->Contains(pId));
    });
}

void RemoveSkinModelObjects(ISkinModel& target, const ISkinModel& source)
{
    for (const std::string& id : Containers::TakeIteratorTexts(source.GetObjects().CreateNameIterator()))
        target.RemoveObject(id.c_str());
}

} // namespace Vantry::AppEngine

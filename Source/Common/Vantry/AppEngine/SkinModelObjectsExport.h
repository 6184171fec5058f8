#pragma once

namespace Vantry::AppEngine {

class ISkinModel;
class ISkinModelExposure;

// Operations between the registries of two models. The objects stay with the source model:
// the destination holds them under their ids without owning them.

// Every script-exposed object of the source, under the source's name + "." + its id (its id
// alone for an unnamed source), when the referenced-id set is null or contains that id.
// False when an addition was refused (the destination's registry logs why).
bool ExportExposedModelObjects(ISkinModel& destination, const ISkinModel& source,
                               const ISkinModelExposure* pReferencedIds);

// The same over every named object of the source; an object is added when the include set
// is null or contains its id and the exclude set is null or does not. Skipped objects do not
// count against the result.
bool ExportObjectSetToModel(ISkinModel& destination, const ISkinModel& source, const ISkinModelExposure* pInclude,
                            const ISkinModelExposure* pExclude);

// Removes every id of the source's registry from the target's registries; ids the target
// lacks are ignored.
void RemoveSkinModelObjects(ISkinModel& target, const ISkinModel& source);

} // namespace Vantry::AppEngine

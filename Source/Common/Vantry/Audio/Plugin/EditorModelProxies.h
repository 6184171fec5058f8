#pragma once

namespace Vantry::AppEngine {
class ISkinModel;
class ISkinModelExposure;
} // namespace Vantry::AppEngine

namespace Vantry::Audio::Plugin {

// Makes the objects of a model of another thread usable in the destination model: each
// script-exposed object of the source becomes a cross-thread proxy registered in the
// destination under the source's name + "." + its id (its id alone for an unnamed source),
// and a named source is registered as a whole under its name as a named-objects factory
// (when the set is null or holds the name). Only ids the referenced-id set (null: all) holds
// are made. True when every proxy registration succeeded. Runs on the destination's thread;
// the destination owns what is made and must drop it before the source model goes.
bool CreateEditorModelProxies(AppEngine::ISkinModel& destination, AppEngine::ISkinModel& source,
                              AppEngine::ISkinModelExposure* pReferencedIds);

} // namespace Vantry::Audio::Plugin

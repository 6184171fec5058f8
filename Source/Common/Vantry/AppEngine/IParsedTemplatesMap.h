#pragma once

#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::AppEngine {

class IParsedTemplate;

// Recorded templates by id; serialisable as "itemsCount" and "item" + index, each holding
// "name" (the id) and "value" (the recorded tree).
class IParsedTemplatesMap : public virtual Serialization::ISerializable
{
public:
    // The template of the id (still owned by the map), or null.
    virtual IParsedTemplate* FindTemplate(const char* id) const = 0;
    // Takes the template out of the map and hands it to the caller, who deletes it; null
    // when there is none.
    virtual IParsedTemplate* RemoveTemplate(const char* id) = 0;
    ~IParsedTemplatesMap() override = default;
};

} // namespace Vantry::AppEngine

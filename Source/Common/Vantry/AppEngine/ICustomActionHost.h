#pragma once

#include "Vantry/Core/TIReturnCommand.h"

#include <string>
#include <vector>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Core {
class IEnable;
class IMessageLog;
} // namespace Vantry::Core

namespace Vantry::DataModel {
class IObjectInfo;
}

namespace Vantry::AppEngine {

class IAppObjectsDictionary;
class ISkinModel;
class ISkinModelExposure;

// What the custom actions of a document use of the model element factory that builds it.
class ICustomActionHost
{
public:
    // The factory's log; may be null.
    virtual Core::IMessageLog* GetMessageLog() const = 0;
    // The factory's own model, which receives the objects it makes.
    virtual ISkinModel& GetSkinModel() = 0;
    // The registry of named objects and the referenced-id set of the model being built: the
    // target model's when one is set, else the own model's.
    virtual IAppObjectsDictionary& GetObjects() = 0;
    virtual ISkinModelExposure& GetReferencedIds() = 0;
    // Appends an owned command to the link commands, which the build runs in order, joining
    // their results.
    virtual void AddLinkCommand(Core::TIReturnCommand<bool>* pCommand) = 0;
    // Reads the prefixed "enabled" attribute into the object.
    virtual bool ReadEnabledAttribute(Core::IEnable& object, const Containers::IConstNamedAttributes& attributes,
                                      const char* pPrefix) = 0;
    // Reads the prefixed description attributes ("name", "comment", metadata) into the info.
    virtual bool ReadObjectInfoAttributes(DataModel::IObjectInfo& info,
                                          const Containers::IConstNamedAttributes& attributes, const char* pPrefix) = 0;
    // The canonical folders the actions of a document of unknown origin may read in; null for a
    // trusted document.
    virtual const std::vector<std::string>* GetConfinedFolders() { return nullptr; }
    virtual ~ICustomActionHost() = default;
};

} // namespace Vantry::AppEngine

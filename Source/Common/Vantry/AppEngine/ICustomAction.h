#pragma once

#include "Vantry/Core/ICommand.h"

#include <string>
#include <vector>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine {

class IAppModelConnect;

// A skin action of a registered type. Linked to the model's objects before it runs and
// unlinked when the model closes; Execute must stay safe after Unlink (and before Link),
// since the model action that owns it may still run it then.
class ICustomAction : public virtual Core::ICommand
{
public:
    ~ICustomAction() override = default;
    // The log (not owned, may be null) that Link reports to; returns the previous one.
    virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) = 0;
    // Resolves the ids the action needs through the model; false when one cannot be used.
    virtual bool Link(IAppModelConnect& model) = 0;
    virtual void Unlink() = 0;
    // For a document of unknown origin: the canonical folders whose trees the action may read
    // (scripts' folders). Actions that read no files ignore it.
    virtual void ConfineToFolders(const std::vector<std::string>& /*folders*/) {}
};

} // namespace Vantry::AppEngine

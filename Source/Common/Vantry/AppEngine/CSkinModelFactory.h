#pragma once

#include "Vantry/AppEngine/CustomActionFactoryEntry.h"
#include "Vantry/AppEngine/ICustomActionHost.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"

#include <memory>
#include <unordered_map>

namespace Vantry::AppEngine {

class ICustomActionFactory;

// The model element factory: turns the MODEL elements of an ORBIX document into model
// objects of a skin model. Declared here: its custom action factory tables, the ACTION
// element handlers of both passes and what custom actions use of it.
class CSkinModelFactory : public virtual ICustomActionHost
{
public:
    // Both give the factory the message log, then enter it under the name in the table of
    // factories registered from outside, respectively the built-in table. A null or empty
    // name, or one the table holds, is refused (false): the existing entry stays and the
    // offered factory is destroyed when owned.
    bool RegisterCustomActionFactory(const char* pName, ICustomActionFactory* pFactory, bool owned);
    bool AddCustomActionFactory(const char* pName, ICustomActionFactory* pFactory, bool owned);
    // Removes the name from the outside table, destroying the factory when owned; false for a
    // null name or one that table lacks. The built-in table is not touched.
    bool UnregisterCustomActionFactory(const char* pName);

    Core::IMessageLog* GetMessageLog() const override;
    ISkinModel& GetSkinModel() override;
    IAppObjectsDictionary& GetObjects() override;
    ISkinModelExposure& GetReferencedIds() override;
    void AddLinkCommand(Core::TIReturnCommand<bool>* pCommand) override;
    bool ReadEnabledAttribute(Core::IEnable& object, const Containers::IConstNamedAttributes& attributes,
                              const char* pPrefix) override;
    bool ReadObjectInfoAttributes(DataModel::IObjectInfo& info, const Containers::IConstNamedAttributes& attributes,
                                  const char* pPrefix) override;

private:
    using CustomActionFactories =
        std::unordered_map<Core::CCharString, std::unique_ptr<CustomActionFactoryEntry>, CoreUtilities::CCharStringHash,
                           CoreUtilities::CCharStringEquals>;

    // ACTION in the pre-parse pass: "Script" is a script action; another type is looked up in
    // the outside table, then the built-in one, and pre-parsed by its entry (unknown: the error
    // type + ": unkown action type", false); an id marked "persistent" or "exposed" is entered
    // in the referenced-id set.
    bool OnActionPreParse(const Containers::IConstNamedAttributes& attributes);
    // ACTION in the build pass: the same lookup, then the entry builds the action; a non-empty
    // id takes the persistence and exposure attributes.
    bool OnActionStart(const Containers::IConstNamedAttributes& attributes);

    // Keyed by type name.
    CustomActionFactories m_RegisteredFactories;
    CustomActionFactories m_BuiltInFactories;
};

} // namespace Vantry::AppEngine

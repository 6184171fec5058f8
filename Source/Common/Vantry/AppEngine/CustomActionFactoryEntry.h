#pragma once

#include "Vantry/AppEngine/ICustomActionFactory.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TOwnership.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::AppEngine {

class ICustomActionHost;

// A custom action factory registered under a type name with a model element factory.
// Destroying the entry destroys the factory when owned.
struct CustomActionFactoryEntry
{
    Core::CCharString name;
    Core::TOwnership<ICustomActionFactory> factory;
    // The model element factory holding the entry (not owned).
    ICustomActionHost* pModelFactory = nullptr;
};

void InitCustomActionFactoryEntry(CustomActionFactoryEntry& entry, ICustomActionHost* pModelFactory,
                                  const char* pName, ICustomActionFactory* pFactory, bool owned);

// Pre-parse of an ACTION element of the entry's type: the action made from the attributes
// is linked, with no log, against a model that enters every id it asks for in the
// referenced-id set and answers null; then it is unlinked and destroyed. False when the
// factory makes no action.
bool PreParseCustomActionByType(CustomActionFactoryEntry& entry, const Containers::IConstNamedAttributes& attributes);

// Build of an ACTION element of the entry's type: the action gets a model action that the
// model element factory's skin model owns and a link command, unless nothing refers to its
// "id". False (nothing kept) when the factory makes no action or the id is empty; the empty
// id is logged.
bool CreateCustomActionByType(CustomActionFactoryEntry& entry, const Containers::IConstNamedAttributes& attributes);

} // namespace Vantry::AppEngine

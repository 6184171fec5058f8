/*
 * Turns ACTION attributes into custom actions in two passes that share CreateAction. The pre-parse
 * pass links a temporary action against a recording model, so the ids it asks for join the
 * referenced set. The build pass consults that set and registers an action with the skin model
 * only if its id is there. Linking is deferred through a command.
 */
#include "Vantry/AppEngine/CustomActionFactoryEntry.h"

#include "Vantry/AppEngine/AppModelViews.h"
#include "Vantry/AppEngine/CCustomActionConnect.h"
#include "Vantry/AppEngine/CCustomActionWrapper.h"
#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ICustomActionHost.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"

#include <memory>

namespace Vantry::AppEngine {

namespace {

// The action the entry's factory makes from the attributes; null without a factory.
ICustomAction* CreateAction(CustomActionFactoryEntry& entry, const Containers::IConstNamedAttributes& attributes)
{
    ICustomActionFactory* pFactory = entry.factory.Get();
    // Checking pModelFactory here as well lets both callers dereference it freely once they hold
    // an action.
    if (!pFactory || !entry.pModelFactory)
        return nullptr;
    return pFactory->Create(attributes);
}

} // namespace

void InitCustomActionFactoryEntry(CustomActionFactoryEntry& entry, ICustomActionHost* pModelFactory,
                                  const char* pName, ICustomActionFactory* pFactory, bool owned)
{
    entry.name = pName;
    entry.factory.Reset(pFactory, owned ? 1 : 0);
    entry.pModelFactory = pModelFactory;
}

bool PreParseCustomActionByType(CustomActionFactoryEntry& entry, const Containers::IConstNamedAttributes& attributes)
{
    const std::unique_ptr<ICustomAction> pAction(CreateAction(entry, attributes));
    if (!pAction)
        return false;
    CPreProAppModel model(*entry.pModelFactory);
    // The trial link runs without a log, so lookups that get null report nothing; the previous log
    // returns before the action is destroyed.
    Core::IMessageLog* pPrevious = pAction->SetMessageLog(nullptr);
    pAction->Link(model);
    pAction->Unlink();
    pAction->SetMessageLog(pPrevious);
    return true;
}

bool CreateCustomActionByType(CustomActionFactoryEntry& entry, const Containers::IConstNamedAttributes& attributes)
{
    ICustomAction* pAction = CreateAction(entry, attributes);
    if (!pAction)
        return false;
    if (const std::vector<std::string>* pFolders = entry.pModelFactory->GetConfinedFolders())
        pAction->ConfineToFolders(*pFolders);
    // The unique_ptr destroys the wrapper on each early return below, until release() hands it to
    // the skin model.
    auto pWrapper = std::make_unique<CCustomActionWrapper>(pAction);
    ICustomActionHost& modelFactory = *entry.pModelFactory;
    const char* pId = attributes.GetValue("id");
    if (!pId || !*pId)
    {
        if (Core::IMessageLog* pLog = modelFactory.GetMessageLog())
        {
            Core::CCharString text("Cannot create action of type ");
            text.AppendString(entry.name);
            text.Append(": id field is empty.");
            pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
        }
        return false;
    }
    ISkinModelExposure& referenced = modelFactory.GetReferencedIds();
    // An unreferenced id still counts as success: the wrapper is dropped and nothing is
    // registered.
    if (!referenced.Contains(pId))
        return true;
    // Attributes must be read before registration, because release() leaves pWrapper empty.
    modelFactory.ReadEnabledAttribute(*pWrapper, attributes, nullptr);
    modelFactory.ReadObjectInfoAttributes(pWrapper->GetDescription(), attributes, nullptr);
    // A refused action (a taken id) is never linked: the model keeps it only to destroy it and
    // would not unlink it first.
    if (modelFactory.GetSkinModel().AddDisconnectableAction(pId, pWrapper.release(), &referenced, 1))
        modelFactory.AddLinkCommand(new CCustomActionConnect(&modelFactory, pAction));
    return true;
}

} // namespace Vantry::AppEngine

// The user-interface part of "COLLECTION" and "FOREACH".

#include "Vantry/AppEngine/CTemplateNode.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/SkinUI/CSkinUICollectionItemFactory.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"

#include <memory>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// The factory of the items of the element whose recording ends, or null when nothing was
// recorded.
CSkinUICollectionItemFactory* MakeItemFactory(CSkinUIElementsHandler& handler)
{
    const IConstNamedAttributes* pGiven = nullptr;
    std::unique_ptr<IParsedTemplate> recorded(handler.GetParser().EndRecording(pGiven));
    const auto* pRoot = dynamic_cast<const CTemplateNode*>(recorded.get());
    // An element without content gives either no template or a root node without children; both
    // count as nothing recorded, and the template is freed here.
    if (!recorded || (pRoot && pRoot->GetChildrenCount() == 0))
        return nullptr;
    // Handler state and parser paths are taken at the element's end and given to the factory along
    // with the template.
    const CSkinUIElementsHandler::CHandlerState state = CaptureHandlerState(handler);
    const std::unique_ptr<CSkinParser::CPublicState> paths(
        CSkinParser::CreatePublicState(&handler.GetParser(), CSkinParser::CPublicState::kPaths));
    // Inside a nested skin the items are built into the parent's skin data, not into the nested
    // one.
    ISkinUI* pTarget = handler.GetParentSkinData() ? handler.GetParentSkinData() : &handler.GetSkinData();
    // The factory takes over the template, while the paths object is destroyed on return and can't
    // be referred to later.
    return new CSkinUICollectionItemFactory(pTarget, recorded.release(), handler.GetResources(), state, *paths);
}

} // namespace

bool CSkinUIElementsHandler::OnCollectionStart(const IConstNamedAttributes& attributes)
{
    return m_ModelFactory.OnCollectionStart(attributes);
}

bool CSkinUIElementsHandler::OnCollectionEnd()
{
    CSkinUICollectionItemFactory* pFactory = MakeItemFactory(*this);
    // An empty element succeeds without calling the model factory's end step.
    return !pFactory || m_ModelFactory.OnCollectionEnd(pFactory);
}

bool CSkinUIElementsHandler::OnForEachStart(const IConstNamedAttributes& attributes)
{
    return m_ModelFactory.OnForEachStart(attributes);
}

bool CSkinUIElementsHandler::OnForEachEnd()
{
    CSkinUICollectionItemFactory* pFactory = MakeItemFactory(*this);
    // Follows the same path as a collection, with the same success for an empty element.
    return !pFactory || m_ModelFactory.OnForEachEnd(pFactory);
}

} // namespace Vantry::AppEngine

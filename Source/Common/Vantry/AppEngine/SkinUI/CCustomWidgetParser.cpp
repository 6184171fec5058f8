#include "Vantry/AppEngine/SkinUI/CCustomWidgetParser.h"

#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"

#include <memory>

namespace Vantry::AppEngine {

CCustomWidgetParser::CCustomWidgetParser(const char* pTag, const ICustomWidgetFactory* pFactory, bool owned,
                                         CSkinUIElementsHandler* pHandler)
    : m_Factory(pFactory, owned ? 1 : 0), m_pHandler(pHandler), m_Tag(pTag)
{
}

bool CCustomWidgetParser::OnElementStart(const Containers::IConstNamedAttributes& attributes)
{
    if (m_pHandler)
        m_pHandler->ApplyTextAttributes(attributes, false);
    const ICustomWidgetFactory* pFactory = m_Factory.Get();
    std::unique_ptr<ICustomWidget> pWidget(pFactory ? pFactory->CreateWidget(attributes) : nullptr);
    return false;
}

bool CCustomWidgetParser::OnPreParseElementStart(const Containers::IConstNamedAttributes& attributes)
{
    const ICustomWidgetFactory* pFactory = m_Factory.Get();
    std::unique_ptr<ICustomWidget> pWidget(pFactory ? pFactory->CreateWidget(attributes) : nullptr);
    return pWidget != nullptr;
}

} // namespace Vantry::AppEngine

/*
 * Turns one custom tag of a skin document into a hosted widget. The pre-parse pass creates a
 * temporary widget and connects it once, so that the ids it asks for are recorded. The build pass
 * creates the real one, wraps it, queues its link command on the model factory and hands it to the
 * handler with a size. Both passes use the same factory and return false when it makes no widget.
 */
#include "Vantry/AppEngine/SkinUI/CCustomWidgetParser.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/SkinUI/CCustomWidgetWrapper.h"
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
    if (!m_pHandler)
        return false;
    m_pHandler->ApplyTextAttributes(attributes, false);
    const ICustomWidgetFactory* pFactory = m_Factory.Get();
    ICustomWidget* pWidget = pFactory ? pFactory->CreateWidget(attributes) : nullptr;
    if (!pWidget)
        return false;
    auto* pWrapper = new CCustomWidgetWrapper(pWidget);
    CSkinModelFactory& modelFactory = m_pHandler->GetModelFactory();
    modelFactory.AddLinkCommand(new CCustomWidgetConnect(modelFactory, *pWrapper));

    // -1 means no size was given, and the drawer's own size then fills in. With width 200 in the
    // skin and a drawer reporting 120 by -1, the result is 200 by -1: the height flag is set and
    // natural is false.
    int width = GetIntAttribute(attributes, "width", -1);
    int height = GetIntAttribute(attributes, "height", -1);
    int naturalWidth = 0;
    int naturalHeight = 0;
    if (ICustomWidgetDrawer* pDrawer = pWidget->GetDrawer())
    {
        naturalWidth = pDrawer->GetWidth();
        naturalHeight = pDrawer->GetHeight();
    }
    if (width == -1)
        width = naturalWidth;
    if (height == -1)
        height = naturalHeight;
    const bool natural = naturalWidth != -1 && naturalHeight != -1;
    // The wrapper belongs to the skin's widgets from here on; the model disconnects it.
    m_pHandler->InsertWidget(pWrapper, attributes, pWidget->GetMouseHandler() != nullptr, Core::C2DSize(width, height),
                             width == -1, height == -1, natural, true);
    modelFactory.GetSkinModel().AddDisconnectable(pWrapper, 0);
    return true;
}

bool CCustomWidgetParser::OnPreParseElementStart(const Containers::IConstNamedAttributes& attributes)
{
    if (m_pHandler)
        m_pHandler->NoteDragDropIds(attributes);
    const ICustomWidgetFactory* pFactory = m_Factory.Get();
    ICustomWidget* pWidget = pFactory ? pFactory->CreateWidget(attributes) : nullptr;
    if (!pWidget)
        return false;
    if (!m_pHandler)
    {
        delete pWidget;
        return true;
    }
    // The wrapper owns the widget, so both end with this scope. The connection refers to the
    // wrapper and must be declared after it.
    CCustomWidgetWrapper wrapper(pWidget);
    CPreProGuiConnect connection(m_pHandler->GetModelFactory(), wrapper);
    // Messages are silenced for this trial connection.
    Core::IMessageLog* pPrevious = pWidget->SetMessageLog(nullptr);
    pWidget->Connect(connection);
    pWidget->Disconnect();
    pWidget->SetMessageLog(pPrevious);
    return true;
}

} // namespace Vantry::AppEngine

/*
 * Puts freshly made widgets into the skin being built. A windowless widget either becomes a child
 * of the current light container or is wrapped in a native adapter of its own; a text box goes
 * straight down the native path. On both routes the attributes are applied first, then the layout
 * cell is made, and last the widget's context is pushed, so that nested elements find it as their
 * parent.
 */
#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/AppEngine/SkinUI/WidgetLayoutPlacement.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// Red sits in the lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255. The top byte is
// ignored.
Graphics::RGBColor ColorFromPacked(std::uint32_t packed)
{
    Graphics::RGBColor color;
    color.red = static_cast<std::uint8_t>(packed & 0xFF);
    color.green = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
    color.blue = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
    return color;
}

} // namespace

bool CSkinUIElementsHandler::InsertWidget(GUI::ILightWidget* pWidget, const IConstNamedAttributes& attributes,
                                          bool mouseSensitive, const Core::C2DSize& size, bool widthNotGiven,
                                          bool heightNotGiven, bool useSize, bool registerWidget)
{
    if (!pWidget)
        return false;
    const SWindowContext top = GetCurrentWindowContext();
    GUI::ILightWidget* pHost = top.pLightContainer;
    // A light widget needs a light container to live in. Without one, or when the attributes or
    // the handler's state rule out a windowless widget, it gets a native adapter.
    const bool native = pHost == nullptr || AttributeEquals(attributes, "system_widget", "true") ||
                        !m_State.lightWidgetsAllowed ||
                        (AttributeEquals(attributes, "opengl", "true") && m_State.windowContext.openGL == 0);

    bool result = true;
    if (!native)
    {
        // "buffered" hides "anti_flicker" when both are present, even if "buffered" is false.
        const char* pBufferName = attributes.GetValue("buffered") ? "buffered" : "anti_flicker";
        if (IsAttributeTrue(attributes, pBufferName))
            pWidget->SetCaching(true);
        if (const char* pBlendMode = attributes.GetValue("blend_mode"))
            pWidget->SetBlendMode(ParseBlendMode(pBlendMode));
        // Both steps run and their answers are joined at the end, so a failed property does not
        // keep the widget from getting its cell and its place in the host.
        const bool exposed = ExposeWidgetProperties(*this, *pWidget, attributes, nullptr);
        const bool made = CreateLightWidgetLayoutCell(*this, *pWidget, attributes, size, widthNotGiven, heightNotGiven,
                                                      useSize) != nullptr;
        pHost->AddChild(pWidget, true, GetCurrentLayoutContext().pLastLight);
        if (registerWidget)
            m_pSkinData->AddLightWidget(pWidget);
        SLayoutContext layout = GetCurrentLayoutContext();
        // Nested elements start a new row of siblings, so the last light widget of the outer level
        // must not carry over.
        layout.pLastLight = nullptr;
        PushWidgetContext(SWindowContext{top.pWindow, top.pNativeParent, pWidget, 0}, layout);
        result = exposed && made;
    }
    else
    {
        auto* pAdapter = new GUI::CLightWidgetAdapter(pWidget, registerWidget);
        // Handed over before the steps that can fail, so the skin data has the adapter whatever
        // they answer.
        m_pSkinData->AddNativeWidget(pAdapter);
        const bool applied = ApplyNativeWidgetAttributes(*this, *pAdapter, attributes);
        // A drag source has to receive the mouse, so it is sensitive by default; an explicit false
        // in "mouse_sensitive" still wins below.
        if (attributes.GetValue("drag_source_ids"))
            mouseSensitive = true;
        const bool placed =
            PlaceWidgetAdapter(*this, *pAdapter, *pWidget, attributes, size, widthNotGiven, heightNotGiven, useSize);
        result = applied && placed;
    }

    // The flag only chooses the default: a sensitive widget stays so unless the attribute is
    // false, another becomes so only if it is true.
    if (mouseSensitive)
        pWidget->SetMouseSensitive(!IsAttributeFalse(attributes, "mouse_sensitive"));
    else
        pWidget->SetMouseSensitive(IsAttributeTrue(attributes, "mouse_sensitive"));
    return result;
}

bool CSkinUIElementsHandler::ReadTextBoxAttributes(GUI::CTextEditBoxBase& box, const IConstNamedAttributes& attributes)
{
    box.SetTextColor(ColorFromPacked(GetCurrentTextColor()));
    box.SetBackgroundColor(GetColorAttribute(attributes, "background_color", box.GetBackgroundColor()));
    // "background_color" colours both states first; "background_edit_color" must come after it to
    // override the edit state alone.
    box.SetBackgroundEditColor(GetColorAttribute(attributes, "background_color", box.GetBackgroundEditColor()));
    box.SetBackgroundEditColor(GetColorAttribute(attributes, "background_edit_color", box.GetBackgroundEditColor()));
    box.SetBordered(!IsAttributeFalse(attributes, "show_edges"));
    box.SetFont(&GetCurrentFont().font);
    box.SetChangeOnType(IsAttributeTrue(attributes, "change_on_type"));
    const bool applied = ApplyNativeWidgetAttributes(*this, box, attributes);
    const Core::C2DSize size(GetIntAttribute(attributes, "width", 100), GetIntAttribute(attributes, "height", 20));
    // The box keeps its explicit size, 100 by 20 by default, and is queued for opening if it is
    // not created yet.
    const bool placed = PlaceNativeWidget(*this, box, attributes, size, false, false, true, true);
    return applied && placed;
}

} // namespace Vantry::AppEngine

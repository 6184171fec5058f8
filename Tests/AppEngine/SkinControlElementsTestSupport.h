#pragma once

// Control elements of skins under test: small documents "<SKIN>" + model + "<HOST>" + body +
// "</HOST></SKIN>" parsed by a handler over real graphic resources, with the windowless widgets
// going into the fixture's light widget, PNG files written into the fixture's folder, and a
// "PROBE" element that notes the layout cell it stands in.

#include "SkinWidgetTestSupport.h"

#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/Layout/CBaseGroupLayoutCell.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SkinControlTest {

using Texts = std::vector<std::string>;

// What a PROBE element saw of the layout cell and the widget it stands in.
struct SProbedCell
{
    // The cell's requested size.
    Vantry::Core::C2DSize size;
    // The size of the graphics of the widget it stands in, while the element is built.
    Vantry::Core::C2DSize graphics;
    bool fitWidth = false;
    bool fitHeight = false;
    // The native widget that receives the nested native widgets.
    Vantry::GUI::IWidget* pNative = nullptr;
};

class CControlElementsFixture : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    CControlElementsFixture()
    {
        pHandler =
            std::make_unique<Vantry::AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData, &realResources,
                                                                        nullptr);
        Element(
            "SKIN",
            [this](const Vantry::Containers::IConstNamedAttributes& attributes) {
                return Handler().BeginModelRoot(attributes, false);
            },
            [this] { return Handler().ExecutePostOpenCommands(); });
        Element(
            "HOST",
            [this](const Vantry::Containers::IConstNamedAttributes& attributes) {
                Handler().ApplyTextAttributes(attributes, false);
                Handler().PushWidgetContext({pHostWindow, pHostNative, pHostLight, 0}, {});
                return true;
            },
            [this] {
                Handler().PopWidgetContext();
                Handler().PopTextState();
                return true;
            });
        Element("PROBE", [this](const Vantry::Containers::IConstNamedAttributes&) {
            SProbedCell probed;
            if (auto* pCell = dynamic_cast<Vantry::Layout::CBaseGroupLayoutCell*>(Handler().GetCurrentLayoutCell()))
            {
                probed.size = pCell->GetRequestedSize();
                probed.fitWidth = pCell->GetFitWidth();
                probed.fitHeight = pCell->GetFitHeight();
            }
            probed.pNative = Handler().GetCurrentWindowContext().pNativeParent;
            if (Vantry::GUI::ILightWidget* pWidget = Handler().GetCurrentWindowContext().pLightContainer)
                probed.graphics = pWidget->GetGraphics().GetSize();
            probes.push_back(probed);
            return true;
        });
    }
    // The widgets let go of the model's objects before the model is emptied.
    ~CControlElementsFixture() override
    {
        skinData.Reset();
        skinData.GetSkinModel().Clear();
        pHandler.reset();
    }

    // Lets go of everything built, for another document.
    void Restart()
    {
        skinData.Reset();
        skinData.GetSkinModel().Clear();
        light.RemoveAllChildren();
        probes.clear();
        log.Clear();
    }

    // The document around the body; the ids are referenced as the pre-parse pass would.
    bool Build(const std::string& body, const std::string& model = "", const Texts& referenced = {})
    {
        for (const std::string& id : referenced)
            Reference(id.c_str());
        const std::string document = "<SKIN>" + model + "<HOST>" + body + "</HOST></SKIN>";
        return parser.ParseString(document.c_str());
    }

    // A PNG of the size in the fixture folder, filled with the colour (ARGB, premultiplied);
    // with alpha below 255 the file has an alpha channel.
    void WritePng(const std::string& name, int width, int height, std::uint32_t argb = 0xFF808080)
    {
        const bool alpha = (argb >> 24) != 0xFF;
        cairo_surface_t* pSurface =
            cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
        cairo_t* pCairo = cairo_create(pSurface);
        cairo_set_source_rgba(pCairo, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                              (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
        cairo_set_operator(pCairo, CAIRO_OPERATOR_SOURCE);
        cairo_paint(pCairo);
        cairo_destroy(pCairo);
        cairo_surface_write_to_png(pSurface, (folder + "/" + name).c_str());
        cairo_surface_destroy(pSurface);
    }

    // The i-th windowless widget built, as the type.
    template <class W>
    W* Built(std::size_t i = 0)
    {
        std::vector<Vantry::GUI::ILightWidget*> children;
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(light.GetChildren());
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            children.push_back(pChildren->GetValue());
        return i < children.size() ? dynamic_cast<W*>(children[i]) : nullptr;
    }

    Texts Errors() const { return Messages(0); }

    Vantry::GUI::CResourcesManager realResources;
    Vantry::GUI::IWindow* pHostWindow = nullptr;
    Vantry::GUI::IWidget* pHostNative = nullptr;
    Vantry::GUI::ILightWidget* pHostLight = &light;
    std::vector<SProbedCell> probes;
};

} // namespace SkinControlTest

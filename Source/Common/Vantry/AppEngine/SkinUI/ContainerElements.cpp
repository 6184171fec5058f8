// The generic containers of a skin: plain and coloured widgets, script canvases, extra windows
// and nested skins, with the window content step and the nested-skin pre-parse.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CScriptCanvasGraphics.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CGUISubSkinLightWidget.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/CSubSkinPersistentData.h"
#include "Vantry/AppEngine/SkinUI/CWindowController.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/AppEngine/SkinUI/WidgetStatePublisher.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/Core/TReturnCommand.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageGroupBox.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/IBitmap.h"

#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {


// "width" and "height" in skin units; a missing or negative size is not given (0).
struct SContainerSize
{
    Core::C2DSize size;
    // The flags tell an explicit 0 from a missing value, since both leave 0 in the size.
    bool widthGiven = false;
    bool heightGiven = false;
};

SContainerSize ReadContainerSize(const IConstNamedAttributes& attributes)
{
    SContainerSize result{Core::C2DSize(0, 0)};
    // The default of -1 lets a missing attribute and a negative one fail the same test. A width of
    // 200 without a height gives the size (200, 0) with widthGiven true and heightGiven false.
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    result.widthGiven = width >= 0;
    result.heightGiven = height >= 0;
    result.size = Core::C2DSize(result.widthGiven ? width : 0, result.heightGiven ? height : 0);
    return result;
}

// The parts of the running parser's state a nested skin takes over.
int NestedParserStateFlags(const IConstNamedAttributes& attributes)
{
    using State = CSkinParser::CPublicState;
    // Paths are handed over in every case; variables, templates and defines come along unless
    // their attribute reads as false, so leaving the attribute out imports them.
    int flags = State::kPaths;
    if (!IsAttributeFalse(attributes, "import_variables"))
        flags |= State::kVariables;
    if (!IsAttributeFalse(attributes, "import_templates"))
        flags |= State::kTemplates;
    if (!IsAttributeFalse(attributes, "import_defines"))
        flags |= State::kDefines;
    return flags;
}

const char* NonEmpty(const char* pText)
{
    // Turns an empty text into null so that callers need only one test for "not given".
    return pText && *pText ? pText : nullptr;
}

} // namespace

// Shared last step of the container elements: inserts the widget and then sizes its graphics.
// Insertion has to come first, because it pushes the layout cell whose scale the size depends on.
bool CSkinUIElementsHandler::InsertContainerWidget(GUI::ILightWidget* pWidget, const IConstNamedAttributes& attributes)
{
    const SContainerSize size = ReadContainerSize(attributes);
    const bool inserted =
        InsertWidget(pWidget, attributes, false, size.size, !size.widthGiven, !size.heightGiven, true, true);
    // With only one dimension given the graphics keep their size, as the other one is not known
    // here.
    if (size.widthGiven && size.heightGiven)
    {
        // The scale at the widget's own cell, now the top of the layout-cell stack.
        const double factor = GetScaling() * GetCurrentScaleFactor();
        // At a factor of 1.5, a size of 101 x 50 gives 151.5 x 75, which is rounded to 152 x 75
        // pixels.
        pWidget->GetGraphics().SetSize(Core::C2DSize(RoundSkinValue(size.size.GetWidth() * factor),
                                                     RoundSkinValue(size.size.GetHeight() * factor)));
    }
    return inserted;
}

bool CSkinUIElementsHandler::OnWidgetStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    Graphics::I2DGraphics* pGraphics = nullptr;
    // The mere presence of the attribute selects the colour drawer, with black as the fallback
    // colour. Without it the widget draws nothing and serves purely as a container.
    if (attributes.GetValue("background_color"))
        pGraphics = new Graphics::CColorDrawer(
            GetColorAttribute(attributes, "background_color", Graphics::RGBColor(0, 0, 0)), true);
    else
        pGraphics = new Graphics::C2DEmptyGraphics();
    return InsertContainerWidget(new GUI::LightWidgets::CGraphicsLightWidget(pGraphics, true), attributes);
}

bool CSkinUIElementsHandler::OnImageGroupBoxStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pBox = new DataModel::GUIWidgets::CGUIImageGroupBox();
    DataModel::GUIWidgets::CImageGroupBoxGraphics& graphics = pBox->GetGroupBoxGraphics();
    // The order of the suffixes is the piece index used below, row by row: 0 is the top left, 4
    // the centre and 8 the bottom right.
    static const char* const kPieceSuffixes[] = {"_top_left", "_top",         "_top_right", "_left",        "_center",
                                                 "_right",    "_bottom_left", "_bottom",    "_bottom_right"};
    for (int piece = 0; piece < 9; ++piece)
    {
        Graphics::ISharedBitmap* pImage = nullptr;
        Graphics::ISharedBitmap* pMask = nullptr;
        const bool alpha = LoadImageWithMasks(*this, attributes, {"image", kPieceSuffixes[piece]}, pImage, pMask);
        // Both bitmaps are owned only for this turn of the loop; the graphics are given references
        // to them, and these handles are released before the next piece.
        const std::unique_ptr<Graphics::ISharedBitmap> image(pImage);
        const std::unique_ptr<Graphics::ISharedBitmap> mask(pMask);
        // A piece without an image is left unset, so a box may define only some of its nine
        // pieces.
        if (!image)
            continue;
        if (alpha)
            graphics.SetPieceAlphaImage(piece, *image, mask.get(), 255);
        else
            graphics.SetPieceImage(piece, *image, mask.get());
    }
    if (IsAttributeTrue(attributes, "stretch"))
        graphics.SetEdgeDrawMode(2);
    return InsertContainerWidget(pBox, attributes);
}

// Builds a widget whose drawing is done by a script command. The script must compile before
// anything is inserted; the model then owns the command, and the canvas merely uses it.
bool CSkinUIElementsHandler::OnCanvasStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    IAppScriptEngine* pEngine = m_ModelFactory.GetScriptEngine();
    // A missing engine is logged, yet the element counts as handled, whereas an empty script below
    // makes it fail.
    if (!pEngine)
    {
        LogMessage(Core::IMessageLog::kError, "No script engine available, cannot use script canvas.");
        return true;
    }
    const char* pScript = NonEmpty(attributes.GetValue("render_script"));
    if (!pScript)
    {
        LogMessage(Core::IMessageLog::kError, "render_script attribute is empty");
        return false;
    }
    m_ModelFactory.AddIdList(attributes.GetValue("requires"));
    // The module is requested before the command is created from the script.
    pEngine->RequireModule("Vn::Graphics");
    Core::ICommand* pCommand = pEngine->CreateCommand(pScript, attributes.GetValue("id"),
                                                      m_pParser->GetCurrentFilePath(),
                                                      m_pParser->GetCurrentLineNumber() - 1);
    if (!pCommand)
        return false;
    ISkinModel& model = m_ModelFactory.GetSkinModel();
    // From here on the model destroys the command, so the early return above is the only exit
    // after CreateCommand without an owner to set up.
    model.TakeOwnership(new Core::TDestroyAdapter<Core::ICommand>(pCommand));
    auto* pCanvas = new CScriptCanvasGraphics(pCommand, IsAttributeTrue(attributes, "mouse_sensitive"),
                                              IsAttributeTrue(attributes, "script_handles_opacity"));
    // The scale at the enclosing cell, before the canvas gets its own.
    pCanvas->SetDrawingScale(GetScaling() * GetCurrentScaleFactor());
    // The command goes with the model: the canvas must not run it afterwards.
    model.AddDisconnectable(pCanvas, 0);
    auto* pWidget = new GUI::LightWidgets::CGraphicsLightWidget(pCanvas, true);
    const bool result = InsertContainerWidget(pWidget, attributes);
    const char* pId = NonEmpty(attributes.GetValue("id"));
    // For the id "view" the action is named "view.Invalidate". It is made only when the skin
    // refers to that name; without an id the text stays empty and nothing is published.
    const std::string invalidate = pId ? std::string(pId) + ".Invalidate" : std::string();
    if (invalidate.empty() || !m_ModelFactory.GetReferencedIds().Contains(invalidate.c_str()))
        return result;
    // Lets the rest of the skin ask for a redraw of the whole canvas widget by triggering the
    // action.
    auto* pAction =
        new DataModel::Objects::CAction(new Core::TCommand<GUI::CLightWidget>(pWidget, &GUI::CLightWidget::InvalidateAll));
    pAction->GetDescription().SetName("Invalidate");
    // The registration stands left of &&, so it is carried out even if the insertion reported a
    // failure.
    return model.AddDisconnectableAction(invalidate.c_str(), pAction, &m_ModelFactory.GetReferencedIds(), 1) && result;
}

bool CSkinUIElementsHandler::BeginWindowContent(GUI::CGenericWindow& window, const IConstNamedAttributes& attributes)
{
    // SetupWindow comes first because it may push the controller's open list; the steps below then
    // run with that list on top.
    const bool result = SetupWindow(*this, window, attributes);
    PushLayoutCellEntry(nullptr);
    // A window that already exists needs no command to open it.
    if (!window.IsCreated())
        QueueOpenWindowCommand(&window);
    // Makes the window the current context, with no light container yet, so that the content
    // widget built next goes directly into it.
    PushWidgetContext(SWindowContext{&window, nullptr, nullptr, 0}, SLayoutContext{});
    return result;
}

// Common path of both window elements: create the window, attach its controller, then build one
// content widget from a derived attribute set. The flag decides whether that content is a plain
// widget or a nested skin.
bool CSkinUIElementsHandler::BuildWindow(const IConstNamedAttributes& attributes, bool nestedSkin)
{
    ApplyTextAttributes(attributes, true);
    auto* pWindow = new GUI::CGenericWindow();
    // The skin's model owns the window: it goes when the model is cleared, after the controller
    // let go of it.
    m_ModelFactory.GetSkinModel().TakeOwnership(new Core::TDestroyAdapter<GUI::CGenericWindow>(pWindow));
    bool result = ReadWindowFlags(*pWindow, attributes);
    // Runs even when reading the flags failed, so the contexts are pushed in either case; the
    // failure is kept in the result.
    result = BeginWindowContent(*pWindow, attributes) && result;
    // The content gets attributes of its own, derived from the window's. They live only until this
    // function returns, so the start handlers below must finish reading them during the call.
    Containers::CNamedAttributes content;
    MakeWindowContentAttributes(content, attributes, !nestedSkin);
    return (nestedSkin ? OnOrbixWidgetStart(content) : OnWidgetStart(content)) && result;
}

bool CSkinUIElementsHandler::OnWindowStart(const IConstNamedAttributes& attributes)
{
    return BuildWindow(attributes, false);
}

bool CSkinUIElementsHandler::OnOrbixWindowStart(const IConstNamedAttributes& attributes)
{
    return BuildWindow(attributes, true);
}

// Builds a nested skin in two layers: an ordinary container widget, then inside it the light
// widget that loads the other skin. Loading is only queued here, and the source, load switch and
// loaded state are published for the containing skin.
bool CSkinUIElementsHandler::OnOrbixWidgetStart(const IConstNamedAttributes& attributes)
{
    // This makes the container the current context, which the lookup of pLightContainer below
    // relies on.
    if (!OnWidgetStart(attributes))
        return false;
    // A skin that is itself nested passes on its parent's skin data, so deeper levels share the
    // same host.
    ISkinUI* pHost = m_pParentSkinData ? m_pParentSkinData : m_pSkinData;
    std::unique_ptr<CSkinParser::CPublicState> pParserState(
        CSkinParser::CreatePublicState(m_pParser, NestedParserStateFlags(attributes)));
    auto* pNested = new CGUISubSkinLightWidget(pHost, m_pResources, CaptureHandlerState(*this), pParserState.get());
    // The parser state is destroyed as soon as the widget is constructed, so the widget can't hold
    // on to the pointer it was given.
    pParserState.reset();
    pNested->SetBaseFolder(attributes.GetValue("root_path"));
    if (pNested->SetElementSource(NonEmpty(attributes.GetValue("src")), NonEmpty(attributes.GetValue("innerORBIX"))))
    {
        // Read only when the element names a source. An absent attribute leaves loading enabled.
        pNested->SetLoadEnabled(!IsAttributeFalse(attributes, "load_enabled"));
        // Loading waits until after the opening, through LoadOnOpen, instead of taking place
        // during this parse.
        AddPostOpenCommand(
            new Core::TReturnCommand<CGUISubSkinLightWidget, bool>(pNested, &CGUISubSkinLightWidget::LoadOnOpen));
    }
    ISkinModel& model = m_ModelFactory.GetSkinModel();
    // Registered with the model so that the nested widget is disconnected along with it.
    model.AddDisconnectable(pNested, 0);
    if (GUI::ILightWidget* pContainer = GetCurrentWindowContext().pLightContainer)
        pContainer->AddChild(pNested, false, nullptr);

    bool result = true;
    // The publisher gathers the outcome of the publications below, which is read once through
    // GetResult. Without an id nothing is published, and the element still succeeds.
    CWidgetStatePublisher publisher(*this, attributes);
    if (publisher.HasId())
    {
        using DataModel::Objects::eParamTypeBoolean;
        // The function passed in builds the property object when the publisher calls it. Getter,
        // setter and change event together make the source both readable and writable, so a new
        // value can replace the nested skin's source.
        publisher.PublishString("src", pNested->GetFileSource(),
                                [pNested]
                                {
                                    return new CSubSkinString(pNested, &CGUISubSkinLightWidget::GetFileSource,
                                                              &CGUISubSkinLightWidget::SetFileSource,
                                                              &pNested->GetFileSourceChangedEvent());
                                },
                                false);
        publisher.PublishString("innerORBIX", pNested->GetStringSource(),
                                [pNested]
                                {
                                    return new CSubSkinString(pNested, &CGUISubSkinLightWidget::GetStringSource,
                                                              &CGUISubSkinLightWidget::SetStringSource,
                                                              &pNested->GetStringSourceChangedEvent());
                                },
                                false);
        SPublishedParam loadEnabled{"Load Enabled", eParamTypeBoolean, 0.0, 1.0, "Disabled;Enabled"};
        loadEnabled.readsInfo = false;
        // The starting value comes from the widget, so it reflects the "load_enabled" attribute
        // handled above.
        publisher.Publish("load_enabled", loadEnabled,
                          pNested->IsLoadEnabled() ? 1.0 : 0.0, false,
                          [pNested]
                          {
                              return new CSubSkinBoolParam(pNested, &CGUISubSkinLightWidget::IsLoadEnabled,
                                                           &CGUISubSkinLightWidget::SetLoadEnabled);
                          });
        SPublishedParam loaded{"Loaded", eParamTypeBoolean, 0.0, 1.0, "Not loaded;Loaded"};
        loaded.readsInfo = false;
        // Starts at 0 because loading has only been queued. The parameter gets a getter and an
        // event but no setter: it follows the nested skin's open state and can't change it.
        publisher.Publish("loaded", loaded, 0.0, true,
                          [pNested]
                          {
                              return new CSkinWidgetBoolParam(pNested, &ISkinWidget::IsOpen,
                                                              &pNested->GetOpenChangedEvent());
                          });
        result = publisher.GetResult();
        // Persistence needs an id to name the property, and it is set up only after the
        // publications above succeeded.
        if (result && IsAttributeTrue(attributes, "persistent"))
        {
            // For the id "fx" the property is named "fx.persistent_data".
            const std::string id = std::string(attributes.GetValue("id")) + ".persistent_data";
            auto* pWrapper = new CSubSkinPersistentWrapper(pNested);
            const bool read = m_ModelFactory.ReadObjectInfoAttributes(pWrapper->GetDescription(), attributes, nullptr);
            const bool added = model.AddCustomProperty(id.c_str(), pWrapper, nullptr, 1);
            // Only a wrapper the model accepted is registered for disconnection, which removes its
            // listeners from the nested widget.
            if (added)
                model.AddDisconnectable(pWrapper, 0);
            m_ModelFactory.AddPersistentId(id.c_str());
            result = read && added;
        }
    }
    m_pSkinData->AddLightWidget(pNested);
    return result;
}

// Collects the identifiers a nested skin uses from its container, so that the objects behind them
// are made in the build pass. If this skin's model is named "main" and the nested skin refers to
// "main.gain", then "gain" is added to the references here. An unnamed model passes null instead
// of a name.
bool CSkinUIElementsHandler::PreParseNestedSkin(const IConstNamedAttributes& attributes)
{
    const char* pSource = NonEmpty(attributes.GetValue("src"));
    const char* pText = NonEmpty(attributes.GetValue("innerORBIX"));
    // An element without any source has nothing to collect and is not an error.
    if (!pSource && !pText)
        return true;
    ISkinUI* pHost = m_pParentSkinData ? m_pParentSkinData : m_pSkinData;
    std::unique_ptr<CSkinParser::CPublicState> pParserState(
        CSkinParser::CreatePublicState(m_pParser, NestedParserStateFlags(attributes)));
    // A temporary widget serves for the parse alone. It is destroyed on return, so its identifiers
    // have to be copied before that; the build pass creates another widget.
    CGUISubSkinLightWidget nested(pHost, m_pResources, CaptureHandlerState(*this), pParserState.get());
    pParserState.reset();
    nested.SetBaseFolder(attributes.GetValue("root_path"));
    // When both are given, the file is parsed and the inner text ignored. A failed parse copies no
    // identifiers.
    if (!(pSource ? nested.PreParseFile(pSource, m_pLog) : nested.PreParseString(pText, m_pLog)))
        return false;
    // "<model name>.x" of the nested skin is x of this skin's model.
    nested.GetNestedModel().GetReferencedIds().CopyTo(m_ModelFactory.GetReferencedIds(),
                                                      NonEmpty(m_ModelFactory.GetSkinModel().GetName()), nullptr);
    return true;
}

} // namespace Vantry::AppEngine

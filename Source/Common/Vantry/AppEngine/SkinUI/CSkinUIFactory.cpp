/*
 * Turns a SKIN element into a populated skin widget in two parses of the same source. The first
 * pass sets the scale define and names the model; the second builds the background, places the
 * host widget, and lets the handler fill in the content. Parser events reach the factory through
 * small command objects that call back into it, so control goes from Load to the parser, then to
 * BuildSkinRoot at the opening tag and OnSkinEnd at the closing one. Both share the handler's
 * state and context stacks, and the members that BuildSkinRoot sets tell OnSkinEnd how many levels
 * to pop and what to publish.
 */
#include "Vantry/AppEngine/SkinUI/CSkinUIFactory.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CCustomWidgetParser.h"
#include "Vantry/AppEngine/SkinUI/ISkinWidget.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/AppEngine/SkinUI/WidgetLayoutPlacement.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/CoreUtilities/FormatDoubleText.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CImageGraphics.h"
#include "Vantry/Layout/IGroupLayoutCell.h"
#include "Vantry/Layout/ILayoutCell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

namespace {

constexpr const char* kSkinElement = "SKIN";
constexpr const char* kLoadFailed = "Fatal error: skin loading failed";
// The language version of this engine, announced to every skin it loads.
constexpr const char* kEngineLanguageVersion = "2.7";


// Binds the SKIN start event to a factory method chosen at registration, so the same class serves
// OnSkinPreParse in the first pass and BuildSkinRoot in the second. The factory is held by plain
// pointer and must outlive every call to Execute.
class CSkinStartCommand : public CSkinParser::IStartCommand
{
public:
    using Operation = bool (CSkinUIFactory::*)(const IConstNamedAttributes&);

    CSkinStartCommand(CSkinUIFactory* pFactory, Operation operation) : m_pFactory(pFactory), m_Operation(operation) {}
    bool Execute(const IConstNamedAttributes& attributes) override { return (m_pFactory->*m_Operation)(attributes); }

private:
    CSkinUIFactory* m_pFactory;
    Operation m_Operation;
};

// Registered for the building pass only; the pre-parse installs a start command and has nothing to
// close.
class CSkinEndCommand : public CSkinParser::IEndCommand
{
public:
    explicit CSkinEndCommand(CSkinUIFactory* pFactory) : m_pFactory(pFactory) {}
    bool Execute() override { return m_pFactory->OnSkinEnd(); }

private:
    CSkinUIFactory* m_pFactory;
};

// Clears the skin's right-click action when the skin closes.
class CResetRightClickCommand : public Core::ICommand
{
public:
    explicit CResetRightClickCommand(ISkinWidget* pWidget) : m_pWidget(pWidget) {}
    void Execute() override { m_pWidget->ConnectRightClickAction(nullptr); }

private:
    ISkinWidget* m_pWidget;
};

// The leading number of the text; false when none or when it is not finite.
bool ReadFiniteNumber(const char* pText, double& value)
{
    // strtod stops at the first character that doesn't belong to the number, so "50%" reads as 50.
    // When nothing was converted, pEnd still equals pText. On failure value is left alone, which
    // lets callers preset their default.
    char* pEnd = nullptr;
    const double read = std::strtod(pText, &pEnd);
    if (pEnd == pText || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace

// Reads an opacity as a fraction or a percentage and limits it to 0..1. "0.4" gives 0.4 and "40%"
// gives 40 / 100 = 0.4, but "40" without the sign is taken as 40 and clamped to 1. Null or
// unreadable text gives 1, fully opaque.
double ReadWindowOpacity(const char* pText)
{
    if (!pText)
        return 1.0;
    double value = 1.0;
    // The percent sign may stand anywhere in the text. The preset of 100 makes an unreadable
    // percentage come out as 1, the same default as in the other branch.
    if (std::strchr(pText, '%'))
    {
        double percent = 100.0;
        ReadFiniteNumber(pText, percent);
        value = percent / 100.0;
    }
    else
        ReadFiniteNumber(pText, value);
    return std::clamp(value, 0.0, 1.0);
}

CSkinUIFactory::CSkinUIFactory(Core::IMessageLog* pLog, CSkinParser* pParser, ISkinWidget* pSkinWidget,
                               GUI::IResourcesManager* pResources, ISkinUI* pParentSkinData)
    : m_pLog(pLog)
    , m_pParser(pParser)
    , m_pSkinWidget(pSkinWidget)
    , m_pHandler(std::make_unique<CSkinUIElementsHandler>(pLog, pParser, &pSkinWidget->GetSkinUI(), pResources,
                                                          pParentSkinData))
{
    // Build registers the SKIN commands and element handlers again, because it resets the parser
    // first.
    ResetHandlerState();
    m_pHandler->RegisterElement(kSkinElement, new CSkinStartCommand(this, &CSkinUIFactory::BuildSkinRoot),
                                new CSkinEndCommand(this));
    m_pHandler->RegisterElementHandlers();
}

CSkinUIFactory::~CSkinUIFactory()
{
    ResetHandlerState();
    // Destroys the handler while the factory's other members still exist, whatever order they are
    // declared in.
    m_pHandler.reset();
}

// The two flags count extra levels on the handler's stacks, so they must be cleared together with
// the handler; a flag left set would make OnSkinEnd pop a level that is no longer there.
void CSkinUIFactory::ResetHandlerState()
{
    m_pHandler->Reset();
    m_pHandler->SetState(CSkinUIElementsHandler::CHandlerState());
    m_bExtraStatePushed = false;
    m_bExtraContextPushed = false;
}

// The tag is not checked against earlier ones here, and the result is always true. The owned flag
// is passed on to the parser object that wraps the factory.
bool CSkinUIFactory::RegisterCustomWidgetFactory(const char* pTag, const ICustomWidgetFactory* pFactory, bool owned)
{
    m_pHandler->AddCustomWidgetParser(new CCustomWidgetParser(pTag, pFactory, owned, m_pHandler.get()));
    return true;
}

// First pass. The result is kept in m_bPreParsed so that a following Load can go straight to
// Build. A null source counts as a failed parse.
bool CSkinUIFactory::PreParse(const char* pSource, bool file)
{
    m_pParser->Reset();
    m_pParser->SetRootElementName(kSkinElement);
    m_pLog->Log(Core::IMessageLog::kInfo, file ? "Pre-Parsing the model..." : "Pre-Parsing the skin...", 0);
    m_pHandler->RegisterPreParseHandlers();
    m_pParser->SetElementStartHandler(kSkinElement,
                                      new CSkinStartCommand(this, &CSkinUIFactory::OnSkinPreParse));
    // Has to come before the parse, since the parser can only apply defines it already holds.
    m_pHandler->GetModelFactory().ExportDefinesToParser();
    m_bPreParsed = pSource && (file ? m_pParser->ParseFile(pSource) : m_pParser->ParseString(pSource));
    return m_bPreParsed;
}

// Second pass, which creates the widgets and model objects. The parser reset drops the pre-parse
// setup, so the root name, handlers and defines are all supplied again before parsing starts.
bool CSkinUIFactory::Build(const char* pSource, bool file, CModelState* pInitialState)
{
    m_pLog->Log(Core::IMessageLog::kInfo, file ? "Parsing the skin..." : "Parsing the string...", 0);
    m_pParser->Reset();
    m_pParser->SetRootElementName(kSkinElement);
    m_pHandler->RegisterElementHandlers();
    m_pHandler->RegisterElement(kSkinElement, new CSkinStartCommand(this, &CSkinUIFactory::BuildSkinRoot),
                                new CSkinEndCommand(this));
    CSkinModelFactory& modelFactory = m_pHandler->GetModelFactory();
    ChooseScriptEngines(pSource, file);
    modelFactory.ExportDefinesToParser();
    // The initial state is lent for the length of the parse only. It is taken back right after, on
    // failure too, so the model factory doesn't keep a pointer to the caller's object.
    modelFactory.SetModelState(pInitialState);
    const bool parsed = pSource && (file ? m_pParser->ParseFile(pSource) : m_pParser->ParseString(pSource));
    modelFactory.SetModelState(nullptr);
    // The pre-parse is used up whether or not the build worked, so the next Load runs its own.
    m_bPreParsed = false;
    if (!parsed)
        m_pLog->Log(Core::IMessageLog::kError, kLoadFailed, 0);
    return parsed;
}

// Decides which script engines the skin may use, before any of its elements are read. A file asks
// the skin data's IsTrustedFile, and gets false when the skin UI is not a CGUISkinData; a string
// uses m_bTrustedString. Without a target model the choice is between the full and the sandboxed
// factory. With one, the container keeps its own factory and only the withheld flag is set.
void CSkinUIFactory::ChooseScriptEngines(const char* pSource, bool file)
{
    CSkinModelFactory& modelFactory = m_pHandler->GetModelFactory();
    const auto* pSkinData = dynamic_cast<const CGUISkinData*>(&m_pSkinWidget->GetSkinUI());
    const bool trusted = file ? pSkinData != nullptr && pSkinData->IsTrustedFile(pSource) : m_bTrustedString;
    if (ISkinModel* pContainer = modelFactory.GetTargetModel())
    {
        // The container's factory, read without changing it.
        IAppScriptEngineFactory* pEngines = pContainer->SetScriptEngineFactory(nullptr);
        // The setter hands back the former factory, so the container has none until this line
        // restores it. Nothing that needs the container's engines may run in between.
        pContainer->SetScriptEngineFactory(pEngines);
        const auto* pFull = dynamic_cast<const AppEngineAngelScript::CASAppScriptEngineFactory*>(pEngines);
        // Engines are withheld only when the flag is false and the container offers the full
        // profile. A container with a sandboxed factory withholds nothing, and neither does one
        // whose factory is of another type.
        modelFactory.SetScriptEnginesWithheld(
            !trusted && pFull != nullptr && pFull->GetProfile() == AngelScriptEngine::CASEngine::EProfile::kFull);
        return;
    }
    modelFactory.SetScriptEngineFactory(trusted ? &AppEngineAngelScript::CASAppScriptEngineFactory::GetFullFactory()
                                                : &AppEngineAngelScript::CASAppScriptEngineFactory::GetSandboxedFactory());
}

// Runs both passes, or just the second after a successful PreParseSkinFile or PreParseSkinString.
// Only the success of that pass is remembered, not its source, so the caller must load the same
// source it pre-parsed. Build logs its own failure, hence the separate message here for the first
// pass.
bool CSkinUIFactory::Load(const char* pSource, bool file, CModelState* pInitialState)
{
    if (!m_bPreParsed && !PreParse(pSource, file))
    {
        m_pLog->Log(Core::IMessageLog::kError, kLoadFailed, 0);
        m_bPreParsed = false;
        return false;
    }
    return Build(pSource, file, pInitialState);
}

bool CSkinUIFactory::LoadSkinFile(const char* pPath, CModelState* pInitialState)
{
    return Load(pPath, true, pInitialState);
}

bool CSkinUIFactory::LoadSkinString(const char* pText, CModelState* pInitialState)
{
    return Load(pText, false, pInitialState);
}

bool CSkinUIFactory::PreParseSkinFile(const char* pPath)
{
    return PreParse(pPath, true);
}

bool CSkinUIFactory::PreParseSkinString(const char* pText)
{
    return PreParse(pText, false);
}

// Product of the two scales: a scaling of 2 with a current scale factor of 1.5 gives 3.
double CSkinUIFactory::GetEffectivePixelScale() const
{
    return m_pHandler->GetScaling() * m_pHandler->GetCurrentScaleFactor();
}

// Runs at the opening SKIN tag of the first pass, so the define exists before the elements inside
// are reached. Without an id the model keeps the name it has.
bool CSkinUIFactory::OnSkinPreParse(const IConstNamedAttributes& attributes)
{
    Core::CCharString scale;
    CoreUtilities::FormatDoubleText(GetEffectivePixelScale(), scale, true);
    m_pParser->SetDefine("PIXEL_SCALE_FACTOR", scale.GetString());
    // The model takes its name from the skin's id.
    if (const char* pId = attributes.GetValue("id"))
        m_pHandler->GetModelFactory().GetSkinModel().SetName(pId);
    return true;
}

void CSkinUIFactory::ReadHeader(const IConstNamedAttributes& attributes)
{
    // A missing attribute becomes an empty string, so the setters below never receive null.
    auto text = [&](const char* pName)
    {
        const char* pValue = attributes.GetValue(pName);
        return pValue ? pValue : "";
    };
    // The two switches have opposite defaults: info must be turned on explicitly, warnings must be
    // turned off explicitly.
    m_pSkinWidget->SetShowInfo(IsAttributeTrue(attributes, "show_info"));
    m_pSkinWidget->SetShowWarnings(!IsAttributeFalse(attributes, "show_warnings"));
    m_pSkinWidget->SetName(text("name"));
    m_pSkinWidget->SetAuthor(text("author"));
    m_pSkinWidget->SetComment(text("comment"));
    m_pSkinWidget->SetEngineLanguageVersion(kEngineLanguageVersion);
    m_pSkinWidget->SetLanguageVersion(text("language_version"));
}

// Handles three cases: no attribute removes the widget's action, an empty one installs a plain
// CAction, and an id connects the action of that name.
bool CSkinUIFactory::ReadRightClickAction(const IConstNamedAttributes& attributes, bool& hasRightClick)
{
    hasRightClick = m_pSkinWidget->GetRightClickAction() != nullptr;
    const char* pId = attributes.GetValue("right_click_action");
    if (!pId)
    {
        m_pSkinWidget->SetRightClickAction(nullptr, false);
        return true;
    }
    if (!*pId)
        m_pSkinWidget->SetRightClickAction(new DataModel::Objects::CAction(), true);
    else
    {
        // The action is named by id rather than by pointer, so hasRightClick is set directly
        // instead of being read back from the widget.
        m_pHandler->GetModelFactory().AddConnectCommand<ISkinWidget, DataModel::Objects::IConstAction>(
            m_pSkinWidget, &ISkinWidget::ConnectRightClickAction, pId);
        hasRightClick = true;
    }
    m_pSkinWidget->GetSkinUI().AddCloseCommand(new CResetRightClickCommand(m_pSkinWidget));
    return true;
}

// Picks the background: an image if one loads, else a colour, else empty graphics. A whole skin
// without a colour is painted black, while a nested one gets the empty graphics. The size is
// changed only by an image that isn't repeated.
bool CSkinUIFactory::ReadBackground(const IConstNamedAttributes& attributes, bool wholeSkin, Core::C2DSize& size,
                                    bool& fixedSize)
{
    Graphics::ISharedBitmap* pImage = nullptr;
    Graphics::ISharedBitmap* pMask = nullptr;
    LoadImageWithMasks(*m_pHandler, attributes, {"background_image"}, pImage, pMask);
    // Both bitmaps are owned here from this point and deleted on return; either may be null.
    const std::unique_ptr<Graphics::ISharedBitmap> image(pImage);
    const std::unique_ptr<Graphics::ISharedBitmap> mask(pMask);
    fixedSize = false;
    Graphics::I2DGraphics* pGraphics = nullptr;
    if (image)
    {
        auto* pImageGraphics = new Graphics::CImageGraphics();
        pImageGraphics->SetImage(*image, mask.get());
        pImageGraphics->SizeToImage();
        const bool repeat = IsAttributeTrue(attributes, "repeat");
        if (repeat)
            pImageGraphics->SetDrawMode(Graphics::CImageGraphics::kDrawRepeat);
        if (IsAttributeTrue(attributes, "stretch"))
            pImageGraphics->SetDrawMode(Graphics::CImageGraphics::kDrawStretch);
        // An unrepeated image fixes the skin's size, so a 400x300 picture gives 400x300. A
        // repeated one can cover any area and leaves size and fixedSize as they were.
        if (!repeat)
        {
            size = pImageGraphics->GetImageSize();
            fixedSize = true;
        }
        pGraphics = pImageGraphics;
    }
    else if (attributes.GetValue("background_color") || wholeSkin)
        pGraphics = new Graphics::CColorDrawer(
            GetColorAttribute(attributes, "background_color", Graphics::RGBColor{0, 0, 0}), true);
    else
        pGraphics = new Graphics::C2DEmptyGraphics(true, true);
    m_pSkinWidget->SetBackgroundGraphics(pGraphics);
    return true;
}

// Places the skin's native widget, or failing that its light widget, in the handler's current
// layout. With neither, nothing is inserted and that step counts as a success.
bool CSkinUIFactory::Host(const IConstNamedAttributes& attributes, const Core::C2DSize& size, bool useSize,
                          bool hasRightClick, CSkinUIElementsHandler::CHandlerState& newState)
{
    const bool lightMode = !IsAttributeFalse(attributes, "light_mode");
    newState.lightWidgetsAllowed = lightMode;
    // An axis is fitted to the content only if nothing sets its size. With no width, no height and
    // no fixed image both axes fit; width="300" on a hosted skin makes useSize true, so neither
    // does.
    const bool fitWidth = !attributes.GetValue("width") && !useSize;
    const bool fitHeight = !attributes.GetValue("height") && !useSize;
    GUI::ICreatableWidget* pNative = m_pSkinWidget->GetNativeWidget();
    bool result = true;
    if (pNative)
    {
        if (lightMode && !IsAttributeTrue(attributes, "system_widget"))
        {
            // The native widget takes the place of the skin with no size of its own, and the
            // skin's content goes below its root light widget.
            m_bExtraStatePushed = true;
            // Together these flags make OnSkinEnd pop one more state and one more context,
            // matching the additional level this branch creates around the content.
            m_bExtraContextPushed = true;
            const Containers::CNamedAttributes none;
            result = CreateWidgetLayoutCell(*m_pHandler, *pNative, none, Core::C2DSize(0, 0), true, true,
                                            false) != nullptr;
            // The contexts are local copies, changed and then pushed, so the enclosing level is
            // unaltered when OnSkinEnd pops back to it. The last-widget pointers are cleared
            // because no widget has been placed under the new parent yet.
            CSkinUIElementsHandler::SWindowContext window = m_pHandler->GetCurrentWindowContext();
            window.pNativeParent = pNative;
            window.pLightContainer = m_pSkinWidget->GetLightWidget();
            window.openGL = 0;
            CSkinUIElementsHandler::SLayoutContext layout = m_pHandler->GetCurrentLayoutContext();
            layout.pLastNative = nullptr;
            layout.pLastLight = nullptr;
            m_pHandler->PushWidgetContext(window, layout);
            auto* pContent =
                new GUI::LightWidgets::CGraphicsLightWidget(new Graphics::C2DEmptyGraphics(true, false), true);
            // The call stands before && so that it runs even after an earlier failure, which is
            // still remembered. Other combined results in this file are ordered the same way.
            result = m_pHandler->InsertWidget(pContent, attributes, false, size, fitWidth, fitHeight, useSize,
                                              true) &&
                     result;
        }
        else
        {
            // Only a native widget that is a CWidget takes these attributes; any other goes
            // straight to placement.
            if (auto* pWidget = dynamic_cast<GUI::CWidget*>(pNative))
                result = ApplyNativeWidgetAttributes(*m_pHandler, *pWidget, attributes);
            result = PlaceNativeWidget(*m_pHandler, *pNative, attributes, size, fitWidth, fitHeight, useSize, false) &&
                     result;
        }
    }
    else if (GUI::ILightWidget* pLight = m_pSkinWidget->GetLightWidget())
        result = m_pHandler->InsertWidget(pLight, attributes, hasRightClick, size, fitWidth, fitHeight, useSize,
                                          false);

    // True for a whole skin, which has no root container yet: its cell becomes the root that
    // nested skins later find. newState, including the light_mode choice, is applied only here, so
    // a nested skin goes on with its host's state.
    if (Layout::IGroupLayoutCell* pCell = m_pHandler->GetCurrentLayoutCell();
        pCell && !m_pHandler->GetCurrentState().pRootContainer)
    {
        pCell->EnableLayout(false, false);
        newState.pRootContainer = pCell;
        newState.windowContext = m_pHandler->GetCurrentWindowContext();
        m_pHandler->SetState(newState);
    }
    return result;
}

// Adds the window parameters to the model, each only if its id is referenced.
bool CSkinUIFactory::PublishWindowObjects(const IConstNamedAttributes& attributes, double initialOpacity)
{
    CSkinModelFactory& modelFactory = m_pHandler->GetModelFactory();
    ISkinModel& model = modelFactory.GetSkinModel();
    ISkinModelExposure& ids = modelFactory.GetReferencedIds();
    bool result = true;
    // An object of this name that the skin's own model already made is kept, which is why this
    // must run after the MODEL elements.
    if (ids.Contains("window.opacity") && !model.GetObjects().Find("window.opacity"))
    {
        auto* pParam = new CSkinWidgetDoubleParam(m_pSkinWidget, &ISkinWidget::GetDimLevel, &ISkinWidget::SetDimLevel);
        CParamInfo& info = pParam->GetDescription();
        info.SetName("Window Opacity");
        // The attributes are read after the name, so they can replace it, and before the type,
        // range and default, which are therefore fixed by the code.
        result = modelFactory.ReadPrefixedObjectInfo(info, attributes, "window.opacity");
        info.SetType(DataModel::Objects::eParamTypeReal);
        info.SetMin(0.0);
        info.SetMax(1.0);
        info.SetDefault(initialOpacity);
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.2f", false, "{value}"), true);
        result = model.AddParam("window.opacity", pParam, &ids, 1) && result;
    }
    if (ids.Contains("window.loaded"))
    {
        // A read-only parameter. It is given the widget's open-changed event because the value
        // changes with the window and not through the parameter.
        auto* pParam = new CSkinWidgetBoolParam(m_pSkinWidget, &ISkinWidget::IsOpen,
                                              &m_pSkinWidget->GetOpenChangedEvent());
        CParamInfo& info = pParam->GetDescription();
        info.SetName("Window Loaded");
        info.SetType(DataModel::Objects::eParamTypeBoolean);
        info.SetMin(0.0);
        info.SetMax(1.0);
        info.SetDefault(0.0);
        // The texts are picked by value: 0 shows "Not loaded" and 1 shows "Loaded", which matches
        // the range above.
        info.SetValueToText(new DataModel::Objects::CEnumToText("Not loaded;Loaded", 0), true);
        result = model.AddConstParam("window.loaded", pParam, &ids, 1) && result;
    }
    return result;
}

// Builds everything that belongs to the SKIN tag itself, before its child elements are read. The
// right-click action and background come before Host, which needs their results; a failing step is
// recorded but doesn't stop the later ones.
bool CSkinUIFactory::BuildSkinRoot(const IConstNamedAttributes& attributes)
{
    m_bExtraStatePushed = false;
    m_bExtraContextPushed = false;
    // A whole skin has no default cell; a nested one stands in its host's cell.
    const bool wholeSkin = m_pHandler->GetCurrentState().pRootContainer == nullptr;
    bool result = m_pHandler->BeginModelRoot(attributes, false);
    m_pHandler->ApplyTextAttributes(attributes, m_bResetFont);
    ReadHeader(attributes);

    // The comparison is case-sensitive, and any other text gives 0. Without the attribute the
    // widget's priority is not touched.
    if (const char* pPriority = attributes.GetValue("refresh_priority"))
        m_pSkinWidget->SetRefreshPriority(std::strcmp(pPriority, "normal") == 0 ? 1
                                          : std::strcmp(pPriority, "high") == 0 ? 2
                                                                                 : 0);

    bool hasRightClick = false;
    result = ReadRightClickAction(attributes, hasRightClick) && result;

    Core::C2DSize size(0, 0);
    bool fixedSize = false;
    result = ReadBackground(attributes, wholeSkin, size, fixedSize) && result;

    // -1 marks a dimension that was not given.
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    GUI::IWidgetBase* pHost = m_pSkinWidget->GetNativeWidget();
    if (!pHost)
        pHost = m_pSkinWidget->GetLightWidget();
    bool useSize = fixedSize;
    if (pHost && (width != -1 || height != -1))
    {
        const double divisor = GetEffectivePixelScale();
        // Converts the host's size to skin units. With scaling 2 and a current scale factor of 2
        // the divisor is 4 and the factor 2 / 4 = 0.5, so an 800x600 host gives 400x300;
        // width="500" then makes it 500x300. The missing dimension thus comes from the host and
        // not from the background image. A divisor of zero or less gives 0x0 instead of a division
        // by zero.
        const double factor = divisor > 0.0 ? m_pHandler->GetScaling() / divisor : 0.0;
        const Core::C2DSize hostSize = pHost->GetSize();
        size = Core::C2DSize(RoundSkinValue(hostSize.GetWidth() * factor), RoundSkinValue(hostSize.GetHeight() * factor));
        if (divisor <= 0.0)
            size = Core::C2DSize(0, 0);
        if (width != -1)
            size.SetWidth(width);
        if (height != -1)
            size.SetHeight(height);
        useSize = true;
    }

    // A nested skin is about to add to its host's root container, so layout is switched off there
    // first, as Host does for a new root.
    if (!wholeSkin)
        m_pHandler->GetCurrentState().pRootContainer->EnableLayout(false, false);

    // Copied before Host inserts anything; Host then amends the copy and decides whether to apply
    // it.
    CSkinUIElementsHandler::CHandlerState newState = m_pHandler->GetState();
    result = Host(attributes, size, useSize, hasRightClick, newState) && result;

    double initialOpacity = 1.0;
    const char* pOpacity = attributes.GetValue("window.opacity");
    // A missing or empty attribute leaves the widget's current dim level alone, and the published
    // default stays 1.
    if (pOpacity && *pOpacity)
    {
        initialOpacity = ReadWindowOpacity(pOpacity);
        m_pSkinWidget->SetDimLevel(initialOpacity);
    }

    // The window's objects are published at the end of the element, once the skin's own MODEL
    // elements have made theirs and before the model is linked.
    m_bPublishWindowObjects = wholeSkin;
    // OnSkinEnd is called without attributes, so the opacity and a copy of the attributes are kept
    // in members until then.
    m_InitialOpacity = initialOpacity;
    if (wholeSkin)
        m_SkinAttributes.CopyFrom(attributes);
    return result;
}

// Undoes the levels opened for the skin: one context and one state, or two of each when Host put
// the content below a native widget's light widget. The window objects are published after that.
bool CSkinUIFactory::OnSkinEnd()
{
    m_pHandler->PopWidgetContext();
    if (m_bExtraContextPushed)
        m_pHandler->PopWidgetContext();
    m_pHandler->PopElementState();
    if (m_bExtraStatePushed)
        m_pHandler->PopElementState();
    m_bExtraContextPushed = false;
    m_bExtraStatePushed = false;
    bool result = true;
    if (m_bPublishWindowObjects)
        result = PublishWindowObjects(m_SkinAttributes, m_InitialOpacity);
    // Cleared along with the copied attributes, so a later closing tag can't publish this skin's
    // objects again.
    m_bPublishWindowObjects = false;
    m_SkinAttributes.Clear();
    // Post-open commands run last, when the window objects are already in the model, and they run
    // even if publishing failed.
    return m_pHandler->ExecutePostOpenCommands() && result;
}

} // namespace Vantry::AppEngine

/*
 * Connects the element names of a skin document to the builder methods behind them and keeps the
 * state that those builders share. A static table pairs a name with a start and an end method, and
 * RegisterElement wraps both so that a record of pushes stays open from before the start until
 * after the end. The push and pop methods work on one deque per kind of state and consult that
 * record, while the GetCurrent methods read the top of a deque or, menu items excepted, fall back
 * to m_State. BeginModelRoot has to come before the elements and ExecutePostOpenCommands after
 * them, since the second pops the open list that the first pushed.
 */
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"

#include "Vantry/AppEngine/GUIActions/CLaunchFileDialogAction.h"
#include "Vantry/AppEngine/GUIActions/CLaunchFolderSelectDialogAction.h"
#include "Vantry/AppEngine/GUIActions/CLaunchObjectLoadDialogAction.h"
#include "Vantry/AppEngine/GUIActions/COpenURLAction.h"
#include "Vantry/AppEngine/GUIActions/CSaveObjectAction.h"
#include "Vantry/AppEngine/GUIActions/CShowMessageBoxAction.h"
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"
#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/ISkinWidgetOpenList.h"
#include "Vantry/AppEngine/SkinUI/CCustomWidgetParser.h"
#include "Vantry/AppEngine/SkinUI/TOpenWindowCommand.h"
#include "Vantry/Core/TArgReturnCommand.h"
#include "Vantry/Core/TReturnCommand.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Layout/CTableLayoutCell.h"
#include "Vantry/Layout/IGroupLayoutCell.h"

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

// CFontEntry and CHandlerState

CSkinUIElementsHandler::CFontEntry::CFontEntry() : font(&Graphics::GetFontManager(), Graphics::GetDefaultFontDescription())
{
}

CSkinUIElementsHandler::CFontEntry::CFontEntry(const Graphics::IFontDescription& description, std::int32_t mode)
    : font(&Graphics::GetFontManager(), description), sizeMode(mode)
{
}

// Copies the other entry's description into this entry's own font object instead of assigning the
// font itself. CHandlerState's assignment, SetState and CaptureHandlerState move fonts in the same
// way.
CSkinUIElementsHandler::CFontEntry& CSkinUIElementsHandler::CFontEntry::operator=(const CFontEntry& other)
{
    if (this != &other)
    {
        font.SetDescription(other.font.GetDescription());
        sizeMode = other.sizeMode;
    }
    return *this;
}

CSkinUIElementsHandler::CHandlerState::CHandlerState()
    : font(&Graphics::GetFontManager(), Graphics::GetDefaultFontDescription())
{
    // Whatever weight and underline the default description carries, a fresh state starts regular
    // and not underlined. A default CFontEntry makes no such correction, so the two can differ.
    font.GetDescription().SetWeight(Graphics::kFontWeightRegular);
    font.GetDescription().SetUnderline(false);
}

CSkinUIElementsHandler::CHandlerState& CSkinUIElementsHandler::CHandlerState::operator=(const CHandlerState& other)
{
    // A state assigned to itself is left alone, so the font is not given its own description
    // again.
    if (this == &other)
        return *this;
    pRootContainer = other.pRootContainer;
    pInsertionPoint = other.pInsertionPoint;
    pTable = other.pTable;
    pCurrentRow = other.pCurrentRow;
    windowContext = other.windowContext;
    layoutContext = other.layoutContext;
    p3DView = other.p3DView;
    // A plain copy keeps the last ended 3D object in the state. SetState differs: it puts that
    // value into the handler's m_pLastEnded3DObject and leaves the field in m_State as it was.
    pLastEnded3DObject = other.pLastEnded3DObject;
    pParentOpenList = other.pParentOpenList;
    font.SetDescription(other.font.GetDescription());
    fontSizeMode = other.fontSizeMode;
    escapement = other.escapement;
    textColor = other.textColor;
    lightWidgetsAllowed = other.lightWidgetsAllowed;
    return *this;
}

// The element wrappers: the start opens the element's record, the end closes it once the
// element's own end has run.

class CSkinUIElementsHandler::CElementStart : public virtual IStartCommand
{
public:
    CElementStart(CSkinUIElementsHandler* pHandler, IStartCommand* pStart) : m_pHandler(pHandler), m_pStart(pStart) {}

    bool Execute(const IConstNamedAttributes& attributes) override
    {
        // The record must exist before the wrapped start runs, because NotePush counts into the
        // innermost record. Opened later, the element's pushes would be charged to the enclosing
        // element, whose end would then pop too much.
        m_pHandler->OpenElementRecord();
        // A missing start counts as success. The record stays open when the start fails, and the
        // element's end closes it.
        return m_pStart ? m_pStart->Execute(attributes) : true;
    }

private:
    CSkinUIElementsHandler* m_pHandler;
    std::unique_ptr<IStartCommand> m_pStart;
};

class CSkinUIElementsHandler::CElementEnd : public virtual IEndCommand
{
public:
    CElementEnd(CSkinUIElementsHandler* pHandler, IEndCommand* pEnd) : m_pHandler(pHandler), m_pEnd(pEnd) {}

    bool Execute() override
    {
        // The end runs while the record is still open, so its pops are checked against it and
        // IsElementMarked can still read the marks. The result is held back until the record is
        // closed, so a failing end also gives back what the start pushed.
        const bool result = m_pEnd ? m_pEnd->Execute() : true;
        m_pHandler->CloseElementRecord();
        return result;
    }

private:
    CSkinUIElementsHandler* m_pHandler;
    std::unique_ptr<IEndCommand> m_pEnd;
};

// Construction and registration

CSkinUIElementsHandler::CSkinUIElementsHandler(Core::IMessageLog* pLog, CSkinParser* pParser, ISkinUI* pSkinData,
                                               GUI::IResourcesManager* pResources, ISkinUI* pParentSkinData)
    : m_pParser(pParser)
    , m_pLog(pLog)
    , m_pResources(pResources)
    , m_ModelFactory(pLog, pParser, &pSkinData->GetModel(), nullptr)
    , m_pSkinData(pSkinData)
    , m_pParentSkinData(pParentSkinData)
{
    // The factory is first built on the skin's own model, so pSkinData must not be null. With a
    // parent, the target is switched before any handler is registered.
    if (m_pParentSkinData)
        m_ModelFactory.SetTargetModel(&m_pParentSkinData->GetModel());
    m_ModelFactory.SetSkinUI(m_pSkinData);
    Reset();
    RegisterGUIActions();
    // No custom widget parser can have been added yet, so this pass covers the model factory's
    // elements and the built-in table. Tags added later through AddCustomWidgetParser need another
    // call of RegisterElementHandlers.
    RegisterElementHandlers();
}

CSkinUIElementsHandler::~CSkinUIElementsHandler()
{
    // Reset comes first, while the members it touches are still whole. The stacks hold raw
    // pointers, so emptying them destroys no cell, table or menu item.
    Reset();
    m_pDefaultTooltipFont.reset();
    m_CustomWidgetParsers.clear();
    m_PostOpenCommands.clear();
    m_RootLayoutCells.clear();
}

const std::vector<CSkinUIElementsHandler::SElementEntry>& CSkinUIElementsHandler::GetElementTable()
{
    // The element builders, each at its place in the registration order.
    using H = CSkinUIElementsHandler;
    // Built once, at the first call, and then shared by all handlers, which works because the
    // entries hold member pointers and not bound objects. An entry with a null end, such as
    // LOAD_FONT, still gets an end wrapper from RegisterElement, so its record is closed like the
    // others.
    static const std::vector<SElementEntry> table = {
        {"LOAD_FONT", &H::OnLoadFontStart, nullptr},
        {"COLUMN", &H::OnColumnStart, &H::OnCellEnd},
        {"ROW", &H::OnRowStart, &H::OnCellEnd},
        {"CELL", &H::OnCellStart, &H::OnCellEnd},
        {"LAYER_STACK", &H::OnLayerStackStart, &H::OnCellEnd},
        {"TABLE", &H::OnTableStart, &H::OnTableEnd},
        {"TABLE_ROW", &H::OnTableRowStart, &H::OnTableRowEnd},
        {"IMAGE_GROUP_BOX", &H::OnImageGroupBoxStart, &H::OnCommonEnd},
        {"WINDOW", &H::OnWindowStart, &H::OnWindowEnd},
        {"WIDGET", &H::OnWidgetStart, &H::OnCommonEnd},
        {"CANVAS", &H::OnCanvasStart, &H::OnCommonEnd},
        {"ORBIX_WINDOW", &H::OnOrbixWindowStart, &H::OnWindowEnd},
        {"ORBIX_WIDGET", &H::OnOrbixWidgetStart, &H::OnCommonEnd},
        {"svg", &H::OnSvgStart, &H::OnSvgEnd},
        {"TEXT", &H::OnTextStart, &H::OnCommonEnd},
        {"TEXT_FIELD", &H::OnTextFieldStart, &H::OnCommonEnd},
        {"TEXT_EDIT_BOX", &H::OnTextEditBoxStart, &H::OnCommonEnd},
        {"IMAGE", &H::OnImageStart, &H::OnCommonEnd},
        {"IMAGE_PARAM_BUTTON", &H::OnImageParamButtonStart, &H::OnCommonEnd},
        {"IMAGE_PARAM_TOGGLE_SWITCH", &H::OnImageParamToggleSwitchStart, &H::OnCommonEnd},
        {"INVISIBLE_PARAM_TOGGLE_SWITCH", &H::OnInvisibleParamToggleSwitchStart, &H::OnCommonEnd},
        {"IMAGE_PARAM_SLIDER", &H::OnImageParamSliderStart, &H::OnCommonEnd},
        {"INVISIBLE_PARAM_SLIDER", &H::OnInvisibleParamSliderStart, &H::OnCommonEnd},
        {"IMAGE_PARAM_METER", &H::OnImageParamMeterStart, &H::OnCommonEnd},
        {"IMAGE_PARAM_LINEAR_METER", &H::OnImageParamLinearMeterStart, &H::OnCommonEnd},
        {"IMAGE_PARAM_KNOB", &H::OnImageParamKnobStart, &H::OnCommonEnd},
        {"INVISIBLE_PARAM_KNOB", &H::OnInvisibleParamKnobStart, &H::OnCommonEnd},
        {"IMAGE_PARAM_MENU_BUTTON", &H::OnImageParamMenuButtonStart, &H::OnCommonEnd},
        {"INVISIBLE_PARAM_MENU_BUTTON", &H::OnInvisibleParamMenuButtonStart, &H::OnCommonEnd},
        {"XYZ_PARAM_SCRATCH_PAD", &H::OnScratchPadStart, &H::OnCommonEnd},
        {"XYZ_IMAGE_PARAM_JOYSTICK", &H::OnJoystickStart, &H::OnCommonEnd},
        {"XYZ_PARAM_CLICK_PAD", &H::OnClickPadStart, &H::OnCommonEnd},
        {"XY_PARAM_PAD", &H::OnXYParamPadStart, &H::OnCommonEnd},
        {"XY_ZOOM_SELECT_PAD", &H::OnXYZoomSelectPadStart, &H::OnCommonEnd},
        {"PARAM_TEXT", &H::OnParamTextStart, &H::OnCommonEnd},
        {"PARAM_TEXT_EDIT_BOX", &H::OnParamTextEditBoxStart, &H::OnCommonEnd},
        {"INVISIBLE_PARAM_BUTTON", &H::OnInvisibleParamButtonStart, &H::OnCommonEnd},
        {"PARAM_TEXT_CONTROL", &H::OnParamTextControlStart, &H::OnCommonEnd},
        {"PARAM_TOOLTIP", &H::OnParamTooltipStart, &H::OnTooltipEnd},
        {"TOOLTIP", &H::OnTooltipStart, &H::OnTooltipEnd},
        {"RULER", &H::OnRulerStart, &H::OnCommonEnd},
        {"COLOR_SCALE", &H::OnColorScaleStart, &H::OnCommonEnd},
        {"GRID", &H::OnGridStart, &H::OnCommonEnd},
        {"CURVE_GRAPH", &H::OnCurveGraphStart, &H::OnCommonEnd},
        {"XY_CURVES_GRAPH", &H::OnXYCurvesGraphStart, &H::OnCommonEnd},
        {"CURVE_GRID", &H::OnCurveGridStart, &H::OnCommonEnd},
        {"CURVE_XSCALE", &H::OnCurveXScaleStart, &H::OnCommonEnd},
        {"CURVE_YSCALE", &H::OnCurveYScaleStart, &H::OnCommonEnd},
        {"CURVE_OVER_TIME_COLOR_MAP", &H::OnCurveOverTimeColorMapStart, &H::OnCommonEnd},
        {"SURFACE_COLORMAP_2DPLOT", &H::OnSurfaceColorMapStart, &H::OnCommonEnd},
        {"IMAGE_ACTION_BUTTON", &H::OnImageActionButtonStart, &H::OnCommonEnd},
        {"INVISIBLE_ACTION_BUTTON", &H::OnInvisibleActionButtonStart, &H::OnCommonEnd},
        {"POPUP_MENU", &H::OnPopupMenuStart, &H::OnPopupMenuEnd},
        {"MENU_ITEM", &H::OnMenuItemStart, &H::OnMenuItemEnd},
        {"MENU_SEPARATOR", &H::OnMenuSeparatorStart, nullptr},
        {"FILE_SELECT_MENU", &H::OnFileSelectMenuStart, nullptr},
        {"VIEW_3D", &H::OnView3DStart, &H::OnView3DEnd},
        {"XY_CURVES_3D", &H::OnXYCurves3DStart, &H::On3DObjectEnd},
        {"COLOR_SURFACE_3D", &H::OnColorSurface3DStart, &H::On3DObjectEnd},
        {"GRID_3D", &H::OnGrid3DStart, &H::On3DObjectEnd},
        {"GL_OBJECT_3D", &H::OnGLObject3DStart, &H::On3DObjectEnd},
        {"COLLECTION", &H::OnCollectionStart, &H::OnCollectionEnd},
        {"FOREACH", &H::OnForEachStart, &H::OnForEachEnd},
        {"SYSTEM_PARAM_CHECKBOX", &H::OnSystemParamCheckBoxStart, &H::OnCommonEnd},
        {"SYSTEM_PARAM_DROPDOWN_LIST", &H::OnSystemParamDropDownListStart, &H::OnCommonEnd},
        {"SYSTEM_ACTION_BUTTON", &H::OnSystemActionButtonStart, &H::OnCommonEnd},
    };
    return table;
}

// The returned pointers refer to the string literals of the static table, so they stay valid after
// the vector and the handler are gone.
std::vector<const char*> CSkinUIElementsHandler::GetElementNames()
{
    std::vector<const char*> names;
    for (const SElementEntry& entry : GetElementTable())
        names.push_back(entry.pName);
    return names;
}

void CSkinUIElementsHandler::RegisterElementHandlers()
{
    m_ModelFactory.RegisterElementHandlers();
    using CStart = Core::TArgReturnCommand<CSkinUIElementsHandler, bool, const IConstNamedAttributes&>;
    using CEnd = Core::TReturnCommand<CSkinUIElementsHandler, bool>;
    // The order matters where names collide, because a later registration replaces an earlier one:
    // a built-in element wins over a model factory element of the same name, and a custom tag
    // registered below wins over both.
    for (const SElementEntry& entry : GetElementTable())
        RegisterElement(entry.pName, new CStart(this, entry.start), entry.end ? new CEnd(this, entry.end) : nullptr);
    using CCustomStart = Core::TArgReturnCommand<CCustomWidgetParser, bool, const IConstNamedAttributes&>;
    // A custom tag's start runs on its parser object, but its end is the handler's OnCommonEnd.
    // What the start pushed through the handler is therefore given back just as for a built-in
    // widget.
    for (const std::unique_ptr<CCustomWidgetParser>& pParser : m_CustomWidgetParsers)
        RegisterElement(pParser->GetTag(), new CCustomStart(pParser.get(), &CCustomWidgetParser::OnElementStart),
                        new CEnd(this, &CSkinUIElementsHandler::OnCommonEnd));
}

void CSkinUIElementsHandler::RegisterElement(const char* pName, IStartCommand* pStart, IEndCommand* pEnd)
{
    // Ownership is taken before the checks, so the early return below deletes both commands and
    // the caller never has to.
    std::unique_ptr<IStartCommand> pOwnedStart(pStart);
    std::unique_ptr<IEndCommand> pOwnedEnd(pEnd);
    if (!m_pParser || !pName || !*pName)
        return;
    // Both wrappers are registered even when a command is null. Without the end wrapper the record
    // opened by the start would stay on top, and the pushes and pops of later elements would be
    // counted against it. The wrappers keep a raw pointer to this handler, so they must not run
    // once it is destroyed.
    m_pParser->SetElementStartHandler(pName, new CElementStart(this, pOwnedStart.release()));
    m_pParser->SetElementEndHandler(pName, new CElementEnd(this, pOwnedEnd.release()));
}

void CSkinUIElementsHandler::RegisterGUIActions()
{
    // The built-in GUI actions in registration order; each factory is entered by the action's
    // own code once it exists.
    struct SGUIAction
    {
        const char* pName;
        ICustomActionFactory* (*make)();
    };
    // The lambdas capture nothing, so they convert to plain function pointers and can stand beside
    // the named factory functions in one constant table. A factory object is created in the loop
    // below, not here.
    static constexpr SGUIAction kActions[] = {
        {"DisplayFileOpenDialog",
         []() -> ICustomActionFactory* { return new GUIActions::CLaunchFileOpenDialogActionFactory; }},
        {"DisplayFileSaveDialog",
         []() -> ICustomActionFactory* { return new GUIActions::CLaunchFileSaveDialogActionFactory; }},
        {"DisplayFolderSelectDialog",
         []() -> ICustomActionFactory* { return new GUIActions::CLaunchFolderSelectDialogActionFactory; }},
        {"DisplayMessageBox", []() -> ICustomActionFactory* { return new GUIActions::CShowMessageBoxActionFactory; }},
        {"OpenUrl", []() -> ICustomActionFactory* { return new GUIActions::COpenURLActionFactory; }},
        {"OpenDirectory", []() -> ICustomActionFactory* { return new GUIActions::COpenDirectoryActionFactory; }},
        {"DisplayObjectLoadDialog",
         []() -> ICustomActionFactory* { return new GUIActions::CLaunchObjectLoadDialogActionFactory; }},
        {"DisplayObjectSaveDialog",
         []() -> ICustomActionFactory* { return new GUIActions::CLaunchObjectSaveDialogActionFactory; }},
        {"CopyObject", &GUIActions::NewCopyObjectActionFactory},
        {"PasteObject", &GUIActions::NewPasteObjectActionFactory},
        {"LoadObject", &GUIActions::NewLoadObjectActionFactory},
    };
    for (const SGUIAction& action : kActions)
        if (action.make)
            RegisterGUIActionFactory(action.pName, action.make());
    // A skin of unknown origin saves, unasked, only inside its own folder and the plug-in's
    // user folders, never into the folders refused to it (even inside those); a file the user
    // chose in a dialog stays the user's choice.
    auto* pSaveObject = new GUIActions::CSaveObjectActionFactory;
    // The lambda reads the parser and the skin data when it is called, not at registration, so a
    // root path set after construction is seen. It captures this and must not be called after the
    // handler is gone. A false result leaves both lists as they were passed in.
    pSaveObject->SetConfinementSource([this](std::vector<std::string>& folders, std::vector<std::string>& refused) {
        if (!m_ModelFactory.IsDocumentUntrusted())
            return false;
        // A null or empty root path adds no folder, so an empty string never enters the list.
        if (m_pParser && m_pParser->GetRootPath() && *m_pParser->GetRootPath())
            folders.emplace_back(m_pParser->GetRootPath());
        // The writable and refused folders come from the CGUISkinData implementation; with another
        // ISkinUI the cast gives null and the root path alone is listed. Writable roots are
        // appended to the list, whereas the refused list is replaced.
        if (const auto* pData = dynamic_cast<const CGUISkinData*>(m_pSkinData))
        {
            folders.insert(folders.end(), pData->GetWritableRoots().begin(), pData->GetWritableRoots().end());
            refused = pData->GetUnwritableRoots();
        }
        return true;
    });
    RegisterGUIActionFactory("SaveObject", pSaveObject);
}

bool CSkinUIElementsHandler::RegisterGUIActionFactory(const char* pName, ICustomActionFactory* pFactory)
{
    return m_ModelFactory.AddCustomActionFactory(pName, pFactory, true);
}

void CSkinUIElementsHandler::AddCustomWidgetParser(CCustomWidgetParser* pParser)
{
    // A null parser is ignored; otherwise the handler takes ownership. Adding does not register
    // the tag, which happens in the next RegisterElementHandlers call.
    if (pParser)
        m_CustomWidgetParsers.emplace_back(pParser);
}

void CSkinUIElementsHandler::Reset()
{
    m_LayoutCells.clear();
    m_Tables.clear();
    m_WindowContexts.clear();
    m_LayoutContexts.clear();
    m_Fonts.clear();
    m_Escapements.clear();
    m_TextColors.clear();
    m_MenuItems.clear();
    m_pCurrentPopupMenu = nullptr;
    // The records count entries of stacks that were just emptied, so they must go too. If an
    // element's end still runs afterwards, CloseElementRecord finds no record and returns.
    m_ElementRecords.clear();
    m_PostOpenCommands.clear();
    m_ModelFactory.Clean();
}

// The element records

void CSkinUIElementsHandler::OpenElementRecord()
{
    m_ElementRecords.emplace_back();
}

// Pops whatever the element pushed and its end did not take back. For example, a start that pushed
// one layout cell and one font, followed by an end that popped just the font, leaves counts of 1
// and 0, so one layout cell is popped here.
void CSkinUIElementsHandler::CloseElementRecord()
{
    if (m_ElementRecords.empty())
        return;
    // Copied, because pop_back destroys the entry. The record is removed before the leftovers are
    // popped, which is why PopRaw is used below: TakePop would now charge the enclosing element's
    // record.
    const SElementRecord record = m_ElementRecords.back();
    m_ElementRecords.pop_back();
    for (int stack = kStacksCount - 1; stack >= 0; --stack)
        for (int i = 0; i < record.counts[static_cast<std::size_t>(stack)]; ++i)
            PopRaw(static_cast<EStack>(stack));
}

// Counts the push for the innermost open element. Outside elements nothing is counted, and such an
// entry is later removed by a pop that also runs outside elements.
void CSkinUIElementsHandler::NotePush(EStack stack)
{
    if (!m_ElementRecords.empty())
        ++m_ElementRecords.back().counts[stack];
}

// Guards the enclosing elements' entries. If a start failed before it pushed a font, its count is
// 0 and the answer is false, so the font on top, which belongs to an outer element, stays. With a
// count of 2 the answer is true and 1 remains.
bool CSkinUIElementsHandler::TakePop(EStack stack)
{
    // With no element open there is nothing to check against, so the pop goes ahead; PopRaw still
    // copes with an empty stack.
    if (m_ElementRecords.empty())
        return true;
    int& count = m_ElementRecords.back().counts[stack];
    if (count == 0)
        return false;
    --count;
    return true;
}

// Removes one entry without looking at the records, and does nothing on an empty stack. Callers
// must have settled the count beforehand, through TakePop or by removing the whole record.
void CSkinUIElementsHandler::PopRaw(EStack stack)
{
    auto pop = [](auto& entries) {
        if (!entries.empty())
            entries.pop_back();
    };
    switch (stack)
    {
        case kLayoutCellsStack:
            pop(m_LayoutCells);
            break;
        case kTablesStack:
            pop(m_Tables);
            break;
        case k3DViewStack:
            pop(m_3DViews);
            break;
        case kWindowContextsStack:
            pop(m_WindowContexts);
            break;
        case kLayoutContextsStack:
            pop(m_LayoutContexts);
            break;
        case kFontsStack:
            pop(m_Fonts);
            break;
        case kEscapementsStack:
            pop(m_Escapements);
            break;
        case kTextColorsStack:
            pop(m_TextColors);
            break;
        case kMenuItemsStack:
            pop(m_MenuItems);
            break;
        case kOpenListsStack:
            pop(m_OpenLists);
            break;
        // Not a stack but the count of them; it is listed so that the switch names every
        // enumerator without a default.
        case kStacksCount:
            break;
    }
}

bool CSkinUIElementsHandler::MarkElement(EElementMark mark)
{
    if (m_ElementRecords.empty())
        return false;
    // Marks are bits and add up: setting kMarkPopupMenu (1) and then kMark3DObject (2) gives 3,
    // and IsElementMarked tests one bit of it.
    m_ElementRecords.back().marks |= mark;
    return true;
}

bool CSkinUIElementsHandler::IsElementMarked(EElementMark mark) const
{
    // While an end runs, the records of nested elements have already been closed, so the last
    // record is that of the ending element. Outside elements the answer is false.
    return !m_ElementRecords.empty() && (m_ElementRecords.back().marks & mark) != 0;
}

// The stacks

Layout::IGroupLayoutCell* CSkinUIElementsHandler::GetCurrentLayoutCell() const
{
    // A null entry on top is returned as null and does not fall back to the root container. That
    // is how a pushed null makes the next cells root cells; the state's container answers only
    // while the stack is empty.
    return m_LayoutCells.empty() ? m_State.pRootContainer : m_LayoutCells.back();
}

void CSkinUIElementsHandler::PushLayoutCellEntry(Layout::IGroupLayoutCell* pCell)
{
    m_LayoutCells.push_back(pCell);
    NotePush(kLayoutCellsStack);
}

void CSkinUIElementsHandler::PopLayoutCellEntry()
{
    if (TakePop(kLayoutCellsStack))
        PopRaw(kLayoutCellsStack);
}

void CSkinUIElementsHandler::AddRootLayoutCell(Layout::ILayoutCell* pCell)
{
    // The pointer is kept until ExecutePostOpenCommands has used it, so the cell must live that
    // long. Reset does not remove it.
    if (pCell)
        m_RootLayoutCells.push_back(pCell);
}

Layout::CTableLayoutCell* CSkinUIElementsHandler::GetCurrentTable() const
{
    return m_Tables.empty() ? m_State.pTable : m_Tables.back();
}

void CSkinUIElementsHandler::PushTable(Layout::CTableLayoutCell* pTable)
{
    m_Tables.push_back(pTable);
    NotePush(kTablesStack);
}

void CSkinUIElementsHandler::PopTable()
{
    if (TakePop(kTablesStack))
        PopRaw(kTablesStack);
}

CSkinUIElementsHandler::I3DObject* CSkinUIElementsHandler::GetCurrent3DObject() const
{
    return m_3DViews.empty() ? m_State.p3DView : m_3DViews.back();
}

void CSkinUIElementsHandler::Push3DObject(I3DObject* pObject)
{
    m_3DViews.push_back(pObject);
    NotePush(k3DViewStack);
}

void CSkinUIElementsHandler::Pop3DObject()
{
    if (TakePop(k3DViewStack))
        PopRaw(k3DViewStack);
}

CSkinUIElementsHandler::SWindowContext CSkinUIElementsHandler::GetCurrentWindowContext() const
{
    // Returned by value, so a caller may keep the context across later pushes and pops.
    return m_WindowContexts.empty() ? m_State.windowContext : m_WindowContexts.back();
}

CSkinUIElementsHandler::SLayoutContext CSkinUIElementsHandler::GetCurrentLayoutContext() const
{
    return m_LayoutContexts.empty() ? m_State.layoutContext : m_LayoutContexts.back();
}

// Returns a reference, so copy the font before the stack changes. With an empty stack the
// reference is to m_BottomFont, which is refilled from the state at each such call; the member is
// mutable because this method is const.
const CSkinUIElementsHandler::CFontEntry& CSkinUIElementsHandler::GetCurrentFont() const
{
    if (!m_Fonts.empty())
        return m_Fonts.back();
    m_BottomFont.font.SetDescription(m_State.font.GetDescription());
    m_BottomFont.sizeMode = m_State.fontSizeMode;
    return m_BottomFont;
}

double CSkinUIElementsHandler::GetCurrentEscapement() const
{
    return m_Escapements.empty() ? m_State.escapement : m_Escapements.back();
}

std::uint32_t CSkinUIElementsHandler::GetCurrentTextColor() const
{
    return m_TextColors.empty() ? m_State.textColor : m_TextColors.back();
}

CMenuItemConnect* CSkinUIElementsHandler::GetCurrentMenuItem() const
{
    // Unlike the other stacks this one has no bottom in the state, so a nested skin does not
    // inherit an open menu item.
    return m_MenuItems.empty() ? nullptr : m_MenuItems.back();
}

void CSkinUIElementsHandler::PushMenuItem(CMenuItemConnect* pItem)
{
    m_MenuItems.push_back(pItem);
    NotePush(kMenuItemsStack);
}

void CSkinUIElementsHandler::PopMenuItem()
{
    if (TakePop(kMenuItemsStack))
        PopRaw(kMenuItemsStack);
}

ISkinWidgetOpenList* CSkinUIElementsHandler::GetCurrentOpenList() const
{
    return m_OpenLists.empty() ? m_State.pParentOpenList : m_OpenLists.back();
}

void CSkinUIElementsHandler::PushOpenList(ISkinWidgetOpenList* pList)
{
    m_OpenLists.push_back(pList);
    NotePush(kOpenListsStack);
}

void CSkinUIElementsHandler::PopOpenList()
{
    if (TakePop(kOpenListsStack))
        PopRaw(kOpenListsStack);
}

// The order must match EStack. The assertion catches a changed number of stacks, but not two sizes
// that were swapped.
std::array<int, 10> CSkinUIElementsHandler::GetStackSizes() const
{
    static_assert(kStacksCount == 10, "one size per stack");
    auto size = [](const auto& entries) { return static_cast<int>(entries.size()); };
    return {size(m_LayoutCells),    size(m_Tables), size(m_3DViews),     size(m_WindowContexts),
            size(m_LayoutContexts), size(m_Fonts),  size(m_Escapements), size(m_TextColors),
            size(m_MenuItems),      size(m_OpenLists)};
}

double CSkinUIElementsHandler::GetCurrentScaleFactor() const
{
    // The cell is null when there is no root container or when a null entry is on top; the skin's
    // own pixel scale then applies.
    if (const Layout::IGroupLayoutCell* pCell = GetCurrentLayoutCell())
        return pCell->GetTotalScaling();
    return m_pSkinData->GetPixelScale();
}

void CSkinUIElementsHandler::LogMessage(int type, const char* pText) const
{
    if (m_pLog)
        m_pLog->Log(type, pText, 0);
}

// State

void CSkinUIElementsHandler::SetState(const CHandlerState& state)
{
    // Replaces the bottom of the stacks without emptying them, so entries already pushed still
    // hide the new values. The fields are copied singly because the last ended 3D object goes to
    // the handler's own member, at the end of this method.
    m_State.pRootContainer = state.pRootContainer;
    m_State.pInsertionPoint = state.pInsertionPoint;
    m_State.pTable = state.pTable;
    m_State.pCurrentRow = state.pCurrentRow;
    m_State.windowContext = state.windowContext;
    m_State.layoutContext = state.layoutContext;
    m_State.p3DView = state.p3DView;
    m_State.pParentOpenList = state.pParentOpenList;
    m_State.font.SetDescription(state.font.GetDescription());
    m_State.fontSizeMode = state.fontSizeMode;
    m_State.escapement = state.escapement;
    m_State.textColor = state.textColor;
    m_State.lightWidgetsAllowed = state.lightWidgetsAllowed;
    // The container and the table are live objects whose insertion points may have moved since the
    // state was taken. Putting them back makes the next cells and rows land at the recorded place.
    if (state.pRootContainer)
        state.pRootContainer->SetInsertionPoint(state.pInsertionPoint);
    if (state.pTable)
        state.pTable->SetRowInsertionPoint(state.pCurrentRow);
    // A switch of state, not an element's push: no element's end takes it back.
    m_LayoutContexts.push_back(state.layoutContext);
    m_pLastEnded3DObject = state.pLastEnded3DObject;
}

// Gives the state set last, brought up to date with the positions reached since, so that a later
// SetState can continue from there. CaptureHandlerState instead describes the place where the
// builder stands now, from the tops of the stacks.
CSkinUIElementsHandler::CHandlerState CSkinUIElementsHandler::GetState() const
{
    CHandlerState state(m_State);
    // PopWidgetContext writes completed siblings into the top layout context, which can be the
    // entry SetState pushed, and never into m_State. The field in m_State would therefore still
    // name the siblings from before the build.
    state.layoutContext = GetCurrentLayoutContext();
    state.pLastEnded3DObject = m_pLastEnded3DObject;
    state.pInsertionPoint = m_State.pRootContainer ? m_State.pRootContainer->GetInsertionPoint() : nullptr;
    state.pCurrentRow = m_State.pTable ? m_State.pTable->GetRowInsertionPoint() : nullptr;
    return state;
}

CSkinUIElementsHandler::CHandlerState CaptureHandlerState(const CSkinUIElementsHandler& handler)
{
    CSkinUIElementsHandler::CHandlerState state;
    state.pRootContainer = handler.GetCurrentLayoutCell();
    // The insertion point is read from the captured cell, not from the state's root container, so
    // the two fields belong together. The table and its row are paired in the same way below.
    state.pInsertionPoint = state.pRootContainer ? state.pRootContainer->GetInsertionPoint() : nullptr;
    state.pTable = handler.GetCurrentTable();
    state.pCurrentRow = state.pTable ? state.pTable->GetRowInsertionPoint() : nullptr;
    state.windowContext = handler.GetCurrentWindowContext();
    state.layoutContext = handler.GetCurrentLayoutContext();
    state.p3DView = handler.GetCurrent3DObject();
    state.pLastEnded3DObject = handler.GetLastEnded3DObject();
    // When widgets are built the captured list is never null, because the skin data's own list
    // steps in when neither the stack nor the state has one. Without widgets the field keeps its
    // null.
    if (!handler.IsNoWidget())
    {
        state.pParentOpenList = handler.GetCurrentOpenList();
        if (!state.pParentOpenList)
            state.pParentOpenList = &handler.GetSkinData().GetWidgetOpenList();
    }
    const CSkinUIElementsHandler::CFontEntry& font = handler.GetCurrentFont();
    state.font.SetDescription(font.font.GetDescription());
    state.fontSizeMode = font.sizeMode;
    state.escapement = handler.GetCurrentEscapement();
    state.textColor = handler.GetCurrentTextColor();
    // There is no stack for this flag, so nested elements cannot change it and it is handed on
    // from the state.
    state.lightWidgetsAllowed = handler.GetCurrentState().lightWidgetsAllowed;
    return state;
}

// Model root and post-open step

bool CSkinUIElementsHandler::BeginModelRoot(const IConstNamedAttributes& attributes, bool noWidget)
{
    // The result is kept rather than returned at once. The open list is pushed even after a
    // failure, so the pop in ExecutePostOpenCommands still finds its entry.
    const bool result = m_ModelFactory.CreateBuiltInObjects(attributes, noWidget);
    ISkinWidgetOpenList& openList = m_pSkinData->GetWidgetOpenList();
    openList.SetOpen(false);
    // ExecutePostOpenCommands decides by IsNoWidget whether to pop this entry, so the argument
    // given here must agree with that flag.
    if (!noWidget)
        PushOpenList(&openList);
    if (m_pParentSkinData)
        m_pSkinData->SetRefreshPriority(m_pParentSkinData->GetRefreshPriority());
    return result;
}

void CSkinUIElementsHandler::AddPostOpenCommand(Core::TIReturnCommand<bool>* pCommand)
{
    if (pCommand)
        m_PostOpenCommands.emplace_back(pCommand);
}

// Finishes a build in a fixed order: model, visibility, queued commands, layout, hand-over. A
// failed step does not stop the later ones; it only makes the final result false.
bool CSkinUIElementsHandler::ExecutePostOpenCommands()
{
    bool result = m_ModelFactory.BuildModel();
    const bool noWidget = IsNoWidget();
    if (!noWidget)
    {
        // Visibility is brought up to date before layout is enabled further down, so the layout
        // starts from cells whose visibility is current.
        if (m_State.pRootContainer)
            m_State.pRootContainer->UpdateVisibility();
        for (Layout::ILayoutCell* pCell : m_RootLayoutCells)
            pCell->UpdateVisibility();
    }

    LogMessage(Core::IMessageLog::kInfo, "Executing Post Open Commands");
    std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>> commands;
    // The queue is moved into a local vector first. A command that adds another one then does not
    // disturb the loop, and the new command waits for the next run.
    commands.swap(m_PostOpenCommands);
    // Execute stands on the left of the && so that it runs even after an earlier failure; with the
    // operands swapped, the first false would skip the remaining commands.
    for (const std::unique_ptr<Core::TIReturnCommand<bool>>& pCommand : commands)
        result = pCommand->Execute() && result;
    // Destroys the commands here, before the layout starts, instead of at the end of the method.
    commands.clear();

    if (!noWidget)
    {
        if (m_State.pRootContainer)
            m_State.pRootContainer->EnableLayout(m_bAutoLayout, true);
        std::vector<Layout::ILayoutCell*> roots;
        // Emptying the member first means that a later run does not lay out these cells again.
        // Root cells are always enabled, while the state's container above follows m_bAutoLayout.
        roots.swap(m_RootLayoutCells);
        for (Layout::ILayoutCell* pCell : roots)
            pCell->EnableLayout(true, true);
        // Takes back the list pushed by BeginModelRoot. That push was made outside an element and
        // is in no record, so this method has to run outside elements as well.
        PopOpenList();
    }
    LogMessage(Core::IMessageLog::kInfo, "Building widgets...");
    if (!noWidget)
        m_pSkinData->SetOpenListTarget(m_State.pParentOpenList);
    return result;
}

// Contexts

void CSkinUIElementsHandler::PushWidgetContext(const SWindowContext& windowContext,
                                               const SLayoutContext& layoutContext)
{
    // The two contexts are pushed as a pair and counted separately, which lets PopWidgetContext
    // take both or, after a failed start, neither.
    m_WindowContexts.push_back(windowContext);
    NotePush(kWindowContextsStack);
    m_LayoutContexts.push_back(layoutContext);
    NotePush(kLayoutContextsStack);
}

// Ends a widget and passes on to the enclosing level what the next sibling has to follow. It
// compares the ended context with the one uncovered by the pop: a changed host means that the
// element was itself a new host, an unchanged one means that it merely added children to the outer
// host.
void CSkinUIElementsHandler::PopWidgetContext()
{
    // An element whose start pushed no context leaves the surrounding ones untouched.
    if (m_WindowContexts.empty() || !TakePop(kWindowContextsStack))
        return;
    const SWindowContext ended = m_WindowContexts.back();
    m_WindowContexts.pop_back();
    // Stays all null when there is no layout context to take, so the carry-over below then changes
    // nothing.
    SLayoutContext endedLayout;
    if (!m_LayoutContexts.empty() && TakePop(kLayoutContextsStack))
    {
        endedLayout = m_LayoutContexts.back();
        m_LayoutContexts.pop_back();
    }
    // Without an enclosing layout context there is nowhere to note the siblings. SetState pushes
    // one at the bottom, so top-level widgets are noted as well.
    if (m_LayoutContexts.empty())
        return;
    SLayoutContext& top = m_LayoutContexts.back();
    const SWindowContext current = GetCurrentWindowContext();
    if (ended.pNativeParent)
    {
        // Take an enclosing native parent A. If the ended context also has A and its last native
        // child is C, C becomes the last native sibling outside. If the ended context has B
        // instead, B itself is the last sibling and its children do not matter. A null last child
        // never overwrites an earlier sibling.
        if (ended.pNativeParent == current.pNativeParent)
        {
            if (endedLayout.pLastNative)
                top.pLastNative = endedLayout.pLastNative;
        }
        else
        {
            top.pLastNative = ended.pNativeParent;
        }
        // A light container other than the enclosing one is the ended widget itself, so it becomes
        // the last light sibling. With the same container the outer value stays as it is.
        if (ended.pLightContainer && ended.pLightContainer != current.pLightContainer)
            top.pLastLight = ended.pLightContainer;
    }
    if (ended.pWindow)
    {
        // The same rule as for native parents, applied to windows: an unchanged window hands its
        // last child window outward, a new window becomes the last one itself.
        if (ended.pWindow == current.pWindow)
        {
            if (endedLayout.pLastWindow)
                top.pLastWindow = endedLayout.pLastWindow;
        }
        else
        {
            top.pLastWindow = ended.pWindow;
        }
    }
}

void CSkinUIElementsHandler::QueueOpenWindowCommand(GUI::IChildCreate* pObject)
{
    if (IsNoWidget() || !pObject)
        return;
    // Neither the stack nor the state may hold a list, in which case the command goes to the skin
    // data's own list and is not lost.
    ISkinWidgetOpenList* pList = GetCurrentOpenList();
    if (!pList)
        pList = &m_pSkinData->GetWidgetOpenList();
    const SWindowContext context = GetCurrentWindowContext();
    // The innermost host wins: with a light container, a native parent and a window all set, just
    // the light container gets a command. The host is fixed now, because the contexts will have
    // been popped by the time the command runs.
    if (context.pLightContainer)
        pList->Add(new TOpenWindowCommand<GUI::ILightWidget>(pObject, context.pLightContainer));
    else if (context.pNativeParent)
        pList->Add(new TOpenWindowCommand<GUI::IWidget>(pObject, context.pNativeParent));
    else if (context.pWindow)
        pList->Add(new TOpenWindowCommand<GUI::IWindow>(pObject, context.pWindow));
}

// The ends

bool CSkinUIElementsHandler::OnCommonEnd()
{
    // Shared by starts that may have failed part-way: each pop takes only what this element's
    // record still holds, so calling it after an incomplete start does not touch outer elements.
    PopWidgetContext();
    PopElementState();
    return true;
}

bool CSkinUIElementsHandler::OnCellEnd()
{
    PopElementState();
    return true;
}

bool CSkinUIElementsHandler::OnTableEnd()
{
    PopTable();
    PopElementState();
    return true;
}

bool CSkinUIElementsHandler::OnTableRowEnd()
{
    // Unlike OnCellEnd this makes no attempt on the layout-cell stack; a cell entry left in the
    // row's record would be popped when the record closes.
    PopTextState();
    return true;
}

bool CSkinUIElementsHandler::OnWindowEnd()
{
    if (!IsNoWidget())
        PopOpenList();
    // A window holds two levels, its content widget and the window itself, hence two calls, inner
    // level first. If the start got no further than one level, the second call finds the counts at
    // 0 and pops nothing.
    OnCommonEnd();
    OnCommonEnd();
    return true;
}

void CSkinUIElementsHandler::PopTextState()
{
    // Each stack is asked separately, so an element that pushed a colour but no font gives back
    // the colour and leaves the outer font in place.
    for (EStack stack : {kFontsStack, kEscapementsStack, kTextColorsStack})
        if (TakePop(stack))
            PopRaw(stack);
}

void CSkinUIElementsHandler::PopElementState()
{
    PopTextState();
    PopLayoutCellEntry();
}

} // namespace Vantry::AppEngine

#pragma once

#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Layout/LayoutTypes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Vantry::Containers {
class INamedAttributes;
}

namespace Vantry::DataModel::Controls {
class CActionControl;
class CCurveViewer;
class CParamControl;
class CParamTextControl;
class CParamTextViewer;
class CParamViewer;
class CParamViewerConfig;
class CStringControl;
class CStringViewer;
class CSurfaceViewer;
} // namespace Vantry::DataModel::Controls

namespace Vantry::DataModel::GUIWidgets {
class I3DObject;
}

namespace Vantry::Graphics {
class CTextDrawer;
}

namespace Vantry::GUI {
class CGenericWindow;
class CPopupMenu;
class CTextEditBoxBase;
class CTooltipBase;
class IChildCreate;
class ILightWidget;
class IResourcesManager;
class IWidget;
class IWindow;
} // namespace Vantry::GUI

namespace Vantry::Layout {
class CTableLayoutCell;
class IGroupLayoutCell;
class ILayoutCell;
class ITableLayoutRow;
} // namespace Vantry::Layout

namespace Vantry::AppEngine {

class CCustomWidgetParser;
class CMenuItemConnect;
class ISkinUI;
class ISkinWidgetOpenList;

// Builds the widgets, cells, windows and menus of the user-interface part of one ORBIX skin
// document: keeps the builder state as stacks that every element start pushes and its end pops,
// applies the text attributes, opens and closes the contexts that give each widget its host
// and its place among its siblings, queues the commands that connect widgets to model objects
// by identifier, and at the end builds the model and lays out the root cells. Runs on the
// thread that parses the skin; takes no lock.
//
// Every element registered through RegisterElement keeps a record of what its start pushed;
// while an element's end runs, the pops take only what that record holds, and what is left of
// it is popped when the end has run. A start that fails half-way (or before pushing anything)
// therefore never lets its end pop the state of the elements around it. Pushes and pops made
// outside any element (SetState, BeginModelRoot, ExecutePostOpenCommands) act on the stacks as
// they are.
class CSkinUIElementsHandler
{
public:
    using IStartCommand = CSkinParser::IStartCommand;
    using IEndCommand = CSkinParser::IEndCommand;
    using I3DObject = DataModel::GUIWidgets::I3DObject;

    // Where a new widget goes: its window, the native widget that receives native children and
    // the light widget that receives windowless children. With the OpenGL flag set, an
    // element's "opengl" no longer forces a native host.
    struct SWindowContext
    {
        GUI::IWindow* pWindow = nullptr;
        GUI::IWidget* pNativeParent = nullptr;
        GUI::ILightWidget* pLightContainer = nullptr;
        std::uint8_t openGL = 0;

        bool operator==(const SWindowContext&) const = default;
    };

    // The siblings after which the next widget goes; the flag is carried unchanged.
    struct SLayoutContext
    {
        GUI::IWindow* pLastWindow = nullptr;
        GUI::IWidget* pLastNative = nullptr;
        GUI::ILightWidget* pLastLight = nullptr;
        std::uint8_t flag = 0;

        bool operator==(const SLayoutContext&) const = default;
    };

    // A font with its size mode (1 character, 0 the other mode).
    class CFontEntry
    {
    public:
        // The process default font description.
        CFontEntry();
        CFontEntry(const Graphics::IFontDescription& description, std::int32_t mode);
        CFontEntry(const CFontEntry& other) = default;
        CFontEntry& operator=(const CFontEntry& other);
        ~CFontEntry() = default;

        Graphics::CSharedFont font;
        std::int32_t sizeMode = 0;
    };

    // The builder state of a place: the bottom of every stack, and what a nested skin or a
    // collection item inherits from the place where it stands.
    class CHandlerState
    {
    public:
        // Every pointer null, the default font at weight 400 without underline, size mode 0,
        // escapement 0, black, light widgets allowed.
        CHandlerState();
        CHandlerState(const CHandlerState& other) = default;
        CHandlerState& operator=(const CHandlerState& other);
        ~CHandlerState() = default;

        Layout::IGroupLayoutCell* pRootContainer = nullptr;
        Layout::ILayoutCell* pInsertionPoint = nullptr;
        Layout::CTableLayoutCell* pTable = nullptr;
        Layout::ITableLayoutRow* pCurrentRow = nullptr;
        SWindowContext windowContext;
        SLayoutContext layoutContext;
        I3DObject* p3DView = nullptr;
        I3DObject* pLastEnded3DObject = nullptr;
        ISkinWidgetOpenList* pParentOpenList = nullptr;
        Graphics::CSharedFont font;
        std::int32_t fontSizeMode = 0;
        double escapement = 0.0;
        // red | green << 8 | blue << 16.
        std::uint32_t textColor = 0;
        bool lightWidgetsAllowed = true;
    };
    using CHandlerStates = Core::TDynamicVector<CHandlerState, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>;

    // What an element's start did beyond its pushes; its end asks before it undoes it.
    enum EElementMark : unsigned
    {
        kMarkPopupMenu = 1u << 0,
        kMark3DObject = 1u << 1,
    };

    // None is owned; the log, parser, skin data and resources must outlive the handler. With a
    // parent skin data, the model is built into the parent's model.
    CSkinUIElementsHandler(Core::IMessageLog* pLog, CSkinParser* pParser, ISkinUI* pSkinData,
                           GUI::IResourcesManager* pResources, ISkinUI* pParentSkinData);
    ~CSkinUIElementsHandler();

    CSkinUIElementsHandler(const CSkinUIElementsHandler&) = delete;
    CSkinUIElementsHandler& operator=(const CSkinUIElementsHandler&) = delete;

    // The model factory's elements, then the user-interface elements, then the custom widget
    // tags (with the common end). Registering again replaces the earlier commands.
    void RegisterElementHandlers();
    // The pre-parse pass: the model factory's handlers, then a marker of referenced ids per
    // user-interface element, then the custom widget tags' pre-parse. No end handlers.
    void RegisterPreParseHandlers();
    // Notes "drag_source_ids" and "drop_target_ids" as id lists; with "drop_target_ids" (even
    // empty) also "alive" and the lists "dropped_file_name_string_ids" and
    // "dropped_file_path_string_ids".
    void NoteDragDropIds(const Containers::IConstNamedAttributes& attributes);
    // What one element's marker notes (defined with the markers).
    struct SPreParseRule;
    // Notes the ids the rule names in the element's attributes; true.
    bool MarkReferencedIds(const SPreParseRule& rule, const Containers::IConstNamedAttributes& attributes);
    // The drag-and-drop lists of a nested-skin element.
    bool PreParseOrbixWidget(const Containers::IConstNamedAttributes& attributes);
    // The window's content attributes, then as a nested-skin widget.
    bool PreParseOrbixWindow(const Containers::IConstNamedAttributes& attributes);
    // The names of the built-in elements in registration order.
    static std::vector<const char*> GetElementNames();
    // Registers the element's start and end (either may be null; both owned) under the name,
    // wrapped so that the element keeps the record of its pushes.
    void RegisterElement(const char* pName, IStartCommand* pStart, IEndCommand* pEnd);
    // Enters an owned factory in the model factory's built-in table; the first registration of
    // a name wins, a later factory is destroyed (false).
    bool RegisterGUIActionFactory(const char* pName, ICustomActionFactory* pFactory);
    // Appended to the list whose tags RegisterElementHandlers registers last (owned).
    void AddCustomWidgetParser(CCustomWidgetParser* pParser);
    int GetCustomWidgetParsersCount() const { return static_cast<int>(m_CustomWidgetParsers.size()); }

    // Empties every stack but the 3D-view and open-list stacks, deletes the post-open commands
    // unrun and cleans the model factory; the root cells and the state stay.
    void Reset();

    void SetState(const CHandlerState& state);
    CHandlerState GetState() const;
    // The layout enable the root container gets at the end of the build.
    void SetAutoLayoutFlag(bool flag) { m_bAutoLayout = flag; }
    bool GetAutoLayoutFlag() const { return m_bAutoLayout; }

    // The model root of a skin or of a collection item; the model factory's result.
    bool BeginModelRoot(const Containers::IConstNamedAttributes& attributes, bool noWidget);
    // Builds the model (running the connect commands), runs the post-open commands, lays out
    // the root cells and hands the widget tree over; false when a step failed.
    bool ExecutePostOpenCommands();
    // Owned; run by the next ExecutePostOpenCommands.
    void AddPostOpenCommand(Core::TIReturnCommand<bool>* pCommand);

    // The first step of every element that draws or holds text or widgets.
    void ApplyTextAttributes(const Containers::IConstNamedAttributes& attributes, bool resetFont);
    // Pops the font, escapement, colour and layout-cell stacks.
    void PopElementState();
    // Pops the font, escapement and colour stacks.
    void PopTextState();
    void PushWidgetContext(const SWindowContext& windowContext, const SLayoutContext& layoutContext);
    // Pops one window and one layout context, and tells the enclosing layout context which
    // widgets were completed.
    void PopWidgetContext();

    // A "ROW", "COLUMN", "LAYER_STACK" or "CELL": text attributes, a group cell of the layout
    // type with the element's sizes, margins and spacing, its group attributes, and its
    // insertion; false when the group attributes or the insertion failed.
    bool BeginGroupCell(const Containers::IConstNamedAttributes& attributes, Layout::ELayoutType layoutType);
    // Inserts the cell (or null) into the current layout cell with the element's placement, and
    // makes it the current layout cell. A cell inserted with no current cell is a root cell:
    // scaled by the skin's zoom, handed to the skin data and laid out at the end of the build.
    // A null entry makes the following cells root cells. False when the placement failed.
    bool PushLayoutCell(Layout::IGroupLayoutCell* pCell, const Containers::IConstNamedAttributes& attributes);

    // The container builders: plain or coloured widgets, script canvases, windows and nested
    // skins.
    bool OnWidgetStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageGroupBoxStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCanvasStart(const Containers::IConstNamedAttributes& attributes);
    bool OnWindowStart(const Containers::IConstNamedAttributes& attributes);
    bool OnOrbixWindowStart(const Containers::IConstNamedAttributes& attributes);
    bool OnOrbixWidgetStart(const Containers::IConstNamedAttributes& attributes);
    // The window's values and open list, a new root layout context and the window's own
    // widget context; false when a publication failed.
    bool BeginWindowContent(GUI::CGenericWindow& window, const Containers::IConstNamedAttributes& attributes);
    // Pre-parses the element's nested skin (file or inline text) on a temporary nested-skin
    // widget and notes the ids it refers to, without this model's name as prefix; true when
    // there is none.
    bool PreParseNestedSkin(const Containers::IConstNamedAttributes& attributes);

    // The layout element builders.
    bool OnColumnStart(const Containers::IConstNamedAttributes& attributes);
    bool OnRowStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCellStart(const Containers::IConstNamedAttributes& attributes);
    bool OnLayerStackStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTableStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTableRowStart(const Containers::IConstNamedAttributes& attributes);

    // The display element builders (axis scales, grids, curve graphs and colour maps).
    bool OnRulerStart(const Containers::IConstNamedAttributes& attributes);
    bool OnColorScaleStart(const Containers::IConstNamedAttributes& attributes);
    bool OnGridStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveGraphStart(const Containers::IConstNamedAttributes& attributes);
    bool OnXYCurvesGraphStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveGridStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveXScaleStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveYScaleStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCurveOverTimeColorMapStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSurfaceColorMapStart(const Containers::IConstNamedAttributes& attributes);

    // The font, text, image and SVG builders. "svg" records its body at its start and builds
    // its widget at its end.
    bool OnLoadFontStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSvgStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSvgEnd();
    bool OnTextStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTextFieldStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTextEditBoxStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageStart(const Containers::IConstNamedAttributes& attributes);

    // The param control builders: a drawn or invisible control bound to one param.
    bool OnImageParamButtonStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageParamToggleSwitchStart(const Containers::IConstNamedAttributes& attributes);
    bool OnInvisibleParamToggleSwitchStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageParamSliderStart(const Containers::IConstNamedAttributes& attributes);
    bool OnInvisibleParamSliderStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageParamMeterStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageParamLinearMeterStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageParamKnobStart(const Containers::IConstNamedAttributes& attributes);
    bool OnInvisibleParamKnobStart(const Containers::IConstNamedAttributes& attributes);
    bool OnImageParamMenuButtonStart(const Containers::IConstNamedAttributes& attributes);
    bool OnInvisibleParamMenuButtonStart(const Containers::IConstNamedAttributes& attributes);
    bool OnInvisibleParamButtonStart(const Containers::IConstNamedAttributes& attributes);

    // The pads, the param texts and the tooltips (whose own end does nothing).
    bool OnScratchPadStart(const Containers::IConstNamedAttributes& attributes);
    bool OnJoystickStart(const Containers::IConstNamedAttributes& attributes);
    bool OnClickPadStart(const Containers::IConstNamedAttributes& attributes);
    bool OnXYParamPadStart(const Containers::IConstNamedAttributes& attributes);
    bool OnXYZoomSelectPadStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamTextStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamTextEditBoxStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamTextControlStart(const Containers::IConstNamedAttributes& attributes);
    bool OnParamTooltipStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTooltipStart(const Containers::IConstNamedAttributes& attributes);
    bool OnTooltipEnd();

    // The action buttons, the context menus with their entries, and the system widgets.
    bool OnImageActionButtonStart(const Containers::IConstNamedAttributes& attributes);
    bool OnInvisibleActionButtonStart(const Containers::IConstNamedAttributes& attributes);
    bool OnPopupMenuStart(const Containers::IConstNamedAttributes& attributes);
    // Clears the current popup menu only when this element's start set it.
    bool OnPopupMenuEnd();
    bool OnMenuItemStart(const Containers::IConstNamedAttributes& attributes);
    // Pops the menu-item stack.
    bool OnMenuItemEnd();
    bool OnMenuSeparatorStart(const Containers::IConstNamedAttributes& attributes);
    bool OnFileSelectMenuStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSystemParamCheckBoxStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSystemParamDropDownListStart(const Containers::IConstNamedAttributes& attributes);
    bool OnSystemActionButtonStart(const Containers::IConstNamedAttributes& attributes);
    // The menu of the POPUP_MENU being built; null outside one (a single slot, not a stack).
    GUI::CPopupMenu* GetCurrentPopupMenu() const { return m_pCurrentPopupMenu; }

    // "VIEW_3D": the 3D viewer over a new scene root, which becomes the parent of the 3D objects
    // written inside it; its end pops the root (the last ended 3D object), the widget context
    // and the element state. A viewer inside a viewer is refused.
    bool OnView3DStart(const Containers::IConstNamedAttributes& attributes);
    bool OnView3DEnd();
    // The 3D objects: each inserted into the current 3D object before the last ended one (the
    // children are held, and drawn, in reverse document order) and pushed; refused outside a
    // viewer. The shared end makes the object its start pushed the last ended one and pops it.
    bool OnXYCurves3DStart(const Containers::IConstNamedAttributes& attributes);
    bool OnColorSurface3DStart(const Containers::IConstNamedAttributes& attributes);
    bool OnGrid3DStart(const Containers::IConstNamedAttributes& attributes);
    bool OnGLObject3DStart(const Containers::IConstNamedAttributes& attributes);
    bool On3DObjectEnd();
    // Whether there is a current 3D object; the error is logged when not.
    bool Has3DParent();
    // Makes the object a child of the current 3D object (which must exist), pushes it and reads
    // the common 3D attributes; false when a publication failed.
    bool Insert3DObject(I3DObject* pObject, const Containers::IConstNamedAttributes& attributes);

    // "COLLECTION" and "FOREACH": the model part starts the collection and records the content;
    // the end hands the recorded content, the state at the element and the parser's paths to a
    // new user-interface item factory, which the model part attaches to the collection. An
    // element with no content ends with true and no user-interface part.
    bool OnCollectionStart(const Containers::IConstNamedAttributes& attributes);
    bool OnCollectionEnd();
    bool OnForEachStart(const Containers::IConstNamedAttributes& attributes);
    bool OnForEachEnd();

    // Queues, on the current open list, the opening of the object in the current window
    // context's innermost host once the skin opens; nothing without a host or with the
    // no-widget flag.
    void QueueOpenWindowCommand(GUI::IChildCreate* pObject);

    // Puts a built widget into the current context: windowless in the current light-widget
    // container after its last light widget (buffering, blend mode, common properties, its cell,
    // registration with the skin data when asked), or native through an adapter made around it
    // when there is no light-widget container, the element asks for a system widget, the state
    // allows no light widgets or the element asks for OpenGL outside an OpenGL context. The
    // widget becomes the container of the nested elements. The widget is owned by its host from
    // here on. False when the common properties or the cell failed.
    bool InsertWidget(GUI::ILightWidget* pWidget, const Containers::IConstNamedAttributes& attributes,
                      bool mouseSensitive, const Core::C2DSize& size, bool widthNotGiven, bool heightNotGiven,
                      bool useSize, bool registerWidget);
    // The edit box's colours, edges, font and commit mode, its native settings and its place
    // (100 x 20 skin units unless "width" or "height" say otherwise).
    bool ReadTextBoxAttributes(GUI::CTextEditBoxBase& box, const Containers::IConstNamedAttributes& attributes);
    bool ReadTextLayoutAttributes(Graphics::CTextDrawer& drawer, const Containers::IConstNamedAttributes& attributes);
    bool ReadWindowFlags(GUI::CGenericWindow& window, const Containers::IConstNamedAttributes& attributes);
    static void MakeWindowContentAttributes(Containers::INamedAttributes& target,
                                            const Containers::IConstNamedAttributes& attributes,
                                            bool defaultsForContent);

    // Queue the connection of the target to the model object named by the attribute prefix +
    // name (for "action_id", prefix + "action" first; for a viewer configuration, always prefix
    // + "param_info_id"); the target is disconnected when the skin closes.
    void QueueConnectCommand(const char* pName, DataModel::Controls::CStringViewer& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CStringControl& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CParamTextViewer& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CParamControl& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CParamViewer& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CParamViewerConfig& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CCurveViewer& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CSurfaceViewer& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CParamTextControl& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);
    void QueueConnectCommand(const char* pName, DataModel::Controls::CActionControl& target,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix = nullptr);

    // The ends shared by the element builders; each answers true.
    // PopWidgetContext, then PopElementState.
    bool OnCommonEnd();
    // PopElementState.
    bool OnCellEnd();
    // Pops the table stack, then PopElementState.
    bool OnTableEnd();
    // PopTextState.
    bool OnTableRowEnd();
    // The window's open list (unless the no-widget flag is set), then the common end for the
    // content widget and for the window.
    bool OnWindowEnd();

    // The stacks. A top falls back to the current state's field while its stack is empty.
    Layout::IGroupLayoutCell* GetCurrentLayoutCell() const;
    // Null entries start a new root context.
    void PushLayoutCellEntry(Layout::IGroupLayoutCell* pCell);
    void PopLayoutCellEntry();
    // Kept until ExecutePostOpenCommands lays it out (not owned).
    void AddRootLayoutCell(Layout::ILayoutCell* pCell);
    const std::vector<Layout::ILayoutCell*>& GetRootLayoutCells() const { return m_RootLayoutCells; }
    Layout::CTableLayoutCell* GetCurrentTable() const;
    void PushTable(Layout::CTableLayoutCell* pTable);
    void PopTable();
    I3DObject* GetCurrent3DObject() const;
    void Push3DObject(I3DObject* pObject);
    void Pop3DObject();
    I3DObject* GetLastEnded3DObject() const { return m_pLastEnded3DObject; }
    void SetLastEnded3DObject(I3DObject* pObject) { m_pLastEnded3DObject = pObject; }
    SWindowContext GetCurrentWindowContext() const;
    SLayoutContext GetCurrentLayoutContext() const;
    // The state's font while the font stack is empty.
    const CFontEntry& GetCurrentFont() const;
    double GetCurrentEscapement() const;
    std::uint32_t GetCurrentTextColor() const;
    // Null when no menu item is open.
    CMenuItemConnect* GetCurrentMenuItem() const;
    void PushMenuItem(CMenuItemConnect* pItem);
    void PopMenuItem();
    ISkinWidgetOpenList* GetCurrentOpenList() const;
    void PushOpenList(ISkinWidgetOpenList* pList);
    void PopOpenList();
    // The number of entries of each stack, in the order of the stacks above.
    std::array<int, 10> GetStackSizes() const;

    // Notes what the running element's start did; false outside an element.
    bool MarkElement(EElementMark mark);
    // Whether the start of the element whose end runs noted the mark.
    bool IsElementMarked(EElementMark mark) const;

    // The element's scaling ("scaling", 1.0 without it), read by ApplyTextAttributes.
    double GetScaling() const { return m_Scaling; }
    // The effective scale of the current layout cell; the skin's zoom without one.
    double GetCurrentScaleFactor() const;
    bool IsNoWidget() const { return m_ModelFactory.IsTemplateBuild(); }
    const CHandlerState& GetCurrentState() const { return m_State; }

    CSkinModelFactory& GetModelFactory() { return m_ModelFactory; }
    CSkinParser& GetParser() const { return *m_pParser; }
    Core::IMessageLog* GetMessageLog() const { return m_pLog; }
    ISkinUI& GetSkinData() const { return *m_pSkinData; }
    ISkinUI* GetParentSkinData() const { return m_pParentSkinData; }
    GUI::IResourcesManager* GetResources() const { return m_pResources; }
    // The tooltip font, made on first use by the tooltip reader; deleted with the handler.
    std::unique_ptr<Graphics::CFont>& GetDefaultTooltipFont() { return m_pDefaultTooltipFont; }
    Containers::CNamedAttributes& GetRecordedAttributes() { return m_RecordedAttributes; }

    // Logs at level 0.
    void LogMessage(int type, const char* pText) const;

private:
    // Inserts a container widget and, with both sizes given, scales its graphics to them.
    bool InsertContainerWidget(GUI::ILightWidget* pWidget, const Containers::IConstNamedAttributes& attributes);
    bool BuildWindow(const Containers::IConstNamedAttributes& attributes, bool nestedSkin);

    enum EStack
    {
        kLayoutCellsStack,
        kTablesStack,
        k3DViewStack,
        kWindowContextsStack,
        kLayoutContextsStack,
        kFontsStack,
        kEscapementsStack,
        kTextColorsStack,
        kMenuItemsStack,
        kOpenListsStack,
        kStacksCount
    };

    // What one element's start pushed, stack by stack, and the marks it noted.
    struct SElementRecord
    {
        std::array<int, kStacksCount> counts{};
        unsigned marks = 0;
    };

    struct SElementEntry
    {
        const char* pName;
        bool (CSkinUIElementsHandler::*start)(const Containers::IConstNamedAttributes&);
        bool (CSkinUIElementsHandler::*end)();
    };

    class CElementStart;
    class CElementEnd;

    // The built-in elements in registration order.
    static const std::vector<SElementEntry>& GetElementTable();
    void RegisterGUIActions();

    void OpenElementRecord();
    void CloseElementRecord();
    void NotePush(EStack stack);
    // Whether a pop of the stack may go ahead: always outside elements, inside one only while
    // its record holds an entry (which is then taken).
    bool TakePop(EStack stack);
    void PopRaw(EStack stack);

    template <class Endpoint, class Target>
    void QueueConnectByRef(Target& target, void (Target::*operation)(Endpoint&), Core::IDisconnect& disconnect,
                           const char* pId);
    // The text of prefix + name (prefix + "action" first for "action_id"), or null.
    static const char* ReadIdentifier(const Containers::IConstNamedAttributes& attributes, const char* pName,
                                      const char* pPrefix);
    void AddDisconnectOnClose(Core::IDisconnect& disconnect);

    // Declaration order follows the handler's data model.
    double m_Scaling = 1.0;
    CSkinParser* m_pParser;
    std::deque<Layout::IGroupLayoutCell*> m_LayoutCells;
    std::deque<Layout::CTableLayoutCell*> m_Tables;
    std::deque<I3DObject*> m_3DViews;
    std::deque<SWindowContext> m_WindowContexts;
    std::deque<SLayoutContext> m_LayoutContexts;
    std::deque<CFontEntry> m_Fonts;
    std::deque<double> m_Escapements;
    std::deque<std::uint32_t> m_TextColors;
    std::deque<CMenuItemConnect*> m_MenuItems;
    std::deque<ISkinWidgetOpenList*> m_OpenLists;
    I3DObject* m_pLastEnded3DObject = nullptr;
    Core::IMessageLog* m_pLog;
    GUI::IResourcesManager* m_pResources;
    std::unique_ptr<Graphics::CFont> m_pDefaultTooltipFont;
    CSkinModelFactory m_ModelFactory;
    ISkinUI* m_pSkinData;
    ISkinUI* m_pParentSkinData;
    bool m_bAutoLayout = true;
    CHandlerState m_State;
    std::vector<std::unique_ptr<CCustomWidgetParser>> m_CustomWidgetParsers;
    std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>> m_PostOpenCommands;
    std::vector<Layout::ILayoutCell*> m_RootLayoutCells;
    Containers::CNamedAttributes m_RecordedAttributes;
    std::vector<SElementRecord> m_ElementRecords;
    // What GetCurrentFont answers for the empty font stack.
    mutable CFontEntry m_BottomFont;
    GUI::CPopupMenu* m_pCurrentPopupMenu = nullptr;
};

// A state made from the tops of the handler's stacks: the current layout cell as root container
// with its insertion point, the current table with its row, the current window and layout
// contexts, 3D object, last ended 3D object, open list (none with the no-widget flag; the skin
// data's own when the stacks hold none), text colour, escapement and font with its size mode.
CSkinUIElementsHandler::CHandlerState CaptureHandlerState(const CSkinUIElementsHandler& handler);

// Applies the element's "font_face", "font_size_mode", "font_size" (else "font_height"),
// "font_weight", "text_decoration", "font_style" and "font_quality" to the font entry, sizes
// scaled by the handler's scaling and scale factor.
void ReadFontAttributes(const CSkinUIElementsHandler& handler, CSkinUIElementsHandler::CFontEntry& entry,
                        const Containers::IConstNamedAttributes& attributes);

// The tooltip's colours, "delay_ms", "show_time_ms", "show_on_click", and its font: the
// handler's default tooltip font (made on first use) with the size mode of the current font and
// the element's font attributes.
void ReadTooltipAttributes(CSkinUIElementsHandler& handler, GUI::CTooltipBase& tooltip,
                           const Containers::IConstNamedAttributes& attributes);

} // namespace Vantry::AppEngine

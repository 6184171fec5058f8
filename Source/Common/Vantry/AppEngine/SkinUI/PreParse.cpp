// The pre-parse pass of the user-interface elements: the ids of model objects that a skin names.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CCustomWidgetParser.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/TArgReturnCommand.h"

#include <string>
#include <vector>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

// One row of the pre-parse table: an element name and the attributes of it that hold ids. The rows
// are built by aggregate initialization, so the field order is part of the format; a new field
// belongs at the end with a default, or existing rows would shift their values into the wrong
// members.
struct CSkinUIElementsHandler::SPreParseRule
{
    enum EKind
    {
        // Nothing beyond the id fields of the row.
        kIds,
        // Adds the transform ids of a persistent viewpoint, then goes on like kIds.
        kView3D,
        // Notes the drag-and-drop ids and pre-parses the nested skin instead of using the id
        // fields.
        kOrbixWidget,
        // As kOrbixWidget, but on content attributes derived from those of the window.
        kOrbixWindow
    };

    const char* pName;
    // Single-id attributes (the whole text is one id), noted before the drag-and-drop lists.
    std::vector<const char*> ids = {};
    // Id lists split at ";".
    std::vector<const char*> lists = {};
    // On by default, so a row holding just a name, such as {"IMAGE"}, still notes the
    // drag-and-drop lists.
    bool dragDrop = true;
    // Single-id attributes noted after the drag-and-drop lists.
    std::vector<const char*> idsAfter = {};
    // The two Orbix kinds return before the id fields and dragDrop are looked at, so filling those
    // in for such a row changes nothing.
    EKind kind = kIds;
};

namespace {

using SRule = CSkinUIElementsHandler::SPreParseRule;

// The markers of the user-interface elements in registration order; "COLLECTION" and
// "FOREACH" are left to the model factory's pre-parse.
const std::vector<SRule>& GetPreParseRules()
{
    // Attribute lists shared by several rows. The rows copy them, so they need to live only while
    // the table is being built.
    const std::vector<const char*> param = {"param_id"};
    const std::vector<const char*> xyzParams = {"x_param_id", "y_param_id", "z_param_id"};
    const std::vector<const char*> actions = {"action_id", "action", "right_click_action_id"};
    const std::vector<const char*> curve = {"curve_id"};
    // Static because each CPreParseMarker keeps the address of its row for as long as it exists.
    // Example of a full row: MENU_ITEM notes "action_id", "action" and "right_click_action_id",
    // then the drag-and-drop lists, and "checked_param_id" last.
    static const std::vector<SRule> rules = {
        {"LOAD_FONT", {}, {}, false},
        {"COLUMN", {}, {}, false},
        {"ROW", {}, {}, false},
        {"CELL", {}, {}, false},
        {"LAYER_STACK", {}, {}, false},
        {"TABLE", {}, {}, false},
        {"TABLE_ROW", {}, {}, false},
        {"IMAGE_GROUP_BOX"},
        {"WINDOW"},
        {"WIDGET"},
        {"CANVAS", {}, {"requires"}},
        {"ORBIX_WINDOW", {}, {}, false, {}, SRule::kOrbixWindow},
        {"ORBIX_WIDGET", {}, {}, false, {}, SRule::kOrbixWidget},
        {"svg"},
        {"TEXT", {"string_id"}},
        {"TEXT_FIELD", {"string_id"}},
        {"TEXT_EDIT_BOX", {"string_id"}},
        {"IMAGE"},
        {"IMAGE_PARAM_BUTTON", param},
        {"IMAGE_PARAM_TOGGLE_SWITCH", param},
        {"INVISIBLE_PARAM_TOGGLE_SWITCH", param},
        {"IMAGE_PARAM_SLIDER", param},
        {"INVISIBLE_PARAM_SLIDER", param},
        {"IMAGE_PARAM_METER", param},
        {"IMAGE_PARAM_LINEAR_METER", param},
        {"IMAGE_PARAM_KNOB", param},
        {"INVISIBLE_PARAM_KNOB", param},
        {"IMAGE_PARAM_MENU_BUTTON", param},
        {"INVISIBLE_PARAM_MENU_BUTTON", param},
        {"XYZ_PARAM_SCRATCH_PAD", xyzParams},
        {"XYZ_IMAGE_PARAM_JOYSTICK", xyzParams},
        {"XYZ_PARAM_CLICK_PAD", xyzParams},
        {"XY_PARAM_PAD", xyzParams},
        {"XY_ZOOM_SELECT_PAD",
         {"x_param_id", "y_param_id", "x_zoom_param_id", "y_zoom_param_id", "x_offset_param_id", "y_offset_param_id"}},
        {"PARAM_TEXT", param},
        {"PARAM_TEXT_EDIT_BOX", param},
        {"INVISIBLE_PARAM_BUTTON", param},
        {"PARAM_TEXT_CONTROL", param},
        {"PARAM_TOOLTIP", param},
        {"TOOLTIP", {"string_id"}},
        {"RULER", {"param_info_id"}},
        {"COLOR_SCALE", {"param_info_id"}},
        {"GRID", {"x_param_info_id", "y_param_info_id", "z_param_info_id"}},
        {"CURVE_GRAPH", curve},
        {"XY_CURVES_GRAPH", {"x_curve_id", "y_curve_id"}},
        {"CURVE_GRID", curve},
        {"CURVE_XSCALE", curve},
        {"CURVE_YSCALE", curve},
        {"CURVE_OVER_TIME_COLOR_MAP", curve},
        {"SURFACE_COLORMAP_2DPLOT", {"surface_id"}},
        {"IMAGE_ACTION_BUTTON", actions},
        {"INVISIBLE_ACTION_BUTTON", actions},
        {"POPUP_MENU", {}, {}, false},
        {"MENU_ITEM", actions, {}, true, {"checked_param_id"}},
        {"MENU_SEPARATOR", {}, {}, false},
        {"FILE_SELECT_MENU", {"file_path_string_id", "file_name_string_id"}, {}, false},
        {"VIEW_3D", {}, {}, true, {}, SRule::kView3D},
        {"XY_CURVES_3D", {"x_curve_id", "y_curve_id"}},
        {"COLOR_SURFACE_3D", {"surface_id"}},
        {"GRID_3D", {"x_param_info_id", "y_param_info_id", "z_param_info_id"}},
        {"GL_OBJECT_3D", {}, {"requires"}, false},
        {"SYSTEM_PARAM_CHECKBOX", param},
        {"SYSTEM_PARAM_DROPDOWN_LIST", param},
        {"SYSTEM_ACTION_BUTTON", actions},
    };
    return rules;
}

// Ties one table row to the elements handler, so a single command class serves every row of the
// table.
class CPreParseMarker : public virtual CSkinParser::IStartCommand
{
public:
    CPreParseMarker(CSkinUIElementsHandler* pHandler, const SRule* pRule) : m_pHandler(pHandler), m_pRule(pRule) {}

    // The result is that of the marking; it can be false only for the Orbix kinds, whose nested
    // pre-parse may fail.
    bool Execute(const IConstNamedAttributes& attributes) override
    {
        return m_pHandler->MarkReferencedIds(*m_pRule, attributes);
    }

private:
    // Both pointers are borrowed: the handler and the table have to outlive the parser's use of
    // this command.
    CSkinUIElementsHandler* m_pHandler;
    const SRule* m_pRule;
};

} // namespace

// Installs the start handlers of the pre-parse pass: the model factory's, one marker per table
// row, and one command per custom widget parser.
void CSkinUIElementsHandler::RegisterPreParseHandlers()
{
    // Done ahead of the parser check, so the factory's handlers are requested even when this
    // handler has no parser.
    m_ModelFactory.RegisterPreParseHandlers();
    if (!m_pParser)
        return;
    // The loop variable has to stay a reference: the marker stores &rule, which must point into
    // the static table and not at a copy that dies with the iteration.
    for (const SRule& rule : GetPreParseRules())
        m_pParser->SetElementStartHandler(rule.pName, new CPreParseMarker(this, &rule));
    using CCustomStart = Core::TArgReturnCommand<CCustomWidgetParser, bool, const IConstNamedAttributes&>;
    for (const std::unique_ptr<CCustomWidgetParser>& pParser : m_CustomWidgetParsers)
    {
        // The command gets a bare pointer while m_CustomWidgetParsers keeps ownership, so a parser
        // must not be removed while its command can still run.
        auto* pStart = new CCustomStart(pParser.get(), &CCustomWidgetParser::OnPreParseElementStart);
        m_pParser->SetElementStartHandler(pParser->GetTag(), pStart);
    }
}

// Notes the ids an element uses as drag source and as drop target. The dropped-file attributes
// count only together with "drop_target_ids"; without that attribute they are ignored.
void CSkinUIElementsHandler::NoteDragDropIds(const IConstNamedAttributes& attributes)
{
    m_ModelFactory.AddIdList(attributes.GetValue("drag_source_ids"));
    const char* pDropTargets = attributes.GetValue("drop_target_ids");
    // Only an absent attribute stops here. An empty "drop_target_ids" goes on and still marks
    // "alive" and the dropped-file ids.
    if (!pDropTargets)
        return;
    m_ModelFactory.AddIdList(pDropTargets);
    m_ModelFactory.GetReferencedIds().AddId("alive");
    m_ModelFactory.AddIdList(attributes.GetValue("dropped_file_name_string_ids"));
    m_ModelFactory.AddIdList(attributes.GetValue("dropped_file_path_string_ids"));
}

// Applies one row to the attributes of an element that has just started. The Orbix kinds leave
// from the switch, the others fall through to the id fields.
bool CSkinUIElementsHandler::MarkReferencedIds(const SPreParseRule& rule, const IConstNamedAttributes& attributes)
{
    switch (rule.kind)
    {
        case SPreParseRule::kOrbixWidget:
            return PreParseOrbixWidget(attributes);
        case SPreParseRule::kOrbixWindow:
            return PreParseOrbixWindow(attributes);
        case SPreParseRule::kView3D:
        {
            // Without an id there is no name to build, so a persistent viewpoint on an unnamed
            // view adds nothing.
            const char* pId = attributes.GetValue("id");
            if (pId && *pId && IsAttributeTrue(attributes, "persistent_viewpoint"))
            {
                // An id of "cam" marks six ids, from "cam.transform.tx" to "cam.transform.rz".
                for (const char* pSuffix : {".tx", ".ty", ".tz", ".rx", ".ry", ".rz"})
                    m_ModelFactory.GetReferencedIds().AddId((std::string(pId) + ".transform" + pSuffix).c_str());
            }
            break;
        }
        case SPreParseRule::kIds:
            break;
    }
    for (const char* pName : rule.ids)
        m_ModelFactory.NoteReferencedIdAttribute(attributes, pName);
    for (const char* pName : rule.lists)
        m_ModelFactory.AddIdList(attributes.GetValue(pName));
    if (rule.dragDrop)
        NoteDragDropIds(attributes);
    for (const char* pName : rule.idsAfter)
        m_ModelFactory.NoteReferencedIdAttribute(attributes, pName);
    // Absent attributes are no error in this pass, so rows handled by the id fields always let the
    // parse go on.
    return true;
}

// The element's own drag-and-drop ids are noted first, so they are recorded even if the nested
// pre-parse then returns false.
bool CSkinUIElementsHandler::PreParseOrbixWidget(const IConstNamedAttributes& attributes)
{
    NoteDragDropIds(attributes);
    return PreParseNestedSkin(attributes);
}

bool CSkinUIElementsHandler::PreParseOrbixWindow(const IConstNamedAttributes& attributes)
{
    // This set lives on the stack for the one call, so nothing reached from the nested pre-parse
    // may keep a reference to it.
    Containers::CNamedAttributes content;
    MakeWindowContentAttributes(content, attributes, false);
    return PreParseOrbixWidget(content);
}

} // namespace Vantry::AppEngine

// The 3D view elements: the OpenGL viewer of a scene and the objects written inside it.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/C3DGLScriptObject.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/ParamViewerConfigReaders.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/AppEngine/SkinUI/WidgetLayoutPlacement.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/AppEngine/SkinUI/WidgetStatePublisher.h"
#include "Vantry/AppEngine/SkinUI/WidgetStateReaders.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"
#include "Vantry/GUI/OpenGL/C3DGrid.h"
#include "Vantry/GUI/OpenGL/C3DXYZCurves.h"
#include "Vantry/GUI/OpenGL/CGUI3DObjectViewer.h"

#include <climits>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
namespace GL = GUI::OpenGL;

namespace {


// One row describes a viewpoint value through pointers to members, so a single loop in
// OnView3DStart can read, publish and watch the six values. The limits are copied into the
// published description.
struct SViewerTransform
{
    const char* pProperty;
    float (GL::COpenGLWidget::*get)() const;
    void (GL::COpenGLWidget::*set)(float);
    Core::IEventProvider& (GL::COpenGLWidget::*event)();
    double min;
    double max;
    // Copied into the description of the published property; set for the translations and not for
    // the rotations.
    bool paramInfo;
};

// The published viewpoint: rotations in degrees, then translations.
constexpr SViewerTransform kTransforms[] = {
    {"transform.rx", &GL::COpenGLWidget::GetRx, &GL::COpenGLWidget::SetRx, &GL::COpenGLWidget::GetRxChangedEvent,
     -180.0, 180.0, false},
    {"transform.ry", &GL::COpenGLWidget::GetRy, &GL::COpenGLWidget::SetRy, &GL::COpenGLWidget::GetRyChangedEvent,
     -180.0, 180.0, false},
    {"transform.rz", &GL::COpenGLWidget::GetRz, &GL::COpenGLWidget::SetRz, &GL::COpenGLWidget::GetRzChangedEvent,
     -180.0, 180.0, false},
    {"transform.tx", &GL::COpenGLWidget::GetTx, &GL::COpenGLWidget::SetTx, &GL::COpenGLWidget::GetTxChangedEvent,
     -10.0, 10.0, true},
    {"transform.ty", &GL::COpenGLWidget::GetTy, &GL::COpenGLWidget::SetTy, &GL::COpenGLWidget::GetTyChangedEvent,
     -10.0, 10.0, true},
    {"transform.tz", &GL::COpenGLWidget::GetTz, &GL::COpenGLWidget::SetTz, &GL::COpenGLWidget::GetTzChangedEvent,
     -20.0, 0.0, true},
};

// Reads at double precision and narrows to the float that the viewer's setters take.
float ReadFloat(const IConstNamedAttributes& attributes, const char* pName, double defaultValue)
{
    return static_cast<float>(GetDoubleAttribute(attributes, pName, defaultValue));
}

// Accepts any object whose SetColor takes three separate components.
void SetColor(Graphics::RGBColor color, auto& object)
{
    object.SetColor(color.red, color.green, color.blue);
}

// Unpacks a colour with red in the lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
// Bits above the low 24 are ignored.
Graphics::RGBColor PackedTextColor(std::uint32_t packed)
{
    Graphics::RGBColor color;
    color.red = static_cast<std::uint8_t>(packed & 0xFF);
    color.green = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
    color.blue = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
    return color;
}

} // namespace

bool CSkinUIElementsHandler::OnView3DStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    // A current 3D object means that a viewer is already open. The return comes before the element
    // is marked, which lets OnView3DEnd leave the outer viewer's object in place.
    if (GetCurrent3DObject())
    {
        LogMessage(Core::IMessageLog::kError, "Cannot instantiate a 3D viewer within another");
        return false;
    }
    // The root is both the viewer's scene and the current object, so the 3D elements written
    // inside this one become its children.
    auto* pRoot = new GL::C3DCompositeObject();
    Push3DObject(pRoot);
    // The mark records that this element pushed an object; OnView3DEnd pops one just when it finds
    // the mark.
    MarkElement(kMark3DObject);
    // The first child has no earlier sibling, so whatever object ended before this viewer must be
    // forgotten.
    SetLastEnded3DObject(nullptr);

    auto* pViewer = new GL::CGUI3DObjectViewer(pRoot);
    pViewer->SetXRatio(ReadFloat(attributes, "x_ratio", 1.0));
    pViewer->SetYRatio(ReadFloat(attributes, "y_ratio", 1.0));
    pViewer->SetZRatio(ReadFloat(attributes, "z_ratio", 1.0));
    // A missing attribute leaves a value at 0, apart from tz, which starts at -2.
    pViewer->SetInitialTx(ReadFloat(attributes, "transform.tx", 0.0));
    pViewer->SetInitialTy(ReadFloat(attributes, "transform.ty", 0.0));
    pViewer->SetInitialTz(ReadFloat(attributes, "transform.tz", -2.0));
    pViewer->SetInitialRx(ReadFloat(attributes, "transform.rx", 0.0));
    pViewer->SetInitialRy(ReadFloat(attributes, "transform.ry", 0.0));
    pViewer->SetInitialRz(ReadFloat(attributes, "transform.rz", 0.0));
    // Puts the initial values into effect. It must follow the setters above and precede the
    // publishing below, which reads the current transform.
    pViewer->ResetView();

    const double scale = GetScaling() * GetCurrentScaleFactor();
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    // A missing side counts as 0 units here; the placement at the end is told separately which
    // sides were missing.
    const Core::C2DSize skinSize(width == -1 ? 0 : width, height == -1 ? 0 : height);
    // The viewer works in pixels: 200 units at scale 1.5 make 300.
    pViewer->SetSize(Core::C2DSize(RoundSkinValue(skinSize.GetWidth() * scale),
                                   RoundSkinValue(skinSize.GetHeight() * scale)));
    const bool persistent = IsAttributeTrue(attributes, "persistent_viewpoint");

    // Stays true for a viewer without an id, which publishes nothing and cannot fail on that
    // account.
    bool published = true;
    CWidgetStatePublisher publisher(*this, attributes);
    if (publisher.HasId())
    {
        const struct
        {
            const char* pProperty;
            float (GL::COpenGLWidget::*get)() const;
            void (GL::COpenGLWidget::*set)(float);
        } ratios[] = {{"x_ratio", &GL::COpenGLWidget::GetXRatio, &GL::COpenGLWidget::SetXRatio},
                      {"y_ratio", &GL::COpenGLWidget::GetYRatio, &GL::COpenGLWidget::SetYRatio},
                      {"z_ratio", &GL::COpenGLWidget::GetZRatio, &GL::COpenGLWidget::SetZRatio}};
        // The present ratio serves as the published value. The lambda captures the loop variable
        // by reference, so Publish has to call it before returning.
        for (const auto& ratio : ratios)
            publisher.Publish(ratio.pProperty, {nullptr, DataModel::Objects::eParamTypeReal, 0.0, 1.0},
                              (pViewer->*ratio.get)(), false,
                              [&] { return new COpenGLWidgetFloatParam(pViewer, ratio.get, ratio.set); });
        // The user turning or moving the view is a gesture of the skin.
        GetSkinData().AddCaptureSource(&pViewer->GetViewCapture());
        // HasId has vouched for the attribute; building a string from a null pointer would be
        // undefined.
        const std::string id = attributes.GetValue("id");
        // The table's property names are also the attribute names read above, so a viewpoint value
        // is declared and published under one name.
        for (const SViewerTransform& transform : kTransforms)
        {
            SPublishedParam description{nullptr, DataModel::Objects::eParamTypeReal, transform.min, transform.max};
            description.paramInfo = transform.paramInfo;
            // Unlike the ratios, these params also get the value's changed event and the view
            // capture, so a change made by turning the view can be noticed and belongs to the same
            // gesture.
            publisher.Publish(transform.pProperty, description, (pViewer->*transform.get)(), false, [&] {
                return new COpenGLWidgetFloatParam(pViewer, transform.get, transform.set,
                                                   &(pViewer->*transform.event)(),
                                        &pViewer->GetViewCapture());
            });
            // The id of a persistent value is the element id and the property: "view" gives
            // "view.transform.rx". It is added whether or not Publish made a param, but not for a
            // viewer without an id.
            if (persistent)
                m_ModelFactory.AddPersistentId((id + "." + transform.pProperty).c_str());
        }
        const struct
        {
            const char* pProperty;
            const char* (GUI::COpenGLWidgetBase::*get)() const;
        } texts[] = {{"vendor", &GUI::COpenGLWidgetBase::GetVendor},
                     {"renderer", &GUI::COpenGLWidgetBase::GetRenderer},
                     {"version", &GUI::COpenGLWidgetBase::GetVersion}};
        for (const auto& text : texts)
        {
            // An empty id means that the text is not wanted under this viewer, so no string object
            // is made for it.
            const std::string textId = publisher.GetReferencedId(text.pProperty);
            if (textId.empty())
                continue;
            // No event: a reader gets the text of the context at the time of its read.
            auto* pText = new C3DViewerString(pViewer, text.get);
            pText->GetDescription().SetName(textId.c_str());
            // The call stands to the left of the && so that a text is still added after an earlier
            // one has failed.
            published = m_ModelFactory.GetSkinModel().AddConstString(textId.c_str(), pText,
                                                                     &m_ModelFactory.GetReferencedIds(), 1) &&
                        published;
        }
        // Joins the publisher's verdict on the ratios and transforms with that on the texts.
        published = publisher.GetResult() && published;
    }

    const bool applied = ApplyNativeWidgetAttributes(*this, *pViewer, attributes);
    // The size is read back from the viewer instead of reusing the declared one, so a change made
    // while applying the native attributes counts.
    const Core::C2DSize pixels = pViewer->GetSize();
    // Converts back to skin units, so 300 pixels at scale 1.5 give 200; without a positive scale
    // the size is 0 x 0.
    const Core::C2DSize size = scale > 0.0 ? Core::C2DSize(RoundSkinValue(pixels.GetWidth() / scale),
                                                           RoundSkinValue(pixels.GetHeight() / scale))
                                           : Core::C2DSize(0, 0);
    // Placement runs even if publishing or the attributes failed; the three results are joined
    // afterwards.
    const bool placed = PlaceNativeWidget(*this, *pViewer, attributes, size, width == -1, height == -1, true, true);
    return applied && published && placed;
}

bool CSkinUIElementsHandler::OnView3DEnd()
{
    // A viewer refused for being nested has no mark. Popping without this test would remove the
    // outer viewer's root and detach the elements that follow from it.
    if (IsElementMarked(kMark3DObject))
    {
        // The object must be fetched before the pop, which makes another one current or none.
        I3DObject* pRoot = GetCurrent3DObject();
        Pop3DObject();
        SetLastEnded3DObject(pRoot);
    }
    // These pops run for a refused viewer too, since its start had already applied the text
    // attributes.
    PopWidgetContext();
    PopElementState();
    return true;
}

// Guards the start of a 3D element. It has to succeed before Insert3DObject, which uses the
// current object without testing it for null.
bool CSkinUIElementsHandler::Has3DParent()
{
    if (GetCurrent3DObject())
        return true;
    LogMessage(Core::IMessageLog::kError, "Cannot create 3D Object outside of a 3D Viewer");
    return false;
}

// Adds the object to the current one and makes it current in turn, so elements nested in it become
// its children. On3DObjectEnd reverses this through the mark.
bool CSkinUIElementsHandler::Insert3DObject(I3DObject* pObject, const IConstNamedAttributes& attributes)
{
    // The sibling that ended last is passed along to fix the position. For A followed by B, A is
    // added with null and B with A, even if A had children of its own, because A's end comes after
    // theirs.
    GetCurrent3DObject()->AddChild(pObject, GetLastEnded3DObject());
    Push3DObject(pObject);
    MarkElement(kMark3DObject);
    // Clears the sibling for the new level; the object's own end sets it again for the level
    // above.
    SetLastEnded3DObject(nullptr);
    return Read3DObjectAttributes(*this, *pObject, attributes);
}

bool CSkinUIElementsHandler::On3DObjectEnd()
{
    // A start that returned before Insert3DObject left no mark, and a pop here would then take
    // away the parent. Element state is not popped because the 3D object starts do not apply text
    // attributes.
    if (IsElementMarked(kMark3DObject))
    {
        I3DObject* pObject = GetCurrent3DObject();
        Pop3DObject();
        SetLastEnded3DObject(pObject);
    }
    return true;
}

bool CSkinUIElementsHandler::OnXYCurves3DStart(const IConstNamedAttributes& attributes)
{
    if (!Has3DParent())
        return false;
    auto* pCurves = new GL::C3DXYZCurves();
    // The curves join the scene before the rest is read, so a later failure changes the result but
    // leaves them in place.
    bool result = Insert3DObject(pCurves, attributes);
    // One element binds two params, told apart by the x_ and y_ prefixes; their viewer settings
    // use the longer x_curve. and y_curve. prefixes.
    QueueConnectCommand("curve_id", pCurves->GetXViewer(), attributes, "x_");
    QueueConnectCommand("curve_id", pCurves->GetYViewer(), attributes, "y_");
    // The reader stands to the left of the && so that its settings are applied even after an
    // earlier failure.
    result = ReadXYParamViewerConfig(*this, pCurves->GetXViewer(), attributes, "x_curve.") && result;
    result = ReadXYParamViewerConfig(*this, pCurves->GetYViewer(), attributes, "y_curve.") && result;
    // Without a color attribute the curves take the text colour in force around the element.
    SetColor(GetColorAttribute(attributes, "color", PackedTextColor(GetCurrentTextColor())), *pCurves);
    // Set before publishing, so the published value starts from the declared count or from 1024.
    pCurves->SetPositionsCount(GetIntAttribute(attributes, "positions_count", 1024));
    CWidgetStatePublisher publisher(*this, attributes);
    SPublishedParam description{nullptr, DataModel::Objects::eParamTypeInteger, 0.0, static_cast<double>(INT_MAX)};
    description.paramInfo = true;
    publisher.Publish("positions_count", description, pCurves->GetPositionsCount(), false, [pCurves] {
        return new C3DXYZCurvesIntParam(pCurves, &GL::C3DXYZCurves::GetPositionsCount,
                                        &GL::C3DXYZCurves::SetPositionsCount);
    });
    return publisher.GetResult() && result;
}

bool CSkinUIElementsHandler::OnColorSurface3DStart(const IConstNamedAttributes& attributes)
{
    if (!Has3DParent())
        return false;
    auto* pSurface = new GL::C3DColorSurface();
    // Inserted first, like the curves, with later results joined to this one.
    bool result = Insert3DObject(pSurface, attributes);
    QueueConnectCommand("surface_id", pSurface->GetViewer(), attributes);
    result = ReadXYZParamViewerConfig(*this, pSurface->GetViewer(), attributes, nullptr) && result;
    // Values run from black to white unless the attributes say otherwise.
    const Graphics::RGBColor low = GetColorAttribute(attributes, "low_color", Graphics::RGBColor{0, 0, 0});
    const Graphics::RGBColor high = GetColorAttribute(attributes, "high_color", Graphics::RGBColor{255, 255, 255});
    pSurface->SetLowColor(low.red, low.green, low.blue);
    pSurface->SetHighColor(high.red, high.green, high.blue);
    // Must precede the publishing below, which takes the present style as its value.
    pSurface->SetDrawStyle(ReadDrawStyle(attributes, nullptr));
    CWidgetStatePublisher publisher(*this, attributes);
    // The limits and the first text value shift the texts to start at 1, so wireframe is 1 and
    // solid is 2.
    SPublishedParam description{nullptr, DataModel::Objects::eParamTypeInteger, 1.0, 2.0, "wireframe;solid"};
    description.firstTextValue = 1;
    publisher.Publish("draw_style", description, pSurface->GetDrawStyle(), false, [pSurface] {
        return new C3DColorSurfaceStyleParam(pSurface, &GL::C3DColorSurface::GetDrawStyle,
                                             &GL::C3DColorSurface::SetDrawStyle);
    });
    return publisher.GetResult() && result;
}

bool CSkinUIElementsHandler::OnGrid3DStart(const IConstNamedAttributes& attributes)
{
    if (!Has3DParent())
        return false;
    auto* pGrid = new GL::C3DGrid();
    bool result = Insert3DObject(pGrid, attributes);
    // The rows refer to the grid's own configurations, so reading into them sets up the grid
    // directly.
    const struct
    {
        const char* pPrefix;
        DataModel::Controls::CParamViewerConfig& config;
    } axes[] = {{"x_", pGrid->GetXConfig()}, {"y_", pGrid->GetYConfig()}, {"z_", pGrid->GetZConfig()}};
    for (const auto& axis : axes)
    {
        // The settings are read for each axis, including one that is not connected to param
        // information.
        result = ReadParamViewerConfig(*this, axis.config, attributes, axis.pPrefix) && result;
        // An axis without param information stays empty, as in the flat grid.
        if (attributes.GetValue((std::string(axis.pPrefix) + "param_info_id").c_str()))
            QueueConnectCommand("param_info_id", axis.config, attributes, axis.pPrefix);
    }
    return result;
}

bool CSkinUIElementsHandler::OnGLObject3DStart(const IConstNamedAttributes& attributes)
{
    if (!Has3DParent())
        return false;
    // Returning here inserts nothing and sets no mark, so the element's end pops nothing and 3D
    // elements nested in it go to the surrounding object.
    if (!m_ModelFactory.GetScriptEngineIfMade())
    {
        // Skipped without failing the skin.
        LogMessage(Core::IMessageLog::kError, "no script engine available, cannot use script.");
        return true;
    }
    const char* pScript = attributes.GetValue("render_script");
    if (!pScript || !*pScript)
    {
        LogMessage(Core::IMessageLog::kError, "render_script attribute is empty");
        return false;
    }
    // The ids named in requires are exposed to scripts before the command is created from the
    // script below.
    m_ModelFactory.AddIdList(attributes.GetValue("requires"), &m_ModelFactory.GetScriptExposedIds());
    IAppScriptEngine* pEngine = m_ModelFactory.GetScriptEngineIfMade();
    // The module is requested before the command is created, so the script can count on it.
    pEngine->RequireModule("OpenGL");
    // The element's id, file and line go along with the script text to tell the engine where it
    // comes from.
    Core::ICommand* pCommand = pEngine->CreateCommand(pScript, attributes.GetValue("id"),
                                                      m_pParser->GetCurrentFilePath(),
                                                      m_pParser->GetCurrentLineNumber() - 1);
    // Nothing has been made or inserted so far, so a plain return is enough.
    if (!pCommand)
        return false;
    ISkinModel& model = m_ModelFactory.GetSkinModel();
    // The model takes over the command through the adapter; the scene object made next just
    // receives the pointer and is not its owner here.
    model.TakeOwnership(new Core::TDestroyAdapter<Core::ICommand>(pCommand));
    auto* pObject = new C3DGLScriptObject(pCommand);
    const bool result = Insert3DObject(pObject, attributes);
    // Registered with the model so that the object is disconnected along with the model's other
    // disconnectable items.
    model.AddDisconnectable(pObject, 0);
    const char* pId = attributes.GetValue("id");
    // An element with the id "scene" offers "scene.Invalidate"; without an id the name stays empty
    // and no action is made.
    const std::string invalidate = pId && *pId ? std::string(pId) + ".Invalidate" : std::string();
    // The action is created just when something in the skin refers to it.
    if (!invalidate.empty() && m_ModelFactory.GetReferencedIds().Contains(invalidate.c_str()))
    {
        // Running the action calls Invalidate on this object, so the object has to exist for as
        // long as the action can run.
        auto* pAction =
            new DataModel::Objects::CAction(new Core::TCommand<C3DGLScriptObject>(pObject, &C3DGLScriptObject::Invalidate));
        pAction->GetDescription().SetName("Invalidate");
        model.AddDisconnectableAction(invalidate.c_str(), pAction, &m_ModelFactory.GetReferencedIds(), 1);
    }
    // Reports the insertion and its attributes; adding the action does not affect it.
    return result;
}

} // namespace Vantry::AppEngine

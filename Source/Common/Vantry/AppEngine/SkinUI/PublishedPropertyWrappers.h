#pragma once

// The value wrappers through which the skin builder publishes the properties of what it built
// (layout cells and placement options, 3D objects and views, buttons, graphics, nested skins,
// controls and viewer configurations, widgets, windows and the input trackers) as objects of
// the skin's model: one kind per target and value type. Where a member pointer cannot name the
// target's getter or setter, a small access object held by the wrapper bridges it.

#include "Vantry/AppEngine/ModelDragDrop.h"
#include "Vantry/AppEngine/SkinUI/CGUISubSkinLightWidget.h"
#include "Vantry/AppEngine/SkinUI/CWindowController.h"
#include "Vantry/AppEngine/SkinUI/ISkinWidget.h"
#include "Vantry/AppEngine/WidgetEventsWrappers.h"
#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/C2DVector.h"
#include "Vantry/Core/THolder.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/ICurveViewer.h"
#include "Vantry/DataModel/Controls/IParamViewer.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/DataModel/GUIWidgets/CCurveGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMapDrawer.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMapDrawer.h"
#include "Vantry/DataModel/GUIWidgets/CGridGraphics.h"
#include "Vantry/DataModel/GUIWidgets/CParamPads.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CXYCurvesGraphics.h"
#include "Vantry/DataModel/GUIWidgets/I3DObject.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/TCaptureValueSubStructWrapper.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/DataModel/TConstCaptureValueSubStructWrapper.h"
#include "Vantry/DataModel/TConstCaptureValueWrapper.h"
#include "Vantry/GUI/CDragDropSourceBase.h"
#include "Vantry/GUI/CDragDropState.h"
#include "Vantry/GUI/CDragDropTargetBase.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/IObject.h"
#include "Vantry/GUI/IWidgetBase.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"
#include "Vantry/GUI/OpenGL/C3DXYZCurves.h"
#include "Vantry/GUI/OpenGL/CGUI3DObjectViewer.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/IGroupLayoutCell.h"
#include "Vantry/Layout/ILayoutCell.h"
#include "Vantry/Layout/ILayoutOptions.h"
#include "Vantry/Layout/LayoutTypes.h"

namespace Vantry::AppEngine {

// A wrapper over an access object that it holds by value: the access reaches the target
// through plain member functions, which the wrapper's member pointers can name.
template <class Access, class Wrapper>
class THeldAccessWrapper : private Core::THolder<Access>, public Wrapper
{
public:
    template <class... Args>
    explicit THeldAccessWrapper(const Access& access, Args... args)
        : Core::THolder<Access>(access), Wrapper(&this->GetHeld(), args...)
    {
    }
};

template <class Target, class V>
using TConstPublishedParam = DataModel::TConstCaptureValueWrapper<Target, DataModel::Objects::IConstParamInfo,
                                                                  DataModel::Objects::CParamInfo, V>;
template <class Target, class V, class Arg>
using TPublishedParam = DataModel::TCaptureValueWrapper<Target, DataModel::Objects::IConstParamInfo,
                                                        DataModel::Objects::CParamInfo, V, Arg>;
template <class Target>
using TConstPublishedString = DataModel::TConstCaptureValueWrapper<Target, DataModel::Objects::IConstStringInfo,
                                                                   DataModel::Objects::CStringInfo, const char*>;
template <class Target>
using TPublishedString = DataModel::TCaptureValueWrapper<Target, DataModel::Objects::IConstStringInfo,
                                                         DataModel::Objects::CStringInfo, const char*, const char*>;
template <class Target, class Struct>
using TPublishedComponent =
    DataModel::TCaptureValueSubStructWrapper<Target, DataModel::Objects::IConstParamInfo,
                                             DataModel::Objects::CParamInfo, Struct, int, int>;
template <class Target, class Struct>
using TConstPublishedComponent =
    DataModel::TConstCaptureValueSubStructWrapper<Target, DataModel::Objects::IConstParamInfo,
                                                  DataModel::Objects::CParamInfo, Struct, int>;

// The size of a layout cell, whose getter lives in a virtual base, with the setters that
// record the width or the height as set.
class CLayoutCellSizeAccess
{
public:
    explicit CLayoutCellSizeAccess(Layout::ILayoutCell* pCell) : m_pCell(pCell) {}
    Core::C2DSize GetSize() const { return m_pCell->GetSize(); }
    void SetFixedWidth(const Core::C2DSize& size) { m_pCell->SetFixedWidth(size); }
    void SetFixedHeight(const Core::C2DSize& size) { m_pCell->SetFixedHeight(size); }

private:
    Layout::ILayoutCell* m_pCell;
};

// A window's title through a const getter; never null.
class CWindowTitleAccess
{
public:
    explicit CWindowTitleAccess(GUI::IWindow* pWindow) : m_pWindow(pWindow) {}
    const char* GetTitle() const
    {
        const char* pTitle = m_pWindow->GetTitle();
        return pTitle ? pTitle : "";
    }
    void SetTitle(const char* pTitle) { m_pWindow->SetTitle(pTitle ? pTitle : ""); }

private:
    GUI::IWindow* m_pWindow;
};

// 3D objects: "opacity", "visible".
using C3DObjectFloatParam = TPublishedParam<DataModel::GUIWidgets::I3DObject, float, float>;
using C3DObjectBoolParam = TPublishedParam<DataModel::GUIWidgets::I3DObject, bool, bool>;

// Group cells: "layout_type", "spacing", "reflow".
using CGroupCellLayoutTypeParam = TPublishedParam<Layout::CGroupLayoutCell, Layout::ELayoutType, Layout::ELayoutType>;
using CGroupCellIntParam = TPublishedParam<Layout::CGroupLayoutCell, int, int>;
using CGroupCellBoolParam = TPublishedParam<Layout::CGroupLayoutCell, bool, bool>;

// Cells with children: margins, internal alignments.
using CCellIntParam = TPublishedParam<Layout::IGroupLayoutCell, int, int>;
using CCellHAlignParam = TPublishedParam<Layout::IGroupLayoutCell, Layout::EHAlign, Layout::EHAlign>;
using CCellVAlignParam = TPublishedParam<Layout::IGroupLayoutCell, Layout::EVAlign, Layout::EVAlign>;
// "display", "scaling".
using CCellBoolParam = TPublishedParam<Layout::ILayoutCell, bool, bool>;
using CCellDoubleParam = TPublishedParam<Layout::ILayoutCell, double, double>;
// "width", "height": the cell's size, written through its fixed-width or fixed-height setter.
using CCellSizeParam =
    THeldAccessWrapper<CLayoutCellSizeAccess, TPublishedComponent<CLayoutCellSizeAccess, Core::C2DSize>>;
// "min_width" … "max_height".
using CCellLimitParam = TPublishedComponent<Layout::ILayoutCell, Core::C2DSize>;
// "h_offset", "v_offset".
using CCellOffsetParam = TPublishedComponent<Layout::ILayoutCell, Core::C2DVector>;
// "h_position", "v_position".
using CCellPositionParam = TConstPublishedComponent<Layout::ILayoutCell, Core::C2DPoint>;

// Placement options: "h_align", "v_align", "flex".
using CPlacementHAlignParam = TPublishedParam<Layout::ILayoutOptions, Layout::EHAlign, Layout::EHAlign>;
using CPlacementVAlignParam = TPublishedParam<Layout::ILayoutOptions, Layout::EVAlign, Layout::EVAlign>;
using CPlacementFloatParam = TPublishedParam<Layout::ILayoutOptions, float, float>;

// Buttons: "pushed" (registered read-only), "loop".
using CPushedParam = TPublishedParam<DataModel::GUIWidgets::CPushableWidgetState, bool, bool>;
using CImageButtonLoopParam = TPublishedParam<DataModel::GUIWidgets::CGUIImageParamButton, bool, bool>;
using CInvisibleButtonLoopParam = TPublishedParam<DataModel::GUIWidgets::CGUIInvisibleParamButton, bool, bool>;

// Graphics: extra pixels (read-only), subdivisions, anti-aliasing, style, positions, pause.
using CGridExtraPixelsParam = TConstPublishedParam<DataModel::GUIWidgets::CGridGraphics, double>;
using CGridIntParam = TPublishedParam<DataModel::GUIWidgets::CGridGraphics, int, int>;
using CCurveGraphicsExtraPixelsParam = TConstPublishedParam<DataModel::GUIWidgets::CCurveGraphics, double>;
using CCurveGraphicsBoolParam = TPublishedParam<DataModel::GUIWidgets::CCurveGraphics, bool, bool>;
using CXYCurvesExtraPixelsParam = TConstPublishedParam<DataModel::GUIWidgets::CXYCurvesGraphics, double>;
using CXYCurvesBoolParam = TPublishedParam<DataModel::GUIWidgets::CXYCurvesGraphics, bool, bool>;
using CXYCurvesStyleParam =
    TPublishedParam<DataModel::GUIWidgets::CXYCurvesGraphics, DataModel::GUIWidgets::CXYCurvesGraphics::EGraphStyle,
                    DataModel::GUIWidgets::CXYCurvesGraphics::EGraphStyle>;
using CXYCurvesIntParam = TPublishedParam<DataModel::GUIWidgets::CXYCurvesGraphics, int, int>;
using CSurfaceColorMapExtraPixelsParam = TConstPublishedParam<DataModel::GUIWidgets::CGUISurfaceColorMapDrawer, double>;
using CCurveOverTimeExtraPixelsParam =
    TConstPublishedParam<DataModel::GUIWidgets::CGUICurveOverTimeColorMapDrawer, double>;
using CCurveOverTimeBoolParam = TPublishedParam<DataModel::GUIWidgets::CGUICurveOverTimeColorMapDrawer, bool, bool>;
using CScratchPadIntParam = TPublishedParam<DataModel::GUIWidgets::CParamScratchPad, int, int>;

// Nested skins and the skin root: "src", "innerORBIX", "load_enabled"; "loaded",
// "window.loaded" (read-only) and "window.opacity".
using CSubSkinString = TPublishedString<CGUISubSkinLightWidget>;
using CSubSkinBoolParam = TPublishedParam<CGUISubSkinLightWidget, bool, bool>;
using CSkinWidgetBoolParam = TConstPublishedParam<ISkinWidget, bool>;
using CSkinWidgetDoubleParam = TPublishedParam<ISkinWidget, double, double>;

// The 3D view and its objects: ratios and camera, the OpenGL texts, "draw_style",
// "positions_count".
using COpenGLWidgetFloatParam = TPublishedParam<GUI::OpenGL::COpenGLWidget, float, float>;
using C3DViewerString = TConstPublishedString<GUI::OpenGL::CGUI3DObjectViewer>;
using C3DColorSurfaceStyleParam = TPublishedParam<GUI::OpenGL::C3DColorSurface, int, int>;
using C3DXYZCurvesIntParam = TPublishedParam<GUI::OpenGL::C3DXYZCurves, int, int>;

// Widgets in layout cells: "visible".
using CWidgetCellBoolParam = TPublishedParam<GUI::CWidgetLayoutCell, bool, bool>;
using CLightWidgetCellBoolParam = TPublishedParam<GUI::CLightWidgetLayoutCell, bool, bool>;

// Controls, meters and viewer configurations: "value", "positions_count", "zoom", "offset",
// "orientation".
using CControlDoubleParam = TPublishedParam<DataModel::Controls::CParamControl, double, double>;
using CParamViewerDoubleParam = TConstPublishedParam<DataModel::Controls::IParamViewer, double>;
using CViewerConfigIntParam = TPublishedParam<DataModel::Controls::IParamViewerConfig, int, int>;
using CViewerConfigDoubleParam = TPublishedParam<DataModel::Controls::IParamViewerConfig, double, double>;
using CCurveViewerBoolParam = TPublishedParam<DataModel::Controls::ICurveViewer, bool, bool>;

// Widgets and windows: "focus", "opacity", "mouse_over"; a window's "title", "visible",
// "modal" and positions.
using CObjectBoolParam = TPublishedParam<GUI::IObject, bool, bool>;
using CObjectFloatParam = TPublishedParam<GUI::IObject, float, float>;
using CWidgetBaseBoolParam = TConstPublishedParam<GUI::IWidgetBase, bool>;
using CWindowTitleString = THeldAccessWrapper<CWindowTitleAccess, TPublishedString<CWindowTitleAccess>>;
using CWindowControllerBoolParam = TPublishedParam<CWindowController, bool, bool>;
using CWindowControllerDoubleParam = TPublishedParam<CWindowController, double, double>;

// Drag and drop: "dragging", "drag_operation" of a CDragDropSourceBase and "dropping",
// "drop_operation" of a CDragDropTargetBase, over the drag-and-drop state both share (the
// class that declares the getters, which is not the first base of either).
using CDragDropActiveParam = TConstPublishedParam<GUI::CDragDropState, bool>;
using CDragDropOperationParam = TConstPublishedParam<GUI::CDragDropState, GUI::DragDropOperation>;

// The input trackers: pointer position and buttons, the keys' characters and last key.
using CMousePositionParam = TConstPublishedParam<CWidgetMousePositionWrapper, double>;
using CMouseScreenPositionParam = TConstPublishedParam<CWidgetMousePositionWrapper, int>;
using CMouseButtonsParam = TConstPublishedParam<CWidgetMouseButtonsState, int>;
using CKeyDownCharactersString = TConstPublishedString<CWidgetKeyDownEventsWrapper>;
using CKeyDownKeyParam = TConstPublishedParam<CWidgetKeyDownEventsWrapper, int>;
using CKeyUpCharactersString = TConstPublishedString<CWidgetKeyUpEventsWrapper>;
using CKeyUpKeyParam = TConstPublishedParam<CWidgetKeyUpEventsWrapper, int>;

} // namespace Vantry::AppEngine

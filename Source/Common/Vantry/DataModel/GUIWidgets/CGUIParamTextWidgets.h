#pragma once

// Windowless widgets showing model values as text: a param's text, a param's text dragged and
// keyed like a knob with a text colour per widget state, a string, and a string edited in a
// small window opened by a click.

#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TConstArgCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/DataModel/Controls/CStringControl.h"
#include "Vantry/DataModel/Controls/CStringViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysFineEditDialogHolder.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobKeyboardControl.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobMouseControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIParamTextWidget : public GUI::CLightWidget
{
public:
    // Not mouse sensitive; an unconnected widget shows an empty text.
    explicit CGUIParamTextWidget(const Objects::IConstCaptureParam* pParam = nullptr);
    ~CGUIParamTextWidget() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Drawer; }

    Controls::CParamTextViewer& GetViewer() { return m_Viewer; }
    Graphics::CTextDrawer& GetTextDrawer() { return m_Drawer; }

private:
    Controls::CParamTextViewer m_Viewer;
    Graphics::CTextDrawer m_Drawer;
};

// A text drawer whose text colour follows a widget state, and whose size follows the drawer's.
class CTextControlGraphics : public Graphics::C2DGraphicsBase
{
public:
    static constexpr int kStateCount = 5;

    // The viewer and the state (not owned) must outlive the graphics.
    CTextControlGraphics(Controls::CParamTextViewer& viewer, CPushableWidgetState& state);
    ~CTextControlGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override { m_Drawer.Draw(surface); }
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override { return m_Drawer.SetOpacity(alpha); }
    bool IsTransparent() const override { return m_Drawer.IsTransparent(); }
    // Sets the drawer's size (negative components as 0), then its own.
    void SetSize(const Core::C2DSize& size) override;

    // Indexed 0 disabled, 1 normal, 2 focused, 3 mouse over, 4 pushed; other indices are ignored.
    void SetStateTextColor(int state, const Graphics::RGBColor& color);
    Graphics::RGBColor GetStateTextColor(int state) const;
    Graphics::CTextDrawer& GetTextDrawer() { return m_Drawer; }

private:
    void ForwardRedraw(const Core::C2DRectangle& rectangle) const { GetRedrawEvent().Notify(rectangle); }
    void OnDrawerSizeChanged();
    void OnStateChanged();

    Graphics::CTextDrawer m_Drawer;
    Graphics::RGBColor m_StateColors[kStateCount];
    Core::TConstArgCommand<CTextControlGraphics, const Core::C2DRectangle&> m_RedrawCommand;
    Core::TCommand<CTextControlGraphics> m_SizeCommand;
    Core::TCommand<CTextControlGraphics> m_StateCommand;
    CPushableWidgetState& m_State;
};

class CGUIParamTextControl : public GUI::CLightWidget
{
public:
    CGUIParamTextControl(Objects::ICaptureParam* pParam = nullptr, bool transparentBackground = false);
    ~CGUIParamTextControl() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    // Connects the control and the text viewer (null disconnects both).
    void ConnectParam(Objects::ICaptureParam* pParam);
    // Of both behaviours.
    void SetPixelRange(int pixels);
    void SetHorizontal(bool horizontal) { m_MouseControl.SetHorizontal(horizontal); }

    Controls::CParamControl& GetControl() { return m_Control; }
    Controls::CParamTextViewer& GetViewer() { return m_Viewer; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CTextControlGraphics& GetTextGraphics() { return m_Graphics; }
    CParamKnobMouseControl& GetMouseControl() { return m_MouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_Control;
    Controls::CParamTextViewer m_Viewer;
    CPushableWidgetState m_State;
    CTextControlGraphics m_Graphics;
    CParamKnobMouseControl m_MouseControl;
    CParamKnobKeyboardControl m_KeyboardControl;
};

class CGUIStringViewer : public GUI::CLightWidget
{
public:
    // Not mouse sensitive; an unconnected viewer shows an empty text.
    CGUIStringViewer(const Objects::IConstCaptureString* pString = nullptr, bool transparentBackground = false);
    ~CGUIStringViewer() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Drawer; }

    Controls::CStringViewer& GetViewer() { return m_Viewer; }
    Graphics::CTextDrawer& GetTextDrawer() { return m_Drawer; }

private:
    Controls::CStringViewer m_Viewer;
    Graphics::CTextDrawer m_Drawer;
};

class CGUIStringEditableViewer : public GUI::CLightWidget
{
public:
    // A click opens the editing window (the next click replaces it), a right press sets the
    // string's default text in one gesture.
    class CMouseEvents : public GUI::CMouseTarget
    {
    public:
        CMouseEvents(GUI::IMouseTarget* pChained, CGUIStringEditableViewer& widget);
        ~CMouseEvents() override;

        void OnLeftClick(const GUI::IMouseEvent& event) override;
        void OnRightButtonDown(const GUI::IMouseEvent& event) override;

        GUI::CWindow* GetEditWindow() const { return m_Dialog.Get(); }

    private:
        CGUIStringEditableViewer& m_Widget;
        CGUISysFineEditDialogHolder m_Dialog;
    };

    CGUIStringEditableViewer(Objects::ICaptureString* pString = nullptr, bool transparentBackground = false);
    ~CGUIStringEditableViewer() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Drawer; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseEvents; }

    Controls::CStringControl& GetControl() { return m_Control; }
    Graphics::CTextDrawer& GetTextDrawer() { return m_Drawer; }
    CMouseEvents& GetMouseEvents() { return m_MouseEvents; }

private:
    Controls::CStringControl m_Control;
    Graphics::CTextDrawer m_Drawer;
    CMouseEvents m_MouseEvents;
};

} // namespace Vantry::DataModel::GUIWidgets

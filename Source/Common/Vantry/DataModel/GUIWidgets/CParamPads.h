/*
 * Each pad owns its param controls, its graphics and its input behaviours as members, and
 * overrides the listener getters so that they return those behaviours. The behaviours are built
 * from references to the controls and to the widget or its graphics, so the order of the members
 * matters: what a behaviour uses is declared above it, is built earlier and is destroyed later.
 * Callers reach the params through the control getters, whose references are valid as long as the
 * pad lives.
 */
#pragma once

// Invisible pads editing two or three params at once: the mouse-coordinates pad follows the
// pointer, the scratch pad drags x and y relatively and the click pad jumps them to the click.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CScratchPadMouseControl.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

// Works with the mouse only: it has no keyboard behaviour, pushable state or z control. Its mouse
// behaviour is given the graphics, where those of the other two pads are given the widget.
class CGUIParamMouseCoordinates : public GUI::CLightWidget
{
public:
    CGUIParamMouseCoordinates();
    ~CGUIParamMouseCoordinates() override;

    using CLightWidget::GetGraphics;
    // This override would hide the base class's other GetGraphics overloads without the using
    // declaration above.
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    Controls::CParamControl& GetXControl() { return m_XControl; }
    Controls::CParamControl& GetYControl() { return m_YControl; }

private:
    Controls::CParamControl m_XControl;
    Controls::CParamControl m_YControl;
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    // Stays below the controls and the graphics, which its constructor takes by reference.
    CMouseCoordinatesMouseControl m_MouseControl;
};

// The pixel ranges are set from outside and do not follow the widget's size, unlike those of
// CGUIInvisibleParamPad.
class CParamScratchPad : public GUI::CLightWidget
{
public:
    CParamScratchPad();
    ~CParamScratchPad() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    // Of both behaviours; 0 or below freezes the axis.
    void SetXPixelRange(int pixels);
    void SetYPixelRange(int pixels);
    void SetZPixelRange(int pixels);
    // The mouse behaviour's ranges, rounded half up.
    int GetXPixelRange() const;
    int GetYPixelRange() const;
    int GetZPixelRange() const;
    // Switches z for the mouse and the keys together.
    void SetZEnabled(bool enabled);

    Controls::CParamControl& GetXControl() { return m_XControl; }
    Controls::CParamControl& GetYControl() { return m_YControl; }
    Controls::CParamControl& GetZControl() { return m_ZControl; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    // A range or z switch changed through this reference reaches the mouse behaviour only, and the
    // keys then move on a different scale.
    CScratchPadMouseControl& GetMouseControl() { return m_MouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_XControl;
    Controls::CParamControl m_YControl;
    Controls::CParamControl m_ZControl;
    // Declared above m_MouseControl, which receives its address on construction.
    CPushableWidgetState m_State;
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    CScratchPadMouseControl m_MouseControl;
    CScratchPadKeyboardControl m_KeyboardControl;
};

// There are no pixel range setters here: a size event overwrites the x and y ranges, so a value
// set directly on a behaviour lasts only until the next one.
class CGUIInvisibleParamPad : public GUI::CLightWidget
{
public:
    CGUIInvisibleParamPad();
    ~CGUIInvisibleParamPad() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    // The x pixel ranges become the pad's width, the y pixel ranges its height.
    void OnSizeChanged();
    void SetZEnabled(bool enabled);

    Controls::CParamControl& GetXControl() { return m_XControl; }
    Controls::CParamControl& GetYControl() { return m_YControl; }
    Controls::CParamControl& GetZControl() { return m_ZControl; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CParamPadMouseTarget& GetMouseControl() { return m_MouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_XControl;
    Controls::CParamControl m_YControl;
    Controls::CParamControl m_ZControl;
    CPushableWidgetState m_State;
    Graphics::C2DEmptyGraphics m_Graphics{true, true};
    // Differs in type from the scratch pad's mouse behaviour, while the keyboard behaviour is the
    // same class in both pads.
    CParamPadMouseTarget m_MouseControl;
    CScratchPadKeyboardControl m_KeyboardControl;
    // Registered with the size event of m_Graphics from the constructor to the destructor, and
    // runs OnSizeChanged.
    Core::TCommand<CGUIInvisibleParamPad> m_SizeCommand;
};

} // namespace Vantry::DataModel::GUIWidgets

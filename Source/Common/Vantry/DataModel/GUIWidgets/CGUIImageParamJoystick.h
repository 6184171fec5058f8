#pragma once

// A thumb image moved by two params inside a rectangle (x to the right, y upwards), a third
// param on the wheel and the keys: the scratch pad's behaviours with the thumb's travel as
// pixel ranges, so that a drag keeps the thumb under the pointer.

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CScratchPadMouseControl.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CImageCatalog.h"

#include <cstdint>

namespace Vantry::DataModel::GUIWidgets {

class CImageJoystickGraphics : public Graphics::C2DGraphicsBase
{
public:
    // The state and the viewers (not owned) must outlive the graphics.
    CImageJoystickGraphics(CPushableWidgetState& state, const Controls::IParamViewer& x,
                           const Controls::IParamViewer& y);
    ~CImageJoystickGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    // Only the thumb answers.
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return true; }

    // Slots 0 disabled, 1 normal, 2 focused, 3 mouse over, 4 pushed; the normal image gives
    // the thumb's natural size. An index outside the slots is ignored.
    void SetThumbImage(int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask);
    void SetThumbImageWithAlpha(int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask,
                                std::uint8_t alpha = 255);
    void SetHorizontalMargin(int margin);
    void SetVerticalMargin(int margin);
    int GetHorizontalMargin() const { return m_HorizontalMargin; }
    int GetVerticalMargin() const { return m_VerticalMargin; }
    // -1 in either dimension: the normal image's.
    void SetThumbSize(const Core::C2DSize& size);
    Core::C2DSize GetThumbSize() const { return m_ThumbSize; }
    Core::IEventProvider& GetMarginsChangedEvent() const { return m_MarginsChangedEvent; }

    // The top-left corner of the thumb's box for the params' current positions.
    Core::C2DPoint GetThumbPosition() const;
    // The thumb's box size, the normal image's where the thumb size is not given.
    Core::C2DSize GetThumbBox() const;

    void OnValueChanged();
    void OnStateChanged();

private:
    static constexpr int kThumbSlots = 5;
    static constexpr int kNormalSlot = 1;

    int GetStateIndex() const { return static_cast<int>(m_State.GetValue()); }

    Core::C2DPoint m_ThumbPosition;
    Graphics::CDynamicImageCatalog m_Thumbs;
    CPushableWidgetState& m_State;
    const Controls::IParamViewer& m_X;
    const Controls::IParamViewer& m_Y;
    int m_HorizontalMargin = 0;
    int m_VerticalMargin = 0;
    Core::TCommand<CImageJoystickGraphics> m_ValueCommand;
    Core::TCommand<CImageJoystickGraphics> m_StateCommand;
    mutable Core::CEventProvider m_MarginsChangedEvent;
    double m_Opacity = 1.0;
    Core::C2DSize m_ThumbSize{-1, -1};
};

class CGUIImageParamJoystick : public GUI::CLightWidget
{
public:
    CGUIImageParamJoystick();
    ~CGUIImageParamJoystick() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IKeyboardTarget& GetKeyboardListener() override { return m_KeyboardControl; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseControl; }

    // The pixel ranges of both behaviours become the thumb's travel: the size less both margins.
    void OnSizeChanged();
    void SetZEnabled(bool enabled);

    Controls::CParamControl& GetXControl() { return m_XControl; }
    Controls::CParamControl& GetYControl() { return m_YControl; }
    Controls::CParamControl& GetZControl() { return m_ZControl; }
    CPushableWidgetState& GetPushableState() { return m_State; }
    CImageJoystickGraphics& GetJoystickGraphics() { return m_Graphics; }
    CScratchPadMouseControl& GetMouseControl() { return m_MouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_KeyboardControl; }

private:
    Controls::CParamControl m_XControl;
    Controls::CParamControl m_YControl;
    Controls::CParamControl m_ZControl;
    CPushableWidgetState m_State;
    CImageJoystickGraphics m_Graphics;
    CScratchPadMouseControl m_MouseControl;
    CScratchPadKeyboardControl m_KeyboardControl;
    Core::TCommand<CGUIImageParamJoystick> m_SizeCommand;
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// Layout cells that carry a widget: the cell's rectangle is the widget's frame, arranging the
// cell moves, sizes, shows and hides the widget, and the cell's children are laid out in the
// widget's own coordinates. Measuring starts from the widget's size, and a widget that resizes
// itself lays the cell out again.

#include <memory>

#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

namespace Vantry::GUI {

// What the native and the light widget cell share.
class CBaseWidgetLayoutCell : public Layout::CGroupLayoutCell
{
public:
    ~CBaseWidgetLayoutCell() override;

    void UpdateSize() override;
    void UpdateVisibility() override;
    void Arrange(const Core::C2DDoublePoint& origin, const Core::C2DPoint& position) override;
    // The size listener exists exactly while layout is enabled.
    void EnableLayout(bool enable, bool layoutNow) override;
    // From now on the widget's own size no longer feeds the requested size.
    void SetRequestedSize(const Core::C2DSize& size) override;
    virtual void SetWidgetVisible(bool visible);
    virtual bool IsWidgetVisible() const { return m_bWidgetVisible; }

    // Size changes the widget makes on its own become the cell's fixed size.
    void SetFollowResize(bool followResize) { m_bFollowResize = followResize; }
    bool GetFollowResize() const { return m_bFollowResize; }

protected:
    CBaseWidgetLayoutCell(IWidgetBase* pWidget, const Core::C2DSize& widgetSize, int hMargin, int vMargin,
        int spacing, Layout::ELayoutType layoutType);

    // The size that measuring reads and arranging sets.
    virtual Graphics::I2DSize& GetMeasuredSize() = 0;
    // The last step of measuring, with the total scaling.
    virtual void AdjustMeasuredSize(double) {}
    void OnWidgetSizeChanged();

    IWidgetBase* m_pWidget;

private:
    bool m_bFollowResize = false;
    std::unique_ptr<Core::TCommand<CBaseWidgetLayoutCell>> m_pSizeListener;
    bool m_bRequestedSizeSet = false;
    bool m_bWidgetVisible;
    bool m_bApplyingSize = false;
};

// Places a native widget; with a fit flag on, the widget's frame beyond its content rectangle
// is added to the content size.
class CWidgetLayoutCell : public CBaseWidgetLayoutCell
{
public:
    // The widget is not owned and must outlive the cell.
    CWidgetLayoutCell(IWidget* pWidget, int hMargin, int vMargin, int spacing, Layout::ELayoutType layoutType);
    ~CWidgetLayoutCell() override;

protected:
    Graphics::I2DSize& GetMeasuredSize() override { return *m_pNativeWidget; }
    void AdjustMeasuredSize(double totalScaling) override;

private:
    IWidget* m_pNativeWidget;
};

// Places a light widget; measuring and arranging read and set the size of its graphics.
class CLightWidgetLayoutCell : public CBaseWidgetLayoutCell
{
public:
    // The widget is not owned and must outlive the cell.
    CLightWidgetLayoutCell(ILightWidget* pWidget, int hMargin, int vMargin, int spacing,
        Layout::ELayoutType layoutType);
    ~CLightWidgetLayoutCell() override;

protected:
    Graphics::I2DSize& GetMeasuredSize() override;

private:
    ILightWidget* m_pLightWidget;
};

// The screen position of the widget's top-left corner; (0, 0) without a host widget.
Core::C2DPoint LightWidgetOriginToScreen(ILightWidget* pWidget);
// A point in the widget's coordinates on the screen; unchanged without a host widget.
Core::C2DPoint LightWidgetToScreen(ILightWidget* pWidget, const Core::C2DPoint& point);
// The part of the widget its ancestors leave visible, in the root's coordinates; empty when
// the widget or an ancestor is hidden.
Core::C2DRectangle GetLightWidgetVisibleRect(ILightWidget* pWidget);

} // namespace Vantry::GUI

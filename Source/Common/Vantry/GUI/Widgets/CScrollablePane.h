#pragma once

// A native scroll view showing one content widget as its document, anchored at the top.
// Its mouse and keyboard targets stand in front of the widget's own, for derived panes.

#include "Vantry/Core/TOwnership.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWidget.h"

namespace Vantry::GUI {

class CScrollablePane : public CWidget, public CMouseTarget, public CKeyboardTarget
{
public:
    CScrollablePane();
    ~CScrollablePane() override;

    // Owned content is destroyed when replaced by another widget or with the pane.
    void SetContent(IWidget* pContent, bool owned);
    IWidget* GetContent() { return m_Content.Get(); }
    void SetHasVerticalScroller(bool has);
    void SetHasHorizontalScroller(bool has);
    void SetVerticalLineScroll(int lines);
    void SetHorizontalLineScroll(int lines);

    // CWidget
    bool CreateNativeView(IWidget* pParent) override;
    IMouseTarget* GetMouseTarget() override { return this; }
    IKeyboardTarget* GetKeyboardTarget() override { return this; }

private:
    int m_HorizontalLineScroll = 1;
    int m_VerticalLineScroll = 1;
    Core::TOwnership<IWidget> m_Content;
};

} // namespace Vantry::GUI

#pragma once

#include "Vantry/Containers/I2WaysIterator.h"
#include "Vantry/GUI/IWidget.h"

namespace Vantry::GUI {

// Walks the framework widgets among a native widget's subviews, in the order of the subview
// list; with foreign views included, each foreign subview is adopted and answered as its
// adapter. The subviews are read again on every step.
class CWidgetIterator : public virtual Containers::I2WaysIterator<IWidget>
{
public:
    // The widget is not owned.
    CWidgetIterator(IWidget* pWidget, bool includeForeignViews);

    bool IsEnd() const override { return m_pCurrent == nullptr; }
    void Close() override { m_pCurrent = nullptr; }
    void Begin() override;
    void Next() override;
    const IWidget* GetValue() const override { return m_pCurrent; }
    IWidget* GetValue() override { return m_pCurrent; }
    void Last() override;
    void Previous() override;

private:
    // From the index up (step 1) or down (step -1) to the first subview answering a widget.
    void Search(int step);

    IWidget* m_pWidget;
    IWidget* m_pCurrent = nullptr;
    int m_Index = -1;
    bool m_bIncludeForeignViews;
};

} // namespace Vantry::GUI

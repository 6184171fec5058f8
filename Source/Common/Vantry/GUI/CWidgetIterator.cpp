/*
 * Keeps an index into the subviews of a widget's native view. Begin, Next, Last and Previous move
 * the index, and Search then settles it on the nearest subview in that direction that answers a
 * widget.
 */
#include "Vantry/GUI/CWidgetIterator.h"

#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace Vantry::GUI {

namespace {

} // namespace

CWidgetIterator::CWidgetIterator(IWidget* pWidget, bool includeForeignViews)
    : m_pWidget(pWidget), m_bIncludeForeignViews(includeForeignViews)
{
}

void CWidgetIterator::Begin()
{
    m_Index = 0;
    Search(1);
}

void CWidgetIterator::Next()
{
    ++m_Index;
    Search(1);
}

void CWidgetIterator::Last()
{
    Private::CAutoreleasePoolGuard pool;
    NSView* view = m_pWidget ? m_pWidget->GetNativeHandle() : nullptr;
    // No subviews or no view gives -1, so Search finds nothing and IsEnd is true.
    m_Index = view ? static_cast<int>(ObjCSend<NSUInteger>(ObjCSend<id>(view, Sel("subviews")), Sel("count"))) - 1
                   : -1;
    Search(-1);
}

void CWidgetIterator::Previous()
{
    --m_Index;
    Search(-1);
}

void CWidgetIterator::Search(int step)
{
    Private::CAutoreleasePoolGuard pool;
    m_pCurrent = nullptr;
    NSView* view = m_pWidget ? m_pWidget->GetNativeHandle() : nullptr;
    if (!view)
        return;
    id subviews = ObjCSend<id>(view, Sel("subviews"));
    const int count = static_cast<int>(ObjCSend<NSUInteger>(subviews, Sel("count")));
    // Running off an end leaves m_Index as it was on entry: with 3 subviews, Next from 2 ends at
    // 3, and Previous then resumes at 2.
    for (int i = m_Index; i >= 0 && i < count; i += step)
    {
        auto* subview = static_cast<NSView*>(ObjCSend<id>(subviews, Sel("objectAtIndex:"), NSUInteger(i)));
        m_pCurrent = m_bIncludeForeignViews ? GetWidgetForView(subview) : CWidgetBase::WidgetFromNativeView(subview);
        if (m_pCurrent || m_bIncludeForeignViews)
        {
            m_Index = i;
            return;
        }
    }
}

} // namespace Vantry::GUI

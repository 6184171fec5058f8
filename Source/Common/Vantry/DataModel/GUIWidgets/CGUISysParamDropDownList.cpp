/*
 * Keeps a native drop-down list and a param in step, with the items evenly spaced over positions 0
 * to 1. A choice goes through the events handler, which writes the item's position; a value change
 * runs InvalidateAll, which moves the selection. The changed events of the control and of the text
 * object run RebuildItems, which turns the handler off while it refills the list.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {

// The position of item index among count items; a single item stands at 0.
double ItemPosition(int index, int count)
{
    // With 5 items, index 3 gives 3 / 4 = 0.75; a count of 1 would divide by zero.
    return count > 1 ? static_cast<double>(index) / (count - 1) : 0.0;
}

// The item showing the position among count items.
int ItemOfPosition(double position, int count)
{
    // Rounds to the nearest item: with 5 items, 0.6 gives 2.4 + 0.5 = 2.9, truncated to 2.
    return static_cast<int>(position * (count - 1) + 0.5);
}

} // namespace

void CGUISysParamDropDownListEventsHandler::OnSelectionBegin()
{
    if (m_bEnabled)
        m_Widget.GetControl().BeginCapture();
}

void CGUISysParamDropDownListEventsHandler::OnSelectionChanged(int index)
{
    if (!m_bEnabled)
        return;
    Controls::CParamControl& control = m_Widget.GetControl();
    const int count = m_Widget.GetItemCount();
    if (count > 0)
        control.SetPosition(ItemPosition(index, count));
    control.EndCapture();
}

void CGUISysParamDropDownListEventsHandler::OnSelectionEnd()
{
    if (m_bEnabled)
        m_Widget.GetControl().EndCapture();
}

CGUISysParamDropDownList::CGUISysParamDropDownList(Objects::ICaptureParam* pParam, bool fillItems)
    : m_Control(pParam),
      m_TextViewer(pParam),
      m_RebuildCommand(this, &CGUISysParamDropDownList::RebuildItems),
      m_EventsHandler(*this),
      m_bFillItems(fillItems)
{
    m_pUpdateCommand = std::make_unique<Core::TCommand<CGUISysParamDropDownList>>(
        this, &CGUISysParamDropDownList::InvalidateAll);
    m_Control.GetValueChangedEvent().AddListener(m_pUpdateCommand.get());
    if (m_bFillItems)
    {
        m_Control.GetChangedEvent().AddListener(&m_RebuildCommand);
        m_TextViewer.GetTextObject().GetChangedEvent().AddListener(&m_RebuildCommand);
    }
}

CGUISysParamDropDownList::~CGUISysParamDropDownList()
{
    // The commands are destroyed before the control and the viewer, whose events hold pointers to
    // them.
    m_Control.GetValueChangedEvent().RemoveAllListeners(m_pUpdateCommand.get());
    m_Control.GetChangedEvent().RemoveAllListeners(&m_RebuildCommand);
    m_TextViewer.GetTextObject().GetChangedEvent().RemoveAllListeners(&m_RebuildCommand);
}

bool CGUISysParamDropDownList::CreateNativeView(GUI::IWidget* pParent)
{
    const bool created = CDropDownListWidgetBase::CreateNativeView(pParent);
    // The first fill happens here, as RebuildItems does nothing until IsCreated.
    if (m_bFillItems)
        RebuildItems();
    return created;
}

void CGUISysParamDropDownList::RebuildItems()
{
    if (!m_bFillItems || !IsCreated())
        return;
    // The earlier state is put back at the end, so a handler that was already disabled stays
    // disabled.
    const bool enabled = m_EventsHandler.IsEnabled();
    m_EventsHandler.SetEnabled(false);
    const int count = m_Control.GetStepsCount();
    if (count > 0 && count <= kMaxItems)
    {
        RemoveAllItems();
        const Objects::CParamDataToText& texts = m_TextViewer.GetTextObject();
        // Each title comes from the value at the item's position, the same position that choosing
        // the item writes.
        for (int i = 0; i < count; ++i)
            AddItem(texts.ValueToText(m_Control.PositionToValue(ItemPosition(i, count))).GetString());
        SelectItem(ItemOfPosition(m_Control.GetPosition(), count));
    }
    m_EventsHandler.SetEnabled(enabled);
}

void CGUISysParamDropDownList::InvalidateAll()
{
    const int count = GetItemCount();
    if (count > 0)
        SelectItem(ItemOfPosition(m_Control.GetPosition(), count));
    CDropDownListWidgetBase::InvalidateAll();
}

} // namespace Vantry::DataModel::GUIWidgets

// The layout elements: group cells, tables and table rows, and the insertion of layout cells.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/LayoutCellReaders.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CLayoutOptions.h"
#include "Vantry/Layout/CTableLayoutCell.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// Fit to content in both directions, except in a direction whose "width" or "height" is given;
// the given ones become the requested size (-1: none).
void ReadRequestedSize(Layout::IGroupLayoutCell& cell, const IConstNamedAttributes& attributes)
{
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    cell.SetFitWidth(true);
    cell.SetFitHeight(true);
    if (width != -1)
        cell.SetFitWidth(false);
    if (height != -1)
        cell.SetFitHeight(false);
    cell.SetRequestedSize(Core::C2DSize(width, height));
}

} // namespace

bool CSkinUIElementsHandler::BeginGroupCell(const IConstNamedAttributes& attributes, Layout::ELayoutType layoutType)
{
    ApplyTextAttributes(attributes, false);
    const int width = GetIntAttribute(attributes, "width", 0);
    const int height = GetIntAttribute(attributes, "height", 0);
    const int margin = GetIntAttribute(attributes, "margin", 0);
    const int hMargin = GetIntAttribute(attributes, "h_margin", margin);
    const int vMargin = GetIntAttribute(attributes, "v_margin", margin);
    const int spacing = GetIntAttribute(attributes, "spacing", 0);
    auto* pCell = new Layout::CGroupLayoutCell(width, height, hMargin, vMargin, spacing, layoutType);
    const bool read = ReadGroupCellAttributes(*this, *pCell, attributes);
    ReadRequestedSize(*pCell, attributes);
    const bool inserted = PushLayoutCell(pCell, attributes);
    return read && inserted;
}

bool CSkinUIElementsHandler::PushLayoutCell(Layout::IGroupLayoutCell* pCell, const IConstNamedAttributes& attributes)
{
    Layout::IGroupLayoutCell* pContainer = GetCurrentLayoutCell();
    const bool root = !pContainer || pContainer == m_State.pRootContainer;
    bool result = true;
    if (pContainer)
    {
        // A cell under the state's root container belongs to this skin's data, which detaches
        // and deletes it; one under a cell of this skin belongs to that cell.
        Layout::ILayoutOptions* pOptions = pContainer->AddCell(pCell, Layout::CLayoutOptions(), root ? 0 : 1);
        result = ReadPlacementAttributes(*this, pOptions, attributes);
        // A cell the container refused (a table without a row) is still deleted with the skin.
        if (pCell && !pOptions && !root)
            m_pSkinData->AddLayoutCell(pCell);
    }
    if (pCell && root)
    {
        m_pSkinData->AddLayoutCell(pCell);
        if (!pContainer)
        {
            pCell->SetScaling(pCell->GetScaling() * m_pSkinData->GetPixelScale());
            AddRootLayoutCell(pCell);
        }
    }
    PushLayoutCellEntry(pCell);
    return result;
}

bool CSkinUIElementsHandler::OnColumnStart(const IConstNamedAttributes& attributes)
{
    return BeginGroupCell(attributes, Layout::kLayoutVertical);
}

bool CSkinUIElementsHandler::OnRowStart(const IConstNamedAttributes& attributes)
{
    return BeginGroupCell(attributes, Layout::kLayoutHorizontal);
}

bool CSkinUIElementsHandler::OnCellStart(const IConstNamedAttributes& attributes)
{
    Layout::ELayoutType layoutType = Layout::kLayoutVertical;
    if (AttributeEquals(attributes, "layout_type", "row"))
        layoutType = Layout::kLayoutHorizontal;
    else if (AttributeEquals(attributes, "layout_type", "layer_stack"))
        layoutType = Layout::kLayoutStack;
    return BeginGroupCell(attributes, layoutType);
}

bool CSkinUIElementsHandler::OnLayerStackStart(const IConstNamedAttributes& attributes)
{
    return BeginGroupCell(attributes, Layout::kLayoutStack);
}

bool CSkinUIElementsHandler::OnTableStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const int margin = GetIntAttribute(attributes, "margin", 0);
    const int hMargin = GetIntAttribute(attributes, "h_margin", margin);
    const int vMargin = GetIntAttribute(attributes, "v_margin", margin);
    const int spacing = GetIntAttribute(attributes, "spacing", 0);
    int hSpacing = GetIntAttribute(attributes, "h_spacing", -1);
    int vSpacing = GetIntAttribute(attributes, "v_spacing", -1);
    if (hSpacing == -1)
        hSpacing = spacing;
    if (vSpacing == -1)
        vSpacing = spacing;
    auto* pTable = new Layout::CTableLayoutCell(0, 0, hMargin, vMargin, hSpacing, vSpacing);
    PushTable(pTable);
    // A failure of the table's own attributes does not fail the element.
    ReadLayoutCellAttributes(*this, *pTable, attributes);
    ReadRequestedSize(*pTable, attributes);
    return PushLayoutCell(pTable, attributes);
}

bool CSkinUIElementsHandler::OnTableRowStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    Layout::CTableLayoutCell* pTable = GetCurrentTable();
    if (!pTable)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot TABLE_ROW element outside a TABLE element.");
        return false;
    }
    Layout::CTableLayoutCell::CRowOptions options;
    if (const char* pHeight = attributes.GetValue("height"))
    {
        const std::size_t length = std::strlen(pHeight);
        if (length > 0 && pHeight[length - 1] == '%')
        {
            double number = 0.0;
            if (Core::ParseDouble(pHeight, number) > 0 && std::isfinite(number))
                options.relativeHeight = static_cast<float>(number * 0.01);
        }
        else
        {
            int height = -1;
            if (Core::ParseInt(pHeight, height, 10) > 0)
                options.height = height;
        }
    }
    options.flex = GetDoubleAttribute(attributes, "flex", 0.0);
    Layout::ITableLayoutRow* pRow = pTable->AddRow(options);
    // A row of a table that an enclosing skin owns goes when this skin is reset.
    if (m_Tables.empty() && pTable == m_State.pTable)
        m_pSkinData->AddTableRow(pRow);
    return true;
}

} // namespace Vantry::AppEngine

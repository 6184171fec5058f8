#pragma once

#include "Vantry/Layout/CLayoutOptions.h"
#include "Vantry/Layout/ILayoutCell.h"

namespace Vantry::Layout {

// A cell with children.
class IGroupLayoutCell : public virtual ILayoutCell
{
public:
    // Ownership 1: the group deletes the cell when it drops it. Returns the options the group
    // keeps for the cell (null, and nothing added, for a null cell).
    virtual ILayoutOptions* AddCell(ILayoutCell* pCell, const CLayoutOptions& options, int ownership) = 0;
    virtual void RemoveCell(ILayoutCell* pCell, bool destroy) = 0;
    // Later cells are added right after this one (at the front for null).
    virtual void SetInsertionPoint(ILayoutCell* pCell) = 0;
    virtual ILayoutCell* GetInsertionPoint() const = 0;
    virtual void SetFitWidth(bool fit) = 0;
    virtual void SetFitHeight(bool fit) = 0;
    // Used instead of the content size in each dimension whose fit flag is off.
    virtual void SetRequestedSize(const Core::C2DSize& size) = 0;
    virtual void SetInternalAlign(EHAlign hAlign, EVAlign vAlign) = 0;
    virtual void SetInternalHAlign(EHAlign align) = 0;
    virtual EHAlign GetInternalHAlign() const = 0;
    virtual void SetInternalVAlign(EVAlign align) = 0;
    virtual EVAlign GetInternalVAlign() const = 0;
    virtual void SetHMargin(int margin) = 0;
    virtual int GetHMargin() const = 0;
    virtual void SetVMargin(int margin) = 0;
    virtual int GetVMargin() const = 0;
};

} // namespace Vantry::Layout

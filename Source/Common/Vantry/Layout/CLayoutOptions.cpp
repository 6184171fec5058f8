/*
 * Stores the placement values of one child and raises the changed event when a setter really
 * alters one. Setting an equal value is silent. Width, height and flex go through Change once they
 * have passed their range check.
 */
#include "Vantry/Layout/CLayoutOptions.h"

#include <cmath>

namespace Vantry::Layout {

CLayoutOptions::CLayoutOptions() = default;

CLayoutOptions::CLayoutOptions(const CLayoutOptions& other)
    : ILayoutOptions()
    , m_HAlign(other.m_HAlign)
    , m_VAlign(other.m_VAlign)
    , m_Position(other.m_Position)
    , m_bHPositionSet(other.m_bHPositionSet)
    , m_bVPositionSet(other.m_bVPositionSet)
    , m_Width(other.m_Width)
    , m_Height(other.m_Height)
    , m_Flex(other.m_Flex)
{
}

CLayoutOptions::~CLayoutOptions() = default;

void CLayoutOptions::Change(double& field, float value)
{
    // Widening a float is exact, so setting 0.1f twice compares equal the second time and stays
    // silent.
    const double widened = static_cast<double>(value);
    if (field == widened)
        return;
    field = widened;
    m_ChangedEvent.Notify();
}

void CLayoutOptions::SetVAlign(EVAlign align)
{
    if (align == m_VAlign)
        return;
    m_VAlign = align;
    m_ChangedEvent.Notify();
}

void CLayoutOptions::SetHAlign(EHAlign align)
{
    if (align == m_HAlign)
        return;
    m_HAlign = align;
    m_ChangedEvent.Notify();
}

void CLayoutOptions::SetHPosition(int position)
{
    if (m_bHPositionSet && position == m_Position.GetX())
        return;
    m_bHPositionSet = true;
    m_Position.SetX(position);
    m_ChangedEvent.Notify();
}

void CLayoutOptions::SetVPosition(int position)
{
    if (m_bVPositionSet && position == m_Position.GetY())
        return;
    m_bVPositionSet = true;
    m_Position.SetY(position);
    m_ChangedEvent.Notify();
}

void CLayoutOptions::SetWidth(float width)
{
    // A NaN differs from itself, so Change would take it for a new value each time. Negative
    // values are let through and mean that the dimension is not relative.
    if (std::isfinite(width))
        Change(m_Width, width);
}

void CLayoutOptions::SetHeight(float height)
{
    if (std::isfinite(height))
        Change(m_Height, height);
}

void CLayoutOptions::SetFlex(float flex)
{
    // A negative flex would let a column's total reach 0 while one of its cells divides by it.
    if (std::isfinite(flex) && flex >= 0.0f)
        Change(m_Flex, flex);
}

} // namespace Vantry::Layout

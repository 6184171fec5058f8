#pragma once

namespace Vantry::DataModel::GUIWidgets {

// How a drawer's lines are dashed; kept and reported, every line is drawn solid. Any int is a
// value (those outside 0-4 draw solid as well).
enum EPenStyle : int
{
    kPenSolid = 0,
    kPenDash = 1,
    kPenDot = 2,
    kPenDashDot = 3,
    kPenDashDotDot = 4,
};

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

#include "Vantry/Core/TLookupTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace VantryTest {

// The six lookup tables of the system.
using LookupTableTypes =
    testing::Types<Vantry::Core::CFloatNearestLookupTable, Vantry::Core::CFloatLinearLookupTable,
                   Vantry::Core::CFloatSplineLookupTable, Vantry::Core::CDoubleNearestLookupTable,
                   Vantry::Core::CDoubleLinearLookupTable, Vantry::Core::CDoubleSplineLookupTable>;

// Sets the table to the values over [min, max] through SetCount, SetRange and SetAt.
template <class L>
void FillTable(L& table, double min, double max, const std::vector<double>& values)
{
    using T = typename L::ValueType;
    table.SetCount(static_cast<int>(values.size()));
    table.SetRange(static_cast<T>(min), static_cast<T>(max));
    for (size_t k = 0; k < values.size(); ++k)
        table.SetAt(static_cast<int>(k), static_cast<T>(values[k]));
}

template <class L>
L MakeTable(double min, double max, const std::vector<double>& values)
{
    L table;
    FillTable(table, min, max, values);
    return table;
}

// Every stored element, guards included.
template <class L>
std::vector<typename L::ValueType> Storage(const L& table)
{
    const auto* storage = table.GetStorage();
    return std::vector<typename L::ValueType>(storage, storage + table.GetCount() + L::kGuards);
}

} // namespace VantryTest

#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Core/TIConstValue.h"

namespace Vantry::DataModel::Objects {

// The values a combination function reads, in list order.
using MuxValueIterator = Containers::IConstValueIterator<const Core::TIConstValue<double>*>;
// Combines the values of a list of params into one value.
using MuxFunction = double (*)(MuxValueIterator& values);

// Largest, smallest and mean value (0 for an empty list); max and min start from the first
// value.
double MuxMax(MuxValueIterator& values);
double MuxMin(MuxValueIterator& values);
double MuxMean(MuxValueIterator& values);
double MuxNegMax(MuxValueIterator& values);
double MuxNegMin(MuxValueIterator& values);
double MuxNegMean(MuxValueIterator& values);
// 1.0 when neighbouring values, walked in list order, all keep the relation (a single value
// keeps it), else 0.0.
double MuxIncreasing(MuxValueIterator& values);
double MuxNonDecreasing(MuxValueIterator& values);
double MuxDecreasing(MuxValueIterator& values);
double MuxNonIncreasing(MuxValueIterator& values);
double MuxEqual(MuxValueIterator& values);

// The combination function of a skin's name ("max", "min", "mean", "-max", "-min", "-mean",
// "<", "<=", ">", ">=", "="); null for a null text or any other name.
MuxFunction FindMuxFunction(const char* pName);

} // namespace Vantry::DataModel::Objects

/*
 * Reduces a list of param values to one number, by an extreme, a mean or a test of neighbouring
 * values. FindMuxFunction turns a name into a function pointer, and the caller runs that function
 * on an iterator. Each run rewinds the iterator with Begin and leaves it at its end.
 */
#include "Vantry/DataModel/Objects/MuxFunctions.h"

#include <cstring>

namespace Vantry::DataModel::Objects {

namespace {

// Better must be a strict comparison, so the earlier of two equal values stays. Comparisons with
// NaN are false: a later NaN is skipped, but a NaN in first place remains the result.
template <class Better>
double Extreme(MuxValueIterator& values, Better better)
{
    values.Begin();
    if (values.IsEnd())
        return 0.0;
    double result = values.GetValue()->GetValue();
    for (values.Next(); !values.IsEnd(); values.Next())
    {
        const double value = values.GetValue()->GetValue();
        if (better(value, result))
            result = value;
    }
    return result;
}

// Compares each value with the one before it and stops at the first failure. For 1, 2, 2 the
// relation < holds for 1, 2 and fails for 2, 2, giving 0.0. An empty list gives 1.0.
template <class Relation>
double Ordered(MuxValueIterator& values, Relation relation)
{
    values.Begin();
    if (values.IsEnd())
        return 1.0;
    double previous = values.GetValue()->GetValue();
    for (values.Next(); !values.IsEnd(); values.Next())
    {
        const double value = values.GetValue()->GetValue();
        if (!relation(previous, value))
            return 0.0;
        previous = value;
    }
    return 1.0;
}

} // namespace

double MuxMax(MuxValueIterator& values)
{
    return Extreme(values, [](double value, double best) { return value > best; });
}

double MuxMin(MuxValueIterator& values)
{
    return Extreme(values, [](double value, double best) { return value < best; });
}

double MuxMean(MuxValueIterator& values)
{
    double sum = 0.0;
    int count = 0;
    for (values.Begin(); !values.IsEnd(); values.Next())
    {
        sum += values.GetValue()->GetValue();
        ++count;
    }
    // The count test keeps an empty list from dividing by zero.
    return count == 0 ? 0.0 : sum / count;
}

// The sign changes after the reduction: 1 and 3 give -3, not the larger of -1 and -3.
double MuxNegMax(MuxValueIterator& values)
{
    return -MuxMax(values);
}

double MuxNegMin(MuxValueIterator& values)
{
    return -MuxMin(values);
}

double MuxNegMean(MuxValueIterator& values)
{
    return -MuxMean(values);
}

double MuxIncreasing(MuxValueIterator& values)
{
    return Ordered(values, [](double a, double b) { return a < b; });
}

double MuxNonDecreasing(MuxValueIterator& values)
{
    return Ordered(values, [](double a, double b) { return a <= b; });
}

double MuxDecreasing(MuxValueIterator& values)
{
    return Ordered(values, [](double a, double b) { return a > b; });
}

double MuxNonIncreasing(MuxValueIterator& values)
{
    return Ordered(values, [](double a, double b) { return a >= b; });
}

double MuxEqual(MuxValueIterator& values)
{
    return Ordered(values, [](double a, double b) { return a == b; });
}

MuxFunction FindMuxFunction(const char* pName)
{
    static const struct
    {
        const char* pName;
        MuxFunction function;
    } kFunctions[] = {
        {"max", &MuxMax},
        {"min", &MuxMin},
        {"mean", &MuxMean},
        {"-max", &MuxNegMax},
        {"-min", &MuxNegMin},
        {"-mean", &MuxNegMean},
        {"<", &MuxIncreasing},
        {"<=", &MuxNonDecreasing},
        {">", &MuxDecreasing},
        {">=", &MuxNonIncreasing},
        {"=", &MuxEqual},
    };
    // strcmp must not receive null, so this test comes first. Names match exactly, including case.
    if (pName == nullptr)
        return nullptr;
    for (const auto& entry : kFunctions)
    {
        if (std::strcmp(entry.pName, pName) == 0)
            return entry.function;
    }
    return nullptr;
}

} // namespace Vantry::DataModel::Objects

#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/DataModel/Objects/IConstStringInfo.h"

namespace Vantry::DataModel {

// What a value wrapper publishes for a description interface: the value type and the
// answer it gives without a target.
template <class InfoI>
struct TValueWrapperKind;

template <>
struct TValueWrapperKind<Objects::IConstParamInfo>
{
    using Value = double;
    static double Default(const Objects::IConstParamInfo& info) { return info.GetDefault(); }
};

template <>
struct TValueWrapperKind<Objects::IConstStringInfo>
{
    using Value = const char*;
    static const char* Default(const Objects::IConstStringInfo& info)
    {
        const char* pText = info.GetDefaultText();
        return pText ? pText : "";
    }
};

// A getter's result as the published value.
template <class V>
typename std::conditional_t<std::is_same_v<V, const char*>, const char*, double> ToPublishedValue(V value)
{
    if constexpr (std::is_same_v<V, const char*>)
        return value;
    else if constexpr (std::is_same_v<V, bool>)
        return value ? 1.0 : 0.0;
    else if constexpr (std::is_enum_v<V>)
        return static_cast<double>(static_cast<std::uint32_t>(value));
    else
        return static_cast<double>(value);
}

// x within the description's range and the 32-bit range, truncated toward zero; a NaN
// gives the description's default.
inline int ClampedIntegerValue(double x, const Objects::IConstParamInfo& info)
{
    if (std::isnan(x))
        x = info.GetDefault();
    if (std::isnan(x))
        return 0;
    const double lo = info.GetMin();
    const double hi = info.GetMax();
    if (lo <= hi)
    {
        if (x < lo)
            x = lo;
        if (x > hi)
            x = hi;
    }
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(x);
}

// A published value as a setter's argument.
template <class Arg, class T, class InfoI>
Arg FromPublishedValue(T x, const InfoI& info)
{
    if constexpr (std::is_same_v<Arg, const char*>)
        return x;
    else if constexpr (std::is_same_v<Arg, bool>)
        return !std::isnan(x) && x != 0.0;
    else if constexpr (std::is_integral_v<Arg> || std::is_enum_v<Arg>)
        return static_cast<Arg>(ClampedIntegerValue(x, info));
    else
        return static_cast<Arg>(x);
}

} // namespace Vantry::DataModel

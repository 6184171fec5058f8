#pragma once

#include "Vantry/Core/CCharString.h"

#include <cstring>

namespace Vantry::CoreUtilities {

// Byte-wise equality of CCharString keys; transparent, so const char* can be looked up directly.
struct CCharStringEquals {
    using is_transparent = void;
    bool operator()(const Core::CCharString& a, const Core::CCharString& b) const { return a == b; }
    bool operator()(const Core::CCharString& a, const char* b) const { return a == b; }
    bool operator()(const char* a, const Core::CCharString& b) const { return b == a; }
};

// Byte-wise equality of const char* keys (a null key counts as the empty text).
struct CCharEquals {
    bool operator()(const char* a, const char* b) const
    {
        return std::strcmp(a ? a : "", b ? b : "") == 0;
    }
};

} // namespace Vantry::CoreUtilities

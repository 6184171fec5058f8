#pragma once

// The library headers of RealFFTEngine.h; a build for a particular instruction set includes
// them before it sets its target, so that they keep their own.

#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#pragma once

#include <CoreFoundation/CFBase.h>

// Errors are not produced by this layer: calls that take a CFErrorRef* set it to NULL.
typedef struct __CFError* CFErrorRef;

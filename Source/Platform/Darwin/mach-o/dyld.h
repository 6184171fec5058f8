#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Copies the path of the main executable with its NUL into buf and answers 0. When
// *bufsize is too small, answers -1 and sets *bufsize to the size needed.
int _NSGetExecutablePath(char* buf, uint32_t* bufsize);

#ifdef __cplusplus
}
#endif

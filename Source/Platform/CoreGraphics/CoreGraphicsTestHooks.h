#pragma once

// Test hooks of the Core Graphics stand-in.

#ifdef __cplusplus
extern "C" {
#endif

// How many calls received a NULL context, image or colour space (each is reported once per
// function on standard error).
unsigned long CGTestInvalidArgumentCount(void);

#ifdef __cplusplus
}
#endif

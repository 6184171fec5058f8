#pragma once

// Basic types of the object runtime.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct objc_class* Class;

// Every object starts with its class.
struct objc_object
{
    Class isa;
};

typedef struct objc_object* id;
typedef struct objc_selector* SEL;

// Method implementations are cast to this type when handed to the runtime and back to
// their real signature when called.
typedef void (*IMP)(void);

typedef signed char BOOL;

#define YES ((BOOL)1)
#define NO ((BOOL)0)

#ifdef __cplusplus
#define nil nullptr
#define Nil nullptr
#else
#define nil ((id)0)
#define Nil ((Class)0)
#endif

// Interned selectors: one SEL per name for the life of the process.
SEL sel_registerName(const char* name);
const char* sel_getName(SEL sel);

#ifdef __cplusplus
}
#endif

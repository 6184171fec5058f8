#pragma once

// Message sending. The senders are trampolines: cast them to the method's real type,
// e.g. ((double (*)(id, SEL, int))objc_msgSend)(object, sel_registerName("valueAt:"), 3).
// A message to nil answers zero (integer and floating-point result registers); a
// structure returned in memory is left unwritten.
// On x86_64 a method whose result is returned in memory (a structure larger than
// 16 bytes) is sent with the _stret forms.

#include <objc/objc.h>

#ifdef __cplusplus
extern "C" {
#endif

struct objc_super
{
    id receiver;
    Class super_class; // the class whose implementation is looked up first
};

void objc_msgSend(void);
void objc_msgSendSuper(void);

#if defined(__x86_64__)
void objc_msgSend_stret(void);
void objc_msgSendSuper_stret(void);
#endif

#ifdef __cplusplus
}
#endif

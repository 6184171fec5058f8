#pragma once

// The basic Mac types shared by the audio and component frameworks.

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef SInt32 OSStatus;
typedef SInt16 OSErr;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef char* Ptr;
typedef Ptr* Handle;
typedef UInt8 Byte;
typedef unsigned long ByteCount;

enum
{
    noErr = 0,
    unimpErr = -4,     // the call is not implemented
    fnfErr = -43,      // file not found
    paramErr = -50,    // an argument is missing or wrong
    memFullErr = -108, // out of memory
};

#ifdef __cplusplus
}
#endif

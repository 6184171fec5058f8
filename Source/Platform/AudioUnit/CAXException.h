/*
 * Carries a status code and a short operation text from the point of failure up to a catch. The
 * two macros are the throwing side: one tests a status, the other a condition with a status of its
 * own.
 */
#pragma once

// The audio unit kit's exception: an operation and a status code.

#include <CoreServices/MacTypes.h>

#include <cstring>

class CAXException
{
public:
    CAXException(const char* operation, OSStatus err) : mError(err)
    {
        if (!operation)
            operation = "";
        // Copies at most 255 bytes and cuts longer text. strncpy writes no terminator when it
        // cuts, so the next line sets it.
        std::strncpy(mOperation, operation, sizeof(mOperation) - 1);
        mOperation[sizeof(mOperation) - 1] = 0;
    }

    OSStatus GetError() const { return mError; }
    const char* GetOperation() const { return mOperation; }

private:
    char mOperation[256] = {};
    OSStatus mError;
};

// Evaluates the status expression once, and the operation only when it throws. The do-while form
// makes the macro a single statement, usable in an unbraced if with an else.
#define XThrowIfError(error, operation)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        const OSStatus xErr_ = (error);                                                                                \
        if (xErr_ != 0)                                                                                                \
            throw CAXException(operation, xErr_);                                                                      \
    } while (0)

// Throws whenever the condition holds, even if the given error is 0.
#define XThrowIf(condition, error, operation)                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (condition)                                                                                                 \
            throw CAXException(operation, (error));                                                                    \
    } while (0)

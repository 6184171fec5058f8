#pragma once

#include <AppKit/NSEvent.h>

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::GUI {

// Destroys the native object.
class ISystemObjectDestroy
{
public:
    virtual void Close() = 0;
    virtual ~ISystemObjectDestroy() = default;
};

// Receives the native view or window of ApplyToNativeHandle.
class INativeHandleHandler
{
public:
    virtual void ApplyToNativeHandle(void* pNativeHandle, void* pValue) = 0;
    virtual ~INativeHandleHandler() = default;
};

// An object backed by a Cocoa object.
class ISystemObject : public virtual ISystemObjectDestroy
{
public:
    virtual Core::IEventProvider& GetOpenEvent() const = 0;
    virtual Core::IEventProvider& GetCloseEvent() const = 0;
    virtual bool IsCreated() const = 0;
    virtual Core::C2DSize GetContentSize() const = 0;
    virtual Core::C2DRectangle GetNativeContentRect() const = 0;
    virtual System::ITimerProvider& GetTimerProvider() = 0;
    virtual System::IThreadInvoker& GetThreadInvoker() = 0;
    // Calls the handler with the native object and the value when the object exists.
    virtual void ApplyToNativeHandle(INativeHandleHandler* pHandler, void* pValue) = 0;

    // Hands a key event to the native object as "keyDown:" or "keyUp:" when it answers that
    // message; nothing for other events or without a native object.
    void SendNativeEvent(NSEvent* event);
};

} // namespace Vantry::GUI

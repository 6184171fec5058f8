#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/DataModel/IObjectInfo.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Graphics {
class I2DGraphics;
}

namespace Vantry::DataModel::Objects {

// The description of an action: an object description with an optional icon.
class IConstActionInfo : public virtual IConstObjectInfo
{
public:
    ~IConstActionInfo() override = default;
    // Null when the action has no icon.
    virtual const Graphics::I2DGraphics* GetGraphics() const = 0;
};

class IActionInfo : public virtual IConstActionInfo, public virtual IObjectInfo
{
public:
    using IObjectInfo::operator=;
    ~IActionInfo() override = default;
    virtual void SetGraphics(const Graphics::I2DGraphics* pGraphics, bool owned) = 0;

protected:
    IActionInfo() = default;
    IActionInfo(const IActionInfo&) = default;
    IActionInfo& operator=(const IActionInfo&) = default;
};

// A model action: queried for its state, run by Execute.
class IConstAction : public virtual Core::IConstEnable, public virtual Core::ICommand
{
public:
    ~IConstAction() override = default;
    virtual bool IsRunning() const = 0;
    virtual Core::IEventProvider& GetRunningChangedEvent() const = 0;
    virtual const IConstActionInfo& GetInfo() const = 0;
};

class IAction : public virtual IConstAction, public virtual Core::IEnable
{
public:
    ~IAction() override = default;
};

// An action whose command can be detached.
class IConstActionWrapper : public virtual IAction, public virtual Core::IDisconnect
{
public:
    ~IConstActionWrapper() override = default;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstAction, Vantry::DataModel::Objects::IConstAction);

#pragma once

#include "Vantry/Containers/IConstVector.h"
#include "Vantry/DataModel/IConstObjectInfo.h"

namespace Vantry::Audio::DSP {

// One audio input channel of a configuration.
class IInputInfo : public virtual DataModel::IConstObjectInfo
{
public:
    ~IInputInfo() override = default;
};

// One audio output channel of a configuration.
class IOutputInfo : public virtual DataModel::IConstObjectInfo
{
public:
    ~IOutputInfo() override = default;
};

// A bus: a named group of channels.
class IBusInfo : public virtual DataModel::IConstObjectInfo
{
public:
    virtual int GetTag() const = 0;
    virtual int GetChannelsCount() const = 0;
    ~IBusInfo() override = default;
};

// The input and output channels of a filter and their grouping into buses. A configuration
// without bus list counts as one bus per direction that has channels.
class IIOConfiguration : public virtual DataModel::IConstObjectInfo
{
public:
    virtual const Containers::IConstVector<IInputInfo>& GetInputInfos() const = 0;
    virtual const Containers::IConstVector<IOutputInfo>& GetOutputInfos() const = 0;
    virtual const Containers::IConstVector<IBusInfo>& GetInputBuses() const = 0;
    virtual const Containers::IConstVector<IBusInfo>& GetOutputBuses() const = 0;
    ~IIOConfiguration() override = default;
};

// A filter's own configuration, its alternatives and the index of the current one.
class IProcessInfo : public virtual IIOConfiguration
{
public:
    virtual const Containers::IConstVector<IIOConfiguration>& GetIOConfigurations() const = 0;
    // -1: the process info's own configuration.
    virtual int GetCurrentIOConfigurationIndex() const = 0;
    ~IProcessInfo() override = default;
};

} // namespace Vantry::Audio::DSP

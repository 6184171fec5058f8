#pragma once

#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/CObjectInfo.h"

namespace Vantry::Audio::DSP {

// One input channel; named "In" when made as a new list entry.
class CInputInfo : public DataModel::CObjectInfo, public virtual IInputInfo
{
public:
    explicit CInputInfo(const char* pName = "In", const char* pComment = nullptr) : CObjectInfo(pName, pComment) {}
    CInputInfo(const CInputInfo& other) = default;
    CInputInfo& operator=(const CInputInfo& other) = default;
    using CObjectInfo::operator=;
    ~CInputInfo() override = default;
};

// One output channel; named "Out" when made as a new list entry.
class COutputInfo : public DataModel::CObjectInfo, public virtual IOutputInfo
{
public:
    explicit COutputInfo(const char* pName = "Out", const char* pComment = nullptr) : CObjectInfo(pName, pComment) {}
    COutputInfo(const COutputInfo& other) = default;
    COutputInfo& operator=(const COutputInfo& other) = default;
    using CObjectInfo::operator=;
    ~COutputInfo() override = default;
};

// A bus: name, tag (copied with the bus) and channel count.
class CBusInfo : public DataModel::CObjectInfo, public virtual IBusInfo
{
public:
    explicit CBusInfo(const char* pName = nullptr, int channelsCount = 0, int tag = 0);
    CBusInfo(const CBusInfo& other);
    CBusInfo& operator=(const CBusInfo& other);
    using CObjectInfo::operator=;
    ~CBusInfo() override = default;

    int GetTag() const override { return m_Tag; }
    int GetChannelsCount() const override { return m_ChannelsCount; }

    // Object info, tag and channel count of any bus.
    void Assign(const IBusInfo& other);
    void SetChannelsCount(int count) { m_ChannelsCount = count; }

private:
    int m_Tag;
    int m_ChannelsCount;
};

template <class C, class I>
using TIOInfoCollection = CoreUtilities::TDynamicCollection<C, I>;

// Input and output channel lists and bus lists.
class CIOConfiguration : public DataModel::CObjectInfo, public virtual IIOConfiguration
{
public:
    // inputCount "In" and outputCount "Out" entries; entry k copies the object info of
    // pInputs[k] (pOutputs[k]) when an array is given. One bus "Input" ("Output") holding
    // every channel when the direction has any.
    explicit CIOConfiguration(int inputCount = 0, int outputCount = 0, const char* pName = nullptr,
        const CInputInfo* pInputs = nullptr, const COutputInfo* pOutputs = nullptr);
    CIOConfiguration(const CIOConfiguration& other);
    CIOConfiguration& operator=(const CIOConfiguration& other);
    using CObjectInfo::operator=;
    ~CIOConfiguration() override;

    const Containers::IConstVector<IInputInfo>& GetInputInfos() const override { return m_Inputs; }
    const Containers::IConstVector<IOutputInfo>& GetOutputInfos() const override { return m_Outputs; }
    const Containers::IConstVector<IBusInfo>& GetInputBuses() const override { return m_InputBuses; }
    const Containers::IConstVector<IBusInfo>& GetOutputBuses() const override { return m_OutputBuses; }

    // Object info, both channel lists and both bus lists, element by element.
    void Assign(const CIOConfiguration& other);

    TIOInfoCollection<CInputInfo, IInputInfo>& GetInputs() { return m_Inputs; }
    TIOInfoCollection<COutputInfo, IOutputInfo>& GetOutputs() { return m_Outputs; }
    TIOInfoCollection<CBusInfo, IBusInfo>& GetInputBusList() { return m_InputBuses; }
    TIOInfoCollection<CBusInfo, IBusInfo>& GetOutputBusList() { return m_OutputBuses; }

private:
    TIOInfoCollection<CInputInfo, IInputInfo> m_Inputs;
    TIOInfoCollection<COutputInfo, IOutputInfo> m_Outputs;
    TIOInfoCollection<CBusInfo, IBusInfo> m_InputBuses;
    TIOInfoCollection<CBusInfo, IBusInfo> m_OutputBuses;
};

// A filter's own configuration (named "Main" when built from counts) with its alternatives.
class CProcessInfo : public CIOConfiguration, public virtual IProcessInfo
{
public:
    // No name, no channels, no alternatives.
    CProcessInfo();
    CProcessInfo(int inputCount, int outputCount, const CInputInfo* pInputs = nullptr,
        const COutputInfo* pOutputs = nullptr);
    CProcessInfo(const CProcessInfo&) = delete;
    CProcessInfo& operator=(const CProcessInfo&) = delete;
    using CIOConfiguration::operator=;
    ~CProcessInfo() override;

    const Containers::IConstVector<IIOConfiguration>& GetIOConfigurations() const override { return m_Configurations; }
    int GetCurrentIOConfigurationIndex() const override { return m_CurrentIndex; }

    TIOInfoCollection<CIOConfiguration, IIOConfiguration>& GetConfigurations() { return m_Configurations; }
    void SetCurrentIOConfigurationIndex(int index) { m_CurrentIndex = index; }

    // The own input bus list becomes a copy of the alternative with the most input buses
    // (ties: more input channels, the first wins); likewise for the outputs. The own lists
    // stay when no alternative has a bus or a channel.
    void BuildBusesFromConfigurations();
    // Sizes the own channel lists to the largest counts among the alternatives.
    void SizeChannelsFromConfigurations();

private:
    TIOInfoCollection<CIOConfiguration, IIOConfiguration> m_Configurations;
    int m_CurrentIndex = -1;
};

// Buses of a configuration: its bus list, or one bus when it has channels but no bus list.
int GetInputBusesCount(const IIOConfiguration& configuration);
int GetOutputBusesCount(const IIOConfiguration& configuration);
// The channels of a bus; bus 0 of a configuration without bus list has all its channels.
int GetInputBusChannelsCount(const IIOConfiguration& configuration, int busIndex);
int GetOutputBusChannelsCount(const IIOConfiguration& configuration, int busIndex);
// The largest bus list over the own configuration and every alternative.
int GetMaxInputBusesCount(const IProcessInfo& processInfo);
int GetMaxOutputBusesCount(const IProcessInfo& processInfo);
// Number of alternatives, at least 1.
int GetIOConfigurationsCount(const IProcessInfo& processInfo);
// The alternative at the index; the process info itself for any index outside the
// alternatives (and so for index 0 when there are none).
const IIOConfiguration& GetIOConfiguration(const IProcessInfo& processInfo, int index);
// The alternative at the current index, else the process info itself.
const IIOConfiguration& GetCurrentIOConfiguration(const IProcessInfo& processInfo);
// The alternative that fits the request best (negative channel counts: the own counts;
// bus counts of 0: any); -1 when there are no alternatives or none has enough channels.
int FindIOConfigurationIndex(const IProcessInfo& processInfo, int inputChannels, int outputChannels,
    int inputBuses, int outputBuses);

} // namespace Vantry::Audio::DSP

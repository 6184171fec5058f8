/*
 * The constructor turns a set of plain counts into matching lists of infos, values and dirty
 * flags, so that one index means the same output in each list of its kind. The overriding getters
 * then lend these members out by reference, while non-const accessors let a test change some of
 * the same objects between calls. Prepare, OnParamsChanged and Process first raise a counter in
 * the test's log and then run the base class, whereas UpdateOutputs only counts. The lists are
 * sized in the constructor alone, and the log, when given, has to live until the filter's
 * destructor has run.
 */
#pragma once

// A processing filter over the filter base for the plug-in internals' tests: any number of
// input and output objects of every kind, private outputs, an optional internal-state object,
// an optional output clock of its own and several I/O configurations. It records what the
// internals ask of it.

#include "Vantry/Audio/DSP/CBaseCoreDSPFilter.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/COutputDataSync.h"
#include "Vantry/Audio/DSP/CParamsValues.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Core/CDirty.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <atomic>
#include <string>
#include <vector>

namespace TestSupport {

// The default shape is a filter with two inputs, two outputs and nothing else, so a test sets only
// the counts it is about.
struct STestFilterShape
{
    int params = 0;
    int strings = 0;
    int curves = 0;
    int surfaces = 0;
    int customProperties = 0;
    int outputParams = 0;
    int privateOutputs = 0;
    int outputStrings = 0;
    int outputCurves = 0;
    int outputSurfaces = 0;
    int outputCustomProperties = 0;
    // When false, GetInternalState answers null; the state object exists in the filter either way.
    bool internalState = false;
    bool ownClock = false;
    int inputs = 2;
    int outputs = 2;
    // Alternatives beside the filter's own configuration: k in, k out for k = 1, 2, ...
    int ioConfigurations = 0;
};

// Counts of the calls the filter received; shared with the test so that it outlives the
// filter, which its owner deletes.
struct STestFilterLog
{
    // The counters are atomic, so one thread may raise them while the test reads them from
    // another.
    std::atomic<int> prepares{0};
    std::atomic<int> paramsChanged{0};
    std::atomic<int> processes{0};
    std::atomic<int> outputUpdates{0};
    std::atomic<int> destroyed{0};
};

class CTestPluginFilter : public Vantry::Audio::DSP::CBaseCoreDSPFilter
{
public:
    // Stores concrete objects of class C and presents them as a vector of the interface I. The
    // filter can therefore change its curves through their own class while readers see plain
    // functions.
    template <class C, class I>
    using TOwned = Vantry::CoreUtilities::TDynamicCollection<C, I, Vantry::Containers::IConstVector<I>,
        Vantry::Core::TNCDynamicVector<C, Vantry::Core::CStepGrowthStrategy>>;
    template <class C, class I>
    using TInfos = Vantry::Audio::DSP::TFilterInfoCollection<C, I>;
    using ParamInfos = TInfos<Vantry::DataModel::Objects::CParamInfo, Vantry::DataModel::Objects::IConstParamInfo>;

    // Only numbers and flags are taken from the shape, so a temporary will do. The log is kept as
    // a bare pointer and is never deleted here; null turns the counting off.
    explicit CTestPluginFilter(const STestFilterShape& shape = {}, STestFilterLog* pLog = nullptr)
        : m_ProcessInfo(shape.inputs, shape.outputs), m_OutputValues(shape.outputParams),
          m_PrivateValues(shape.privateOutputs), m_bInternalState(shape.internalState), m_bOwnClock(shape.ownClock),
          m_pLog(pLog)
    {
        using namespace Vantry::DataModel::Objects;
        auto& params = GetInputParams().GetVector();
        params.SetSize(shape.params, true);
        for (int i = 0; i < shape.params; ++i)
        {
            // With params = 3 the names are in0, in1 and in2. The default of 100 lies below the
            // maximum of 200, which leaves room to raise a value from its default.
            params[i].SetName(("in" + std::to_string(i)).c_str());
            params[i].SetMax(200.0);
            params[i].SetDefault(100.0);
        }
        Name(GetInputStrings().GetVector(), shape.strings, "string");
        for (auto& info : GetInputStrings().GetVector())
            info.SetDefaultText("text");
        Name(GetInputCurves().GetVector(), shape.curves, "curve");
        // Each curve gets a different constant, 2.0 for curve0, 3.0 for curve1 and so on, so a
        // default that lands on the wrong curve shows up in its value.
        for (int i = 0; i < shape.curves; ++i)
            GetInputCurves().GetVector()[i].SetDefaultFunction(Vantry::Math::CConstantFunction(2.0 + i));
        Name(GetInputSurfaces().GetVector(), shape.surfaces, "surface");
        Name(GetInputCustomProperties().GetVector(), shape.customProperties, "property");
        auto& outputs = GetOutputParams().GetVector();
        outputs.SetSize(shape.outputParams, true);
        for (int i = 0; i < shape.outputParams; ++i)
        {
            outputs[i].SetName(("out" + std::to_string(i)).c_str());
            outputs[i].SetMax(1.0);
        }
        // These infos need the same count as m_PrivateValues, which the initializer list already
        // sized from privateOutputs.
        Name(m_PrivateInfos.GetVector(), shape.privateOutputs, "private");
        for (auto& info : m_PrivateInfos.GetVector())
        {
            info.SetMax(10.0);
            info.SetDefault(3.0);
        }
        Name(m_OutputStringInfos.GetVector(), shape.outputStrings, "outString");
        Name(GetOutputCurves().GetVector(), shape.outputCurves, "outCurve");
        Name(m_OutputSurfaceInfos.GetVector(), shape.outputSurfaces, "outSurface");
        Name(m_OutputPropertyInfos.GetVector(), shape.outputCustomProperties, "outProperty");
        // m_OutputStringValues was bound to this vector before it had any elements. It refers to
        // the vector and not to its contents, so it sees the strings assigned here.
        m_OutputStrings.assign(static_cast<size_t>(shape.outputStrings), "");
        m_OutputCurves.GetVector().SetSize(shape.outputCurves, true);
        m_OutputSurfaces.GetVector().SetSize(shape.outputSurfaces, true);
        m_OutputProperties.GetVector().SetSize(shape.outputCustomProperties, true);
        // One flag for each output of the kind, sized from the same count as its infos and values,
        // so flag i belongs to output i. Output parameters and private outputs have no flags here.
        m_StringFlags.GetVector().SetSize(shape.outputStrings, true);
        m_CurveFlags.GetVector().SetSize(shape.outputCurves, true);
        m_SurfaceFlags.GetVector().SetSize(shape.outputSurfaces, true);
        m_PropertyFlags.GetVector().SetSize(shape.outputCustomProperties, true);
        // The loop counts from 0, hence k + 1: a count of 3 gives 1 in 1 out, 2 in 2 out and 3 in
        // 3 out. With the default two inputs and two outputs, a count of 2 or more therefore lists
        // the filter's own arrangement again.
        auto& configurations = m_ProcessInfo.GetConfigurations().GetVector();
        configurations.SetSize(shape.ioConfigurations, true);
        for (int k = 0; k < shape.ioConfigurations; ++k)
            configurations[k] = Vantry::Audio::DSP::CIOConfiguration(k + 1, k + 1);
    }
    // A member-wise copy of m_OutputStringValues would go on referring to the strings of the
    // filter it was copied from.
    CTestPluginFilter(const CTestPluginFilter&) = delete;
    CTestPluginFilter& operator=(const CTestPluginFilter&) = delete;
    // The log is written here for the last time, so it must still exist when the owner deletes the
    // filter.
    ~CTestPluginFilter() override
    {
        if (m_pLog != nullptr)
            ++m_pLog->destroyed;
    }

    // This filter has no copy to offer, so a caller gets null.
    IFilter* Clone() const override { return nullptr; }
    const Vantry::Audio::DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_ProductInfo; }
    const Vantry::Audio::DSP::IProcessInfo& GetProcessInfo() const override { return m_ProcessInfo; }
    // The call is counted before the base class runs, so the count includes a call that is still
    // in progress.
    void Prepare(const Vantry::Audio::DSP::ProcessingSetup& setup, double sampleRate) override
    {
        Count(&STestFilterLog::prepares);
        CBaseCoreDSPFilter::Prepare(setup, sampleRate);
    }
    void OnParamsChanged(const Vantry::Audio::DSP::IConstFilterProperties& properties) override
    {
        Count(&STestFilterLog::paramsChanged);
        CBaseCoreDSPFilter::OnParamsChanged(properties);
    }
    void Process(const Vantry::Audio::DSP::ProcessBlock& block) override
    {
        Count(&STestFilterLog::processes);
        CBaseCoreDSPFilter::Process(block);
    }
    // No output is computed: values and flags stay as they were last set from outside.
    void UpdateOutputs() override { Count(&STestFilterLog::outputUpdates); }
    Vantry::Serialization::ISerializable* GetInternalState() override
    {
        return m_bInternalState ? &m_InternalState : nullptr;
    }
    // Null means that the filter brings no clock. GetOwnClock reaches the same object even then,
    // without it being handed out here.
    Vantry::Audio::DSP::IOutputDataSync* GetOutputDataSync() override { return m_bOwnClock ? &m_Clock : nullptr; }

    const Vantry::Containers::IValueVector<double>& GetOutputParamValues() const override { return m_OutputValues; }
    // The private outputs of the shape are handed out as the hand-over parameters; infos and
    // values share one count and one order.
    const Vantry::Audio::DSP::IConstParamInfos& GetHandOverParamInfos() const override { return m_PrivateInfos; }
    const Vantry::Containers::IValueVector<double>& GetHandOverParamValues() const override
    {
        return m_PrivateValues;
    }
    const Vantry::Audio::DSP::IConstStringInfos& GetOutputStringInfos() const override { return m_OutputStringInfos; }
    const Vantry::Containers::IConstValueVector<const char*>& GetOutputStringValues() const override
    {
        return m_OutputStringValues;
    }
    Vantry::Audio::DSP::IDirtyFlags& GetOutputStringDirtyFlags() override { return m_StringFlags; }
    const Vantry::Containers::IConstVector<Vantry::Math::IFunction>& GetOutputCurveValues() const override
    {
        return m_OutputCurves;
    }
    Vantry::Audio::DSP::IDirtyFlags& GetOutputCurveDirtyFlags() override { return m_CurveFlags; }
    const Vantry::Audio::DSP::IConstSurfaceInfos& GetOutputSurfaceInfos() const override
    {
        return m_OutputSurfaceInfos;
    }
    const Vantry::Containers::IConstVector<Vantry::Math::IBinaryFunction>& GetOutputSurfaceValues() const override
    {
        return m_OutputSurfaces;
    }
    Vantry::Audio::DSP::IDirtyFlags& GetOutputSurfaceDirtyFlags() override { return m_SurfaceFlags; }
    const Vantry::Audio::DSP::IConstCustomPropertyInfos& GetOutputCustomPropertyInfos() const override
    {
        return m_OutputPropertyInfos;
    }
    const Vantry::Containers::IConstVector<Vantry::DataModel::Objects::IDynamicPropertyValue>&
    GetOutputCustomPropertyValues() const override
    {
        return m_OutputProperties;
    }
    Vantry::Audio::DSP::IDirtyFlags& GetOutputCustomPropertyDirtyFlags() override { return m_PropertyFlags; }

    // Gives write access to the values that GetOutputParamValues lends out, so a change is visible
    // to whoever holds that reference.
    Vantry::Audio::DSP::CParamsValues& GetOutputValues() { return m_OutputValues; }
    Vantry::Audio::DSP::CParamsValues& GetPrivateValues() { return m_PrivateValues; }
    ParamInfos& GetOwnInputParams() { return GetInputParams(); }
    // The index is not checked here and must be below outputCurves. Taking the curve leaves its
    // flag alone; that is reached separately, through GetOutputCurveDirtyFlags.
    Vantry::Math::CConstantFunction& GetOutputCurve(int index) { return m_OutputCurves.GetVector()[index]; }
    Vantry::Audio::DSP::COutputDataSync& GetOwnClock() { return m_Clock; }
    using CBaseCoreDSPFilter::SetLatencySamples;
    Vantry::Audio::DSP::CFilterProductInfo& GetOwnProductInfo() { return m_ProductInfo; }
    Vantry::Audio::DSP::CProcessInfo& GetOwnProcessInfo() { return m_ProcessInfo; }
    // A reference to the live value: a test can set it before a save and look at it again after a
    // load.
    double& StateGain() { return m_InternalState.gain; }
    int GetStateReads() const { return m_InternalState.reads; }

private:
    // One value, "gain"; counts its reads.
    class CInternalState : public virtual Vantry::Serialization::ISerializable
    {
    public:
        bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
        {
            return stream.WriteFloat64("gain", gain);
        }
        bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
        {
            // Counted before the read, so a load that fails counts too.
            ++reads;
            // If gain cannot be read, the load still succeeds on an incremental stream and fails
            // on any other.
            return stream.ReadFloat64("gain", gain) || stream.IsIncremental();
        }
        double gain = 0.0;
        int reads = 0;
    };

    // Shows a vector of strings as C strings without copying them. A pointer from GetAt holds only
    // until its string is changed or the vector is rebuilt, and the index is not checked.
    class CTextValues : public virtual Vantry::Containers::IConstValueVector<const char*>
    {
    public:
        explicit CTextValues(const std::vector<std::string>& texts) : m_Texts(texts) {}
        int GetCount() const override { return static_cast<int>(m_Texts.size()); }
        const char* GetAt(int index) const override { return m_Texts[static_cast<size_t>(index)].c_str(); }

    private:
        const std::vector<std::string>& m_Texts;
    };

    // Sizes a list of infos and names each by prefix and index: "curve" with a count of 2 gives
    // curve0 and curve1. It works on any list whose elements have SetName.
    template <class V>
    static void Name(V& infos, int count, const char* pPrefix)
    {
        infos.SetSize(count, true);
        for (int i = 0; i < count; ++i)
            infos[i].SetName((pPrefix + std::to_string(i)).c_str());
    }

    // The counter is passed as a pointer to member, so this one null check serves every call
    // counted while the filter lives; the destructor makes its own.
    void Count(std::atomic<int> STestFilterLog::*pCounter)
    {
        if (m_pLog != nullptr)
            ++(m_pLog->*pCounter);
    }

    Vantry::Audio::DSP::CFilterProductInfo m_ProductInfo{"Test maker", "Test filter", "1.0", "", "", 3};
    Vantry::Audio::DSP::CProcessInfo m_ProcessInfo;
    Vantry::Audio::DSP::CParamsValues m_OutputValues;
    ParamInfos m_PrivateInfos;
    Vantry::Audio::DSP::CParamsValues m_PrivateValues;
    TInfos<Vantry::DataModel::Objects::CStringInfo, Vantry::DataModel::Objects::IConstStringInfo> m_OutputStringInfos;
    TInfos<Vantry::DataModel::Objects::CSurfaceInfo, Vantry::DataModel::Objects::IConstSurfaceInfo>
        m_OutputSurfaceInfos;
    TInfos<Vantry::DataModel::Objects::CCustomPropertyInfo, Vantry::DataModel::Objects::IConstCustomPropertyInfo>
        m_OutputPropertyInfos;
    std::vector<std::string> m_OutputStrings;
    // Bound to the vector declared just above for the filter's whole life, so the two must stay in
    // the same object.
    CTextValues m_OutputStringValues{m_OutputStrings};
    TOwned<Vantry::Math::CConstantFunction, Vantry::Math::IFunction> m_OutputCurves;
    TOwned<Vantry::Math::CConstantBinaryFunction, Vantry::Math::IBinaryFunction> m_OutputSurfaces;
    TOwned<Vantry::DataModel::Objects::CEmptyDynamicPropertyValue, Vantry::DataModel::Objects::IDynamicPropertyValue>
        m_OutputProperties;
    Vantry::CoreUtilities::TDynamicCollection<Vantry::Core::CDirty, Vantry::Core::IDirty,
        Vantry::Containers::IVector<Vantry::Core::IDirty>, Vantry::Core::TNCDynamicVector<Vantry::Core::CDirty>>
        m_StringFlags, m_CurveFlags, m_SurfaceFlags, m_PropertyFlags;
    CInternalState m_InternalState;
    Vantry::Audio::DSP::COutputDataSync m_Clock;
    bool m_bInternalState;
    bool m_bOwnClock;
    // Not owned; null when the test wants no counts.
    STestFilterLog* m_pLog;
};

} // namespace TestSupport

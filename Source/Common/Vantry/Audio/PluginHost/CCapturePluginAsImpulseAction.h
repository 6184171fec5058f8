#pragma once

#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::Runtime {
class IDynamicObject;
class INamedObjectsFactory;
} // namespace Vantry::Runtime

namespace Vantry::System {
class IThreadInvoker;
} // namespace Vantry::System

namespace Vantry::Audio::Plugin {
class IAudioProcessor;
} // namespace Vantry::Audio::Plugin

namespace Vantry::Audio::PluginHost {

// Records the impulse response of the plug-in a property holds: a private instance is made
// from the stored value, fed a unit impulse offline on the calling thread, and its output is
// written to "IRCapture<n>.wav" in the user's Documents folder. The instance that processes
// the slot's audio is never touched.
class CCapturePluginAsImpulseAction : public virtual AppEngine::ICustomAction
{
public:
    // Longest capture after the response's latency, in seconds.
    static constexpr double kCaptureSeconds = 30.0;
    // Bounds of the block size and of the latency taken from the plug-in.
    static constexpr int kMaxBlockSize = 65536;
    static constexpr double kMaxLatencySeconds = 10.0;

    CCapturePluginAsImpulseAction() = default;
    CCapturePluginAsImpulseAction(const CCapturePluginAsImpulseAction&) = delete;
    CCapturePluginAsImpulseAction& operator=(const CCapturePluginAsImpulseAction&) = delete;
    ~CCapturePluginAsImpulseAction() override;

    void SetPluginPropertyId(const char* pId) { m_PluginPropertyId = pId; }
    void SetSampleRateParamId(const char* pId) { m_SampleRateParamId = pId; }
    void SetMaxBlockSizeParamId(const char* pId) { m_MaxBlockSizeParamId = pId; }

    void Execute() override;
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) override;
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

    // Feeds the processor an impulse and writes its response to the path; true when the file
    // was written. A block size outside 1...65536 becomes 4096 when not positive, else 65536.
    static bool Capture(Plugin::IAudioProcessor& processor, int blockSize, const char* pPath, double sampleRate);

    // The number the next capture tries first.
    static int GetCaptureCounter();
    static void SetCaptureCounter(int counter);

private:
    Core::IMessageLog* m_pLog = nullptr;
    Core::CCharString m_PluginPropertyId;
    Core::CCharString m_SampleRateParamId;
    Core::CCharString m_MaxBlockSizeParamId;
    System::IThreadInvoker* m_pInvoker = nullptr;
    const DataModel::Objects::IConstCaptureCustomProperty* m_pPluginProperty = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pSampleRate = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pMaxBlockSize = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pConnectedInputs = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pConnectedOutputs = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pInputBusses = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pOutputBusses = nullptr;
    const Runtime::INamedObjectsFactory* m_pGlobal = nullptr;
};

} // namespace Vantry::Audio::PluginHost

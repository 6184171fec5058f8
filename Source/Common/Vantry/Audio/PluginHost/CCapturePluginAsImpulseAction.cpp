/*
 * Renders a private copy of a plug-in offline with a one-sample impulse and saves what comes out
 * as a WAV file. Link looks up the model objects, Execute rebuilds the plug-in from its serialized
 * property value and picks a free file name, and the static Capture does the processing, trimming
 * and writing. Execute returns without effect until Link has found both the plug-in property and
 * the sample rate. The file number is kept in one counter shared by all instances, which Execute
 * advances only after a successful write.
 */
#include "Vantry/Audio/PluginHost/CCapturePluginAsImpulseAction.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CAudioData.h"
#include "Vantry/Audio/DSP/CDynamicAudioStream.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Audio/DSP/WavWriter.h"
#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/ModelLookups.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/StandardFolders.h"
#include "Vantry/System/WriteFileReplacing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace Vantry::Audio::PluginHost {

namespace {

using CCaptureStreams
    = CoreUtilities::TDynamicCollection<DSP::CDynamicAudioStream, DSP::IAudioStream, Containers::IVector<DSP::IAudioStream>>;

// An amplitude of 1e-10 is 200 dB below 1.0. The same threshold ends the recording and trims its
// tail, so both agree on what counts as silence.
constexpr float kCaptureSilence = 1e-10f;
constexpr int kCaptureDefaultBlockSize = 4096;

// Only the menu's thread captures; the counter is never touched concurrently.
int g_CaptureCounter = 1;

// Clearing matters for the inputs: Capture processes blocks before writing anything to them, and
// later sets only sample 0, relying on the rest being zero.
void SizeCaptureStreams(CCaptureStreams& streams, int count, int length)
{
    auto& vector = streams.GetVector();
    vector.SetSize(count, true);
    for (int i = 0; i < count; ++i)
    {
        vector[i].SetLength(length, true);
        vector[i].Clear();
    }
}

int ToCount(const DataModel::Objects::IConstCaptureParam* pParam, int fallback)
{
    if (!pParam)
        return fallback;
    const double value = pParam->GetValue();
    // The range is tested before the cast because converting NaN or a value beyond int is
    // undefined in C++. A value of 512.9 becomes 512, while 3e9 gives the fallback.
    if (!std::isfinite(value) || value <= -2147483648.0 || value >= 2147483648.0)
        return fallback;
    return static_cast<int>(value);
}

bool CaptureFileExists(const char* pPath)
{
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as a
    // taken name.
    struct stat info = {};
    return ::lstat(pPath, &info) == 0;
}

} // namespace

CCapturePluginAsImpulseAction::~CCapturePluginAsImpulseAction() = default;

int CCapturePluginAsImpulseAction::GetCaptureCounter()
{
    return g_CaptureCounter;
}

void CCapturePluginAsImpulseAction::SetCaptureCounter(int counter)
{
    g_CaptureCounter = counter;
}

Core::IMessageLog* CCapturePluginAsImpulseAction::SetMessageLog(Core::IMessageLog* pLog)
{
    Core::IMessageLog* pPrevious = m_pLog;
    m_pLog = pLog;
    return pPrevious;
}

bool CCapturePluginAsImpulseAction::Link(AppEngine::IAppModelConnect& model)
{
    Unlink();
    m_pInvoker = model.GetThreadInvoker();
    using DataModel::Objects::IConstCaptureCustomProperty;
    using DataModel::Objects::IConstCaptureParam;
    m_pPluginProperty = FindModelObject<const IConstCaptureCustomProperty>(model, m_PluginPropertyId.GetString(), m_pLog);
    m_pSampleRate = FindModelObject<const IConstCaptureParam>(model, m_SampleRateParamId.GetString(), m_pLog);
    m_pMaxBlockSize = FindModelObject<const IConstCaptureParam>(model, m_MaxBlockSizeParamId.GetString(), m_pLog);
    m_pConnectedInputs = FindModelObject<const IConstCaptureParam>(model, "dsp.connected_inputs_count", m_pLog);
    m_pConnectedOutputs = FindModelObject<const IConstCaptureParam>(model, "dsp.connected_outputs_count", m_pLog);
    m_pInputBusses = FindModelObject<const IConstCaptureParam>(model, "dsp.input_busses_count", m_pLog);
    m_pOutputBusses = FindModelObject<const IConstCaptureParam>(model, "dsp.output_busses_count", m_pLog);
    m_pGlobal = FindGlobalObjects(model, m_pLog);
    // Only these two are required. The remaining parameters may be null, in which case ToCount
    // supplies its fallback in Execute.
    return m_pPluginProperty != nullptr && m_pSampleRate != nullptr;
}

void CCapturePluginAsImpulseAction::Unlink()
{
    m_pInvoker = nullptr;
    m_pPluginProperty = nullptr;
    m_pSampleRate = nullptr;
    m_pMaxBlockSize = nullptr;
    m_pConnectedInputs = nullptr;
    m_pConnectedOutputs = nullptr;
    m_pInputBusses = nullptr;
    m_pOutputBusses = nullptr;
    m_pGlobal = nullptr;
}

void CCapturePluginAsImpulseAction::Execute()
{
    if (!m_pPluginProperty || !m_pSampleRate)
        return;
    const DataModel::Objects::IDynamicPropertyValue& value = m_pPluginProperty->GetValue();
    if (!value.QueryConstInterface(Plugin::kTypeIAudioPlugin.pId))
        return;

    // A private instance can be set up only at a real rate.
    Plugin::SAudioInitRecord init;
    init.sampleRate = m_pSampleRate->GetValue();
    if (!std::isfinite(init.sampleRate) || init.sampleRate <= 0.0)
        return;
    // A fallback of 0 here reaches Capture as well, which then processes in blocks of 4096.
    init.maxBlockSize = ToCount(m_pMaxBlockSize, 0);
    init.connectedInputsCount = ToCount(m_pConnectedInputs, -1);
    init.connectedOutputsCount = ToCount(m_pConnectedOutputs, -1);
    init.inputBussesCount = ToCount(m_pInputBusses, 0);
    init.outputBussesCount = ToCount(m_pOutputBusses, 0);

    Serialization::CMemDataObject data;
    if (!value.Serialize(data))
        return;
    const char* pClassId = value.GetTypeId();
    if (!pClassId)
        return;
    // The copy owns the plug-in that pPlugin points into, so it has to live until Capture returns.
    // It is declared after init and is therefore destroyed first, which keeps the record's address
    // valid for the copy's whole life.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> pCopy(
        Runtime::CreateObjectByClassId<DataModel::Objects::IDynamicPropertyValue>(pClassId));
    if (!pCopy)
        return;
    // The host objects and set-up record are handed over before the state is loaded, so they are
    // already available to the plug-in while it deserializes.
    Plugin::ExposeHostObjects(*pCopy, &m_pPluginProperty->GetInfo(), m_pGlobal, &init);
    if (!pCopy->DeSerialize(data))
        return;
    auto* pPlugin = Runtime::QueryInterfaceAs<Plugin::IAudioPlugin>(pCopy.get());
    if (!pPlugin)
        return;

    char* pDocuments = nullptr;
    if (!System::GetUserDocumentsFolder(pDocuments))
        return;
    Core::CCharString folder(pDocuments, true);
    // Earlier captures are kept: the first number from the counter on whose file is free.
    int number = std::max(g_CaptureCounter, 1);
    Core::CCharString path;
    // With the counter at 3 and files 3 and 4 present, this stops at IRCapture5.wav. The test for
    // 2147483647 ends the search before the increment could overflow.
    for (;; ++number)
    {
        path = folder;
        System::AppendPathComponent(path, "IRCapture");
        Core::CCharString suffix;
        suffix.Format("%d.wav", number);
        path.Append(suffix.GetString());
        if (!CaptureFileExists(path.GetString()) || number == 2147483647)
            break;
    }
    const double sampleRate = m_pSampleRate->GetValue();
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0)
        return;
    // A failed capture leaves the counter alone, so the next one tries from the same place. After
    // writing number 5 the counter becomes 6; at the largest int it stays put, since adding 1
    // would overflow.
    if (Capture(pPlugin->GetProcessor(), init.maxBlockSize, path.GetString(), sampleRate) && number < 2147483647)
        g_CaptureCounter = number + 1;
}

bool CCapturePluginAsImpulseAction::Capture(Plugin::IAudioProcessor& processor, int blockSize, const char* pPath,
                                            double sampleRate)
{
    if (!pPath || !std::isfinite(sampleRate) || sampleRate <= 0.0)
        return false;
    if (blockSize <= 0)
        blockSize = kCaptureDefaultBlockSize;
    blockSize = std::min(blockSize, kMaxBlockSize);

    const DSP::IIOConfiguration& io = processor.GetCurrentIOConfiguration();
    const int inputs = io.GetInputInfos().GetCount();
    const int outputs = io.GetOutputInfos().GetCount();
    // Without outputs there is nothing to record. Zero inputs are accepted: the impulse loops then
    // do nothing and the plug-in's own output is recorded.
    if (outputs <= 0)
        return false;

    CCaptureStreams inputStreams;
    CCaptureStreams outputStreams;
    SizeCaptureStreams(inputStreams, inputs, blockSize);
    SizeCaptureStreams(outputStreams, outputs, blockSize);

    DSP::ProcessBlock block;
    block.pInputs = &inputStreams;
    block.pOutputs = &outputStreams;
    block.sampleCount = blockSize;

    processor.Start();
    // About one second of silence lets the plug-in settle before the impulse, with at least one
    // block. At 48000 Hz and 4096 samples, 11.72 + 0.5 truncates to 12 blocks. The same number
    // later decides when the response has ended.
    const int silentBlocks = std::max(static_cast<int>(sampleRate / blockSize + 0.5), 1);
    for (int i = 0; i < silentBlocks; ++i)
        processor.Process(block);

    const double maxLatency = std::floor(kMaxLatencySeconds * sampleRate);
    // The latency is read after the settling blocks and limited to 0 through 10 seconds, so an
    // extreme report cannot inflate the allocation below.
    const double latency = std::clamp(static_cast<double>(processor.GetLatencySamples()), 0.0, maxLatency);
    const double blocks = std::floor((latency + kCaptureSeconds * sampleRate) / blockSize + 0.5);
    const double maxFrames = static_cast<double>(std::numeric_limits<int>::max());
    // At 48000 Hz, no latency and 4096 samples, 351.56 + 0.5 is floored to 352 blocks. The upper
    // bound keeps blocks times block size within int, which recordedLength relies on.
    const int maxBlocks = static_cast<int>(std::clamp(blocks, 1.0, maxFrames / blockSize));

    // Allocated once for the longest response; each block is appended in place.
    const size_t length = static_cast<size_t>(maxBlocks) * static_cast<size_t>(blockSize);
    std::vector<std::unique_ptr<float[]>> samples;
    for (int c = 0; c < outputs; ++c)
        samples.emplace_back(new float[length]());

    auto& in = inputStreams.GetVector();
    auto& out = outputStreams.GetVector();
    int recorded = 0;
    // Each output block is copied out at once because the next Process call reuses the same
    // streams. The variable recorded counts blocks, not samples.
    auto append = [&]() {
        for (int c = 0; c < outputs; ++c)
            std::memcpy(samples[static_cast<size_t>(c)].get() + static_cast<size_t>(recorded) * blockSize,
                        out[c].GetData(), sizeof(float) * static_cast<size_t>(blockSize));
        ++recorded;
    };

    // Every input channel gets the impulse in the same sample, so the recording is the response to
    // all inputs driven together.
    for (int c = 0; c < inputs; ++c)
        in[c].GetData()[0] = 1.0f;
    processor.Process(block);
    append();
    // The streams are reused for each block, so a 1.0 left here would fire another impulse every
    // block.
    for (int c = 0; c < inputs; ++c)
        in[c].GetData()[0] = 0.0f;

    int silentRun = 0;
    // Recording ends at the length limit or after silentBlocks silent blocks in a row. Any audible
    // block restarts the count, so a shorter gap between echoes does not cut the response.
    while (recorded < maxBlocks && silentRun < silentBlocks)
    {
        processor.Process(block);
        append();
        if (DSP::AreStreamsSilent(outputStreams, kCaptureSilence))
            ++silentRun;
        else
            silentRun = 0;
    }
    processor.Stop();

    const int recordedLength = recorded * blockSize;
    CAudioData data;
    data.m_SampleRate = sampleRate;
    data.m_Streams.SetCount(outputs);
    for (int c = 0; c < outputs; ++c)
        data.m_Streams[c].Set(samples[static_cast<size_t>(c)].get(), recordedLength);
    // The result serves as a sample count: whatever lies beyond it is neither compared nor
    // written.
    const int audible = DSP::GetLastAudibleSample(data.GetStreams(), kCaptureSilence);

    // When all channels match exactly, one is written instead of several. Comparing each channel
    // with its neighbour is enough, because equality carries along the chain; a single output
    // skips the loop and stays mono.
    bool identical = true;
    for (int c = 1; c < outputs && identical; ++c)
    {
        const float* pPrevious = samples[static_cast<size_t>(c - 1)].get();
        identical = std::equal(pPrevious, pPrevious + audible, samples[static_cast<size_t>(c)].get());
    }

    CAudioData response;
    const int channels = identical ? 1 : outputs;
    response.m_SampleRate = sampleRate;
    response.m_Length = static_cast<uint64_t>(audible);
    response.m_Streams.SetCount(channels);
    for (int c = 0; c < channels; ++c)
        response.m_Streams[c].Set(samples[static_cast<size_t>(c)].get(), audible);
    // Written beside the path and renamed: a failed capture leaves no file behind.
    return System::WriteFileReplacing(pPath, [&response](std::FILE* file) {
        return DSP::WriteAudioDataAsWAV(file, response);
    });
}

} // namespace Vantry::Audio::PluginHost

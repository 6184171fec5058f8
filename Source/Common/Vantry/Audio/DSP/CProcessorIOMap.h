#pragma once

#include "Vantry/Audio/DSP/CEmptyStream.h"
#include "Vantry/Audio/DSP/IAudioStream.h"
#include "Vantry/Containers/TVectorAdapter.h"
#include "Vantry/Containers/TVectorMapper.h"
#include "Vantry/Core/Array.h"
#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Audio::DSP {

// Bound of the channel counts of a map (0 .. limit, or -1) and of the host channels it names
// (0 .. limit - 1, or -1); stored maps and setters outside it are refused.
inline constexpr int kMaxProcessorIOChannels = 1024;

// How a hosted processor is wired to its host's channels: the processor's input and output
// counts (-1: automatic), the host channel feeding each input and receiving each output (-1:
// none) and whether host channels no output reaches are muted. Keeps a stream view per side,
// a silent stream per output and the inverse (host channel to processor channel) maps sized
// and up to date; the hosting fills the views with its own streams.
class CProcessorIOMap : public virtual Serialization::ISerializable
{
public:
    using CStreamsMap = Containers::TVectorMapper<IAudioStream>;
    using CSilentStreams = Containers::TVectorAdapter<CEmptyStream, IAudioStream, Core::Array<CEmptyStream>>;

    CProcessorIOMap();
    // Counts, maps, flag and view entries of the other; silent outputs and inverse maps rebuilt.
    CProcessorIOMap(const CProcessorIOMap& other);
    CProcessorIOMap& operator=(const CProcessorIOMap& other);
    ~CProcessorIOMap() override;

    int GetInputsCount() const { return m_InputsCount; }
    int GetOutputsCount() const { return m_OutputsCount; }
    // -1 or 0 .. kMaxProcessorIOChannels; any other count is ignored.
    void SetInputsCount(int count);
    void SetOutputsCount(int count);

    // -1 when the count is automatic or the index lies outside the map.
    int GetInputChannel(int input) const;
    int GetOutputChannel(int output) const;
    // An index outside the map, or a host channel other than -1 .. kMaxProcessorIOChannels - 1,
    // is ignored.
    void SetInputChannel(int input, int hostChannel);
    void SetOutputChannel(int output, int hostChannel);

    bool GetMuteUnusedChannels() const { return m_MuteUnusedChannels; }
    void SetMuteUnusedChannels(bool mute) { m_MuteUnusedChannels = mute; }

    // True when at least one count is fixed.
    bool IsSet() const;
    // Counts, maps and mute flag; views, silent outputs and inverse maps are not compared.
    bool Equals(const CProcessorIOMap& other) const;
    bool Differs(const CProcessorIOMap& other) const { return !Equals(other); }

    const Core::Array<int>& GetInputsMap() const { return m_InputsMap; }
    const Core::Array<int>& GetOutputsMap() const { return m_OutputsMap; }
    // Entry k: the processor channel fed by (or reaching) host channel k, -1 for none.
    const Core::Array<int>& GetHostToInputMap() const { return m_HostToInput; }
    const Core::Array<int>& GetHostToOutputMap() const { return m_HostToOutput; }

    CStreamsMap& GetInputView() { return m_InputView; }
    const CStreamsMap& GetInputView() const { return m_InputView; }
    CStreamsMap& GetOutputView() { return m_OutputView; }
    const CStreamsMap& GetOutputView() const { return m_OutputView; }
    // One silent stream per processor output.
    CSilentStreams& GetSilentOutputs() { return m_SilentOutputsView; }

    // Copies the entries (stream vector, channel index) of another view into a view.
    static void CopyMapVector(CStreamsMap& view, const CStreamsMap& other, bool allowShrink);

    // "inputsCount", "outputsCount", "inputsMap" {"inCount", "in0", ...} and "outputsMap"
    // {"outCount", "out0", ...} when their count is fixed, "muteUnusedChannels".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Read into a copy and taken over only when the read succeeded and every count and host
    // channel lies within the limits; otherwise false and the map is left as it was.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    void CopyFrom(const CProcessorIOMap& other);
    // Sizes views and silent outputs to the counts, the inverse maps to the channels named.
    void Rebuild();
    void SetSilentOutputsCount(int count);

    int m_InputsCount = -1;
    int m_OutputsCount = -1;
    Core::Array<int> m_InputsMap;
    Core::Array<int> m_OutputsMap;
    bool m_MuteUnusedChannels = false;
    CStreamsMap m_InputView;
    CStreamsMap m_OutputView;
    Core::Array<CEmptyStream> m_SilentOutputs;
    CSilentStreams m_SilentOutputsView;
    Core::Array<int> m_HostToInput;
    Core::Array<int> m_HostToOutput;
};

} // namespace Vantry::Audio::DSP

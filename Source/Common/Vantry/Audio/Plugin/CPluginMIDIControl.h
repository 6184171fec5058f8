#pragma once

#include "Vantry/Audio/Plugin/IMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IPluginGUIConnections.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Vantry::Audio::MIDI {
class IConstMIDIEvent;
class IMIDIEvent;
} // namespace Vantry::Audio::MIDI

namespace Vantry::Audio::Plugin {

class CMIDIController;

// The MIDI side of one plug-in instance: program-change capture for the program-change
// command, controller messages applied to the input params with their edit gestures, and
// controller messages made from the output params. The internals own one and forward to it.
class CPluginMIDIControl
{
public:
    using IConstParamInfos = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;

    // The infos are the plug-in's input params ("Bypass" first) and its output params; the
    // controller holds one setting for each. All three must outlive this object.
    CPluginMIDIControl(CMIDIController& controller, const IConstParamInfos& inputInfos,
        const IConstParamInfos& outputInfos);
    CPluginMIDIControl(const CPluginMIDIControl&) = delete;
    CPluginMIDIControl& operator=(const CPluginMIDIControl&) = delete;
    ~CPluginMIDIControl();

    // The adapter's input params, in plug-in param order; null while none are connected.
    void SetInputParams(IPluginParams* pParams) { m_pInputParams = pParams; }

    // Captures bank selects and program changes on the program-change channel (-1 none, 0
    // any, 1-16), then applies a controller message to every input param whose setting
    // matches. True for a controller message with input params connected; out is then
    // filled whether or not a setting matched.
    bool ReceiveMIDIEvent(const MIDI::IConstMIDIEvent& event, SMIDICCMessage& out, int programChangeChannel);

    // Writes a controller message for output param index with the given value into the
    // event when its setting has MIDI enabled and the value, in controller steps, differs
    // from the last one sent. A value that is not finite sends nothing.
    bool MakeOutputCCMessage(int index, double value, MIDI::IMIDIEvent& event);

    // Takes a pending program change (pending flag 1 to 0); false when none was pending.
    bool TakeProgramChange(int& bank, int& program);

    // Samples left before the MIDI-driven gestures end, one per input param.
    std::vector<int32_t>& GetGestureCountdowns() { return m_Countdowns; }
    void SetCountdownReload(int32_t reload) { m_CountdownReload = reload; }
    int32_t GetCountdownReload() const { return m_CountdownReload; }
    // Any thread: every output param is sent again from the next MakeOutputCCMessage on (the
    // audio thread applies the request before comparing).
    void ResetLastSentValues();

    int GetBank() const { return m_nBank.load(std::memory_order_relaxed); }
    // The bank of the selected preset: a program change without a bank select uses it.
    void SetBank(int bank) { m_nBank.store(bank, std::memory_order_relaxed); }
    int GetProgram() const { return m_nProgram.load(std::memory_order_relaxed); }
    bool IsProgramPending() const { return m_ProgramPending.load() != 0; }

private:
    void CaptureProgramChange(const MIDI::IConstMIDIEvent& event, int type);

    CMIDIController& m_Controller;
    const IConstParamInfos& m_InputInfos;
    const IConstParamInfos& m_OutputInfos;
    IPluginParams* m_pInputParams = nullptr;
    std::vector<int32_t> m_Countdowns;
    int32_t m_CountdownReload = 0;
    // Written and read by the audio thread alone.
    std::vector<int32_t> m_LastSentValues;
    std::atomic<bool> m_bResendRequested{false};
    // Written by the MIDI thread before a pending flag is set, read after it is taken; atomics
    // only so that a message arriving during the read is no data race.
    std::atomic<int> m_nBank{0};
    std::atomic<int> m_nBankMSB{-1};
    std::atomic<int> m_nBankLSB{-1};
    std::atomic<int> m_nProgram{-1};
    std::atomic<int32_t> m_ProgramPending{0};
    std::atomic<int32_t> m_BankPending{0};
};

} // namespace Vantry::Audio::Plugin

/*
 * Turns incoming controller messages into param changes and output values into controller
 * messages, guided by the controller's settings. On the way in, ReceiveMIDIEvent lets
 * CaptureProgramChange collect bank and program numbers, which TakeProgramChange hands over
 * through an atomic flag, and then writes the matching params. On the way out, MakeOutputCCMessage
 * builds a message only when the value differs from the last one sent; ResetLastSentValues makes
 * it forget those values.
 */
#include "Vantry/Audio/Plugin/CPluginMIDIControl.h"

#include "Vantry/Audio/MIDI/MIDIEventAccessors.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Audio/Plugin/ParamValueMapping.h"

#include <algorithm>
#include <cmath>

namespace Vantry::Audio::Plugin {

namespace {

constexpr int kBankSelectMSB = 0;
constexpr int kBankSelectLSB = 32;
constexpr int kTypeCC = 0;

} // namespace

CPluginMIDIControl::CPluginMIDIControl(CMIDIController& controller, const IConstParamInfos& inputInfos,
    const IConstParamInfos& outputInfos)
    : m_Controller(controller), m_InputInfos(inputInfos), m_OutputInfos(outputInfos),
      m_Countdowns(static_cast<size_t>(inputInfos.GetCount()), 0),
      m_LastSentValues(static_cast<size_t>(outputInfos.GetCount()), -1)
{
}

CPluginMIDIControl::~CPluginMIDIControl() = default;

void CPluginMIDIControl::CaptureProgramChange(const MIDI::IConstMIDIEvent& event, int type)
{
    if (type == MIDI::eMIDIProgramChange)
    {
        m_nProgram.store(MIDI::GetMIDIProgramNumber(event), std::memory_order_relaxed);
        // The bank changes only if a bank select came since the last program change; otherwise the
        // earlier bank stays in force.
        int32_t expected = 1;
        if (m_BankPending.compare_exchange_strong(expected, 0))
        {
            const int msb = m_nBankMSB.load(std::memory_order_relaxed);
            const int lsb = m_nBankLSB.load(std::memory_order_relaxed);
            // -1 marks a half that was not received: MSB 1 with LSB 2 gives 130, while MSB 1 alone
            // gives 1, not 128.
            const int bank = msb == -1 ? lsb : (lsb == -1 ? msb : msb * 128 + lsb);
            m_nBank.store(bank, std::memory_order_relaxed);
            // Clearing both halves keeps the next bank select from combining with a stale one.
            m_nBankMSB.store(-1, std::memory_order_relaxed);
            m_nBankLSB.store(-1, std::memory_order_relaxed);
        }
        // Raised last, so a reader that sees the flag also sees the bank and program stored before
        // it.
        m_ProgramPending.exchange(1);
    }
    else if (type == MIDI::eMIDIControlChange)
    {
        // A controller message before the command ran cancels the pending program change.
        m_ProgramPending.exchange(0);
        const int number = MIDI::GetMIDIControlNumber(event);
        if (number == kBankSelectMSB)
        {
            m_nBankMSB.store(MIDI::GetMIDIControlValue(event), std::memory_order_relaxed);
            m_BankPending.exchange(1);
        }
        else if (number == kBankSelectLSB)
        {
            m_nBankLSB.store(MIDI::GetMIDIControlValue(event), std::memory_order_relaxed);
            m_BankPending.exchange(1);
        }
    }
}

bool CPluginMIDIControl::ReceiveMIDIEvent(const MIDI::IConstMIDIEvent& event, SMIDICCMessage& out,
    int programChangeChannel)
{
    const int type = MIDI::GetMIDIMessageType(event);
    const int channel = MIDI::GetMIDIChannel(event);
    // -1 turns program change capture off, 0 accepts every channel, and another value must equal
    // the event's channel.
    if (programChangeChannel != -1 && (programChangeChannel == 0 || programChangeChannel == channel))
        CaptureProgramChange(event, type);
    if (m_pInputParams == nullptr || type != MIDI::eMIDIControlChange)
        return false;
    const int number = MIDI::GetMIDIControlNumber(event);
    const int value = MIDI::GetMIDIControlValue(event);
    out.channel = channel;
    out.number = number;
    out.value = value;
    // Scales by 1/127, so 0 gives 0, 64 about 0.504 and 127 gives 1.
    const double x = value * 0.007874015748031496;
    const Containers::IConstVector<IMIDICCSetting>& settings = m_Controller.GetInputCCSettings();
    // The smallest of the four sizes keeps j valid in every collection indexed below.
    const int count = std::min({settings.GetCount(), m_InputInfos.GetCount(), m_pInputParams->GetCount(),
        static_cast<int>(m_Countdowns.size())});
    // The loop runs on after a match, since several params may share one controller number.
    for (int j = 0; j < count; ++j)
    {
        const IMIDICCSetting& setting = settings.GetAt(j);
        if (!setting.IsMIDIEnabled() || setting.GetType() != kTypeCC || setting.GetNumber() != number)
            continue;
        // Channel 0 in a setting matches messages on every channel.
        const int settingChannel = setting.GetChannel();
        if (settingChannel != 0 && settingChannel != channel)
            continue;
        const double plain = ParamValueFromNormalized(m_InputInfos.GetAt(j), setting, x);
        auto& param = m_pInputParams->GetAt(j);
        param.BeginCapture();
        param.SetValue(plain);
        m_Countdowns[static_cast<size_t>(j)] = m_CountdownReload;
    }
    return true;
}

bool CPluginMIDIControl::MakeOutputCCMessage(int index, double value, MIDI::IMIDIEvent& event)
{
    // The plain load spares each call an exchange when no resend is requested; the exchange then
    // consumes the request.
    if (m_bResendRequested.load(std::memory_order_relaxed) &&
        m_bResendRequested.exchange(false, std::memory_order_acquire))
        std::fill(m_LastSentValues.begin(), m_LastSentValues.end(), -1);
    const Containers::IConstVector<IMIDICCSetting>& settings = m_Controller.GetOutputCCSettings();
    if (index < 0 || index >= settings.GetCount() || index >= m_OutputInfos.GetCount())
        return false;
    const IMIDICCSetting& setting = settings.GetAt(index);
    if (!setting.IsMIDIEnabled())
        return false;
    // A non-finite output has no controller value; the last one sent stays.
    if (!std::isfinite(value))
        return false;
    const double normalised = ParamValueToNormalized(m_OutputInfos.GetAt(index), setting, value);
    if (!std::isfinite(normalised))
        return false;
    // Rounds to the nearest step with a ceiling of 127: 0.5 becomes 63.5, then 64, and 1.0 becomes
    // 127.5, cut to 127.
    const int32_t v = static_cast<int32_t>(std::trunc(std::min(normalised * 127.0, 127.0) + 0.5));
    int32_t& lastSent = m_LastSentValues[static_cast<size_t>(index)];
    if (v == lastSent)
        return false;
    lastSent = v;
    MIDI::SetMIDIMessageType(event, MIDI::eMIDIControlChange);
    // With channel 0 the event keeps the channel it came with.
    if (setting.GetChannel() > 0)
        MIDI::SetMIDIChannel(event, setting.GetChannel());
    MIDI::SetMIDIControlNumber(event, setting.GetNumber());
    MIDI::SetMIDIControlValue(event, v);
    event.SetTime(0.0);
    return true;
}

bool CPluginMIDIControl::TakeProgramChange(int& bank, int& program)
{
    // The exchange clears the flag as it tests it, so each pending change is delivered once; on
    // false, bank and program are left untouched.
    int32_t expected = 1;
    if (!m_ProgramPending.compare_exchange_strong(expected, 0))
        return false;
    bank = m_nBank.load(std::memory_order_relaxed);
    program = m_nProgram.load(std::memory_order_relaxed);
    return true;
}

void CPluginMIDIControl::ResetLastSentValues()
{
    // Only leaves a request: the values are reset inside the next MakeOutputCCMessage call, so
    // this may run on another thread without touching the vector.
    m_bResendRequested.store(true, std::memory_order_release);
}

} // namespace Vantry::Audio::Plugin

/*
 * Holds one MIDI controller setting per input and output param, with both collections sized in the
 * constructor and later changed only in their elements.
 */
#include "Vantry/Audio/Plugin/CMIDIController.h"

#include <algorithm>

namespace Vantry::Audio::Plugin {

CMIDIController::CMIDIController(int inputCount, int outputCount)
{
    m_InputSettings.GetVector().SetSize(inputCount, true);
    m_OutputSettings.GetVector().SetSize(outputCount, true);
}

CMIDIController::~CMIDIController() = default;

void CMIDIController::CopyInputCCSettings(const CMIDICCSettings& settings)
{
    // The smaller count bounds the copy: 8 own settings and 5 given ones copy 0 to 4 and leave 5
    // to 7 as they were.
    const int count = std::min(m_InputSettings.GetCount(), settings.GetCount());
    for (int i = 0; i < count; ++i)
        m_InputSettings.GetVector()[i].CopyFrom(settings[i]);
}

void CMIDIController::CopyOutputCCSettings(const CMIDICCSettings& settings)
{
    const int count = std::min(m_OutputSettings.GetCount(), settings.GetCount());
    for (int i = 0; i < count; ++i)
        m_OutputSettings.GetVector()[i].CopyFrom(settings[i]);
}

} // namespace Vantry::Audio::Plugin

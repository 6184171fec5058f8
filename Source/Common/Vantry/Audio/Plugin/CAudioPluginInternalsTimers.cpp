// The timers of the plug-in internals' instance loop and the GUI idle command: garbage
// collection of the input factories and the program changes. The output pump, the third
// timer, is in CAudioPluginInternalsBlocks.cpp.

#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/System/CThread.h"

namespace Vantry::Audio::Plugin {

namespace {

template <class TFactories>
void SweepAll(TFactories& factories)
{
    for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetFactory(i).ReleaseUnusedValues();
}

} // namespace

void CAudioPluginInternalsBase::RemoveTimer(TCommandPtr<CAudioPluginInternalsBase>& pTimer)
{
    if (pTimer == nullptr)
        return;
    m_InstanceLoop.RemoveTimer(pTimer, true);
    pTimer = nullptr;
}

void CAudioPluginInternalsBase::OnGarbageTimer()
{
    CollectGarbage(!m_Options.customPropertiesOnGUIThread);
}

void CAudioPluginInternalsBase::OnProgramChangeTimer()
{
    RunProgramChange();
}

void CAudioPluginInternalsBase::OnGUIIdle()
{
    if (m_Options.customPropertiesOnGUIThread)
    {
        const System::CThread::Handle thread = System::CThread::GetCurrentThreadHandle();
        for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
        {
            auto& factory = m_InputCustomProperties.GetFactory(i);
            factory.PinReleaseThread(thread);
            factory.ReleaseUnusedValues();
        }
    }
    if (m_Options.programChangeOnGUIThread)
        RunProgramChange();
}

void CAudioPluginInternalsBase::CollectGarbage(bool customProperties)
{
    SweepAll(m_InputStrings);
    SweepAll(m_InputCurves);
    SweepAll(m_InputSurfaces);
    if (customProperties)
        SweepAll(m_InputCustomProperties);
}

} // namespace Vantry::Audio::Plugin

/*
 * Hooks three asynchronous commands to a hosted parameter's events and takes them off again.
 * Disconnecting stops new handlers from being queued, but those already queued still point at the
 * listener, so its deletion is queued after them.
 */
#include "Vantry/Audio/PluginHost/CParameterListener.h"

#include <memory>

namespace Vantry::Audio::PluginHost {

namespace {

// Owns a listener and deletes it when run or dropped.
class CDeleteListenerCommand : public virtual Core::ICommand
{
public:
    explicit CDeleteListenerCommand(CParameterListener* pListener) : m_pListener(pListener) {}
    void Execute() override { m_pListener.reset(); }

private:
    std::unique_ptr<CParameterListener> m_pListener;
};

} // namespace

CParameterListener::CParameterListener(DataModel::Objects::ICaptureParam* pHostedParam,
                                       System::IThreadInvoker* pInvoker)
    : m_pHostedParam(pHostedParam),
      m_BeginCaptureCommand(this, &CParameterListener::OnBeginCapture, pInvoker),
      m_ValueChangedCommand(this, &CParameterListener::OnValueChanged, pInvoker),
      m_EndCaptureCommand(this, &CParameterListener::OnEndCapture, pInvoker)
{
    if (m_pHostedParam == nullptr)
        return;
    m_pHostedParam->GetBeginCaptureEvent().AddListener(&m_BeginCaptureCommand);
    m_pHostedParam->GetValueChangedEvent().AddListener(&m_ValueChangedCommand);
    m_pHostedParam->GetEndCaptureEvent().AddListener(&m_EndCaptureCommand);
}

CParameterListener::~CParameterListener()
{
    // In a destructor the call cannot reach an override in a derived class; DeleteThroughInvoker
    // calls Disconnect while the object is still whole, so overrides do run there.
    if (m_pHostedParam != nullptr)
        CParameterListener::Disconnect();
}

void CParameterListener::Disconnect()
{
    if (m_pHostedParam == nullptr)
        return;
    m_pHostedParam->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginCaptureCommand);
    m_pHostedParam->GetValueChangedEvent().RemoveAllListeners(&m_ValueChangedCommand);
    m_pHostedParam->GetEndCaptureEvent().RemoveAllListeners(&m_EndCaptureCommand);
    // Makes a second call do nothing, as when the destructor follows DeleteThroughInvoker.
    m_pHostedParam = nullptr;
}

void CParameterListener::DeleteThroughInvoker(CParameterListener* pListener, System::IThreadInvoker* pInvoker)
{
    if (pListener == nullptr)
        return;
    // Must precede the queued deletion: a handler queued behind it would run on a deleted
    // listener.
    pListener->Disconnect();
    if (pInvoker == nullptr)
    {
        delete pListener;
        return;
    }
    // An invoker that drops the command unrun deletes it, and the listener with it.
    pInvoker->InvokeAsync(new CDeleteListenerCommand(pListener), true);
}

} // namespace Vantry::Audio::PluginHost

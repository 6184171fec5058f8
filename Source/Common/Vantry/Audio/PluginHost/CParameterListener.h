#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/TAsyncCommand.h"

namespace Vantry::Audio::PluginHost {

// Listens to the begin-capture, value-changed and end-capture events of one hosted
// parameter, on whatever thread the hosted plug-in fires them, and runs the matching
// handler later on the thread invoker's thread. Queued handlers point into the listener:
// once it may have queued some, it is disconnected and then deleted by a command queued
// behind them on the same invoker (DeleteThroughInvoker).
class CParameterListener
{
public:
    // The parameter and the invoker are not owned; without an invoker no handler runs.
    CParameterListener(DataModel::Objects::ICaptureParam* pHostedParam, System::IThreadInvoker* pInvoker);
    CParameterListener(const CParameterListener&) = delete;
    CParameterListener& operator=(const CParameterListener&) = delete;

    // Removes the three commands from their events and forgets the parameter.
    virtual void Disconnect();
    // Disconnects.
    virtual ~CParameterListener();
    // On the invoker's thread; the base does nothing.
    virtual void OnBeginCapture() {}
    virtual void OnValueChanged() {}
    virtual void OnEndCapture() {}

    // Null once disconnected.
    DataModel::Objects::ICaptureParam* GetHostedParam() const { return m_pHostedParam; }

    // Disconnects the listener, then deletes it through the invoker behind every handler it
    // has queued (at once without an invoker).
    static void DeleteThroughInvoker(CParameterListener* pListener, System::IThreadInvoker* pInvoker);

private:
    DataModel::Objects::ICaptureParam* m_pHostedParam;
    System::TAsyncCommand<CParameterListener> m_BeginCaptureCommand;
    System::TAsyncCommand<CParameterListener> m_ValueChangedCommand;
    System::TAsyncCommand<CParameterListener> m_EndCaptureCommand;
};

} // namespace Vantry::Audio::PluginHost
